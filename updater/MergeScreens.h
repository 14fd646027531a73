#pragma once
// The updater's screens over the merge core: the front end that asks the
// user, and the tones and refusals they share with the program's course.
#include "base/FixedText.h"
#include "updater/ElementMerge.h"

// The screens' merge: the questions put to the user with keys.
void UpdateElementFile(const UpdaterPathText& path, const FixedText<5>& autoUpdateLimit);

// "Backup not made, file left unchanged" in light red at the cursor, two low
// beeps: the element file has not been touched.
void ReportBackupNotMade();
// The same for a file whose lines are not entries of three lines.
void ReportNotInElementSetForm();

// Three tones each: high with every file question, low with every question
// and failure inside a file.
void HighBeep();
void LowBeep();
