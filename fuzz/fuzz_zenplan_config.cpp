// Arbitrary bytes as ZENPLAN.CFG, read by the start-up step: the run either
// goes on with every value inside its field, or ends with run-time error
// 106 for a first line that is not a whole number.
#include "fuzz/FuzzSupport.h"
#include "scheduler/ScheduleState.h"
#include "scheduler/Startup.h"

namespace {

template <std::size_t N>
void CheckValue(const FixedText<N>& value) {
  FUZZ_CHECK(value.Size() <= N, "value longer than its field");
  FUZZ_CHECK(value.View().find(' ') == std::string_view::npos, "blank kept in a value");
  for (char c : value.View())
    FUZZ_CHECK(c != '\r' && c != '\n' && c != '\x1a', "line end in a value");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::StartInput();
  ResetScheduleState();
  fuzzsupport::WriteFileBytes("ZENPLAN.CFG",
                              std::string_view(reinterpret_cast<const char*>(data), size));
  fuzzsupport::WriteFileBytes("SCHEDULE.OUT", "an old report\r\n");
  ScriptKeys(" ");

  int code = ExitCodeOf(StartProgram);
  std::string report;
  bool reportThere = fuzzsupport::ReadFileBytes("SCHEDULE.OUT", report);
  FUZZ_CHECK(reportThere, "SCHEDULE.OUT gone");
  if (code == 106) {
    FUZZ_CHECK(LastRunTimeError() == "Runtime error 106: invalid numeric format in ZENPLAN.CFG",
               "wrong run-time error line");
    // Only the first line is read as a number, before the report is made.
    FUZZ_CHECK(report == "an old report\r\n", "report emptied before a failed first line");
    fuzzsupport::DropFile(ReportFile);
    return 0;
  }
  FUZZ_CHECK(code == -1, "start-up ended the program");
  FUZZ_CHECK(ScriptedKeysLeft() == 0, "the key was not read");
  CheckValue(Config.DataDrive);
  CheckValue(Config.DataDirectory);
  CheckValue(Config.ObserverFileName);
  CheckValue(Config.ElementFileName);
  if (Config.ReportToFile) {
    FUZZ_CHECK(ReportFile.Mode == FileMode::Writing, "report not open");
    // The old report stays until the new one is complete.
    FUZZ_CHECK(report == "an old report\r\n", "old report lost before the new one is complete");
    CloseText(ReportFile);
    FUZZ_CHECK(fuzzsupport::ReadFileBytes("SCHEDULE.OUT", report) && report.empty(),
               "the closed new report did not replace the old one");
    return 0;
  } else {
    FUZZ_CHECK(ReportFile.Mode == FileMode::Closed, "report open without the flag");
    FUZZ_CHECK(report == "an old report\r\n", "report touched without the flag");
  }
  CloseText(ReportFile);
  return 0;
}
