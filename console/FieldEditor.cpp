#include "console/FieldEditor.h"

#include "console/ConsoleHelpers.h"
#include "host/Console.h"
#include "host/KeyCodes.h"

namespace {

constexpr std::uint8_t KeyPoint = '.';

// ASCII only: codes of code page 437 above 127 are left as they are.
std::uint8_t UpperCase(std::uint8_t code) {
  return (code >= 'a' && code <= 'z') ? static_cast<std::uint8_t>(code - 'a' + 'A') : code;
}
char LowerCase(std::uint8_t code) {
  return static_cast<char>((code >= 'A' && code <= 'Z') ? code - 'A' + 'a' : code);
}

bool IsDigit(std::uint8_t code) { return code >= '0' && code <= '9'; }
bool IsLetter(std::uint8_t code) { return code >= 'A' && code <= 'Z'; }

bool KeyOfInterest(std::uint8_t code) {
  return code == KeyBackspace || code == KeyEnter || code == KeyEscape || code == KeySpace ||
         code == KeyPoint || IsDigit(code) || IsLetter(code);
}

// 1-based position of the first c in text, 0 when there is none.
int PositionOf(std::string_view text, char c) {
  std::size_t at = text.find(c);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

struct Field {
  FixedText<16> Template;
  FixedText<16> Initial;
  FixedText<16>* Value = nullptr;
  int Line = 1;
  int Column = 1;    // screen column of position 1
  int Length = 0;    // L: the length of the template
  int Position = 1;  // 1..Length

  char TemplateAt(int position) const {
    return Template.Column(static_cast<std::size_t>(position));
  }
  bool IsSeparator(int position) const {
    char t = TemplateAt(position);
    return t == ' ' || t == '/';
  }
  void PlaceCursor() const { GoToXY(Column + Position - 1, Line); }

  // Stores c at the current position and shows it there.
  void Put(char c) {
    if (Position > Length) return;
    (*Value)[static_cast<std::size_t>(Position - 1)] = c;
    PlaceCursor();
    WriteChar(c);
    PlaceCursor();
  }
  void PutInitial() { Put(Initial[static_cast<std::size_t>(Position - 1)]); }

  // The searches stop at the ends of the field, so a template that begins
  // or ends with a separator cannot make them run on.
  void Advance() {
    if (Position < Length) {
      ++Position;
      while (Position < Length && IsSeparator(Position)) ++Position;
    }
    PlaceCursor();
  }
  void StepBack() {
    if (Position > 1) {
      --Position;
      while (Position > 1 && IsSeparator(Position)) --Position;
    }
  }
};

}  // namespace

void EditField(std::uint8_t line, std::string_view prompt, std::string_view fieldTemplate,
               FixedText<16>& value, const FixedText<16>* escapeValue) {
  FixedText<69> shownPrompt(prompt);
  Field field;
  field.Template = fieldTemplate;
  field.Length = static_cast<int>(field.Template.Size());
  field.Line = line;
  field.Value = &value;
  // Every position of the template must have its character in the value, so
  // a short value is filled with blanks rather than written past its end.
  while (static_cast<int>(value.Size()) < field.Length) value.Append(' ');
  field.Initial = value;

  ShowCursor();
  GoToXY(1, line);
  WriteText(shownPrompt);
  field.Column = PositionOf(shownPrompt, '?') + PositionOf(shownPrompt, ':') + 3;
  GoToXY(field.Column, line);
  WriteText(value);
  field.Position = 1;
  field.PlaceCursor();

  for (;;) {
    std::uint8_t code = UpperCase(ReadKey());
    bool extended = false;
    if (code == KeyExtended) {
      code = UpperCase(ReadKey());
      extended = true;
    }
    if (code == KeyBackspace) extended = true;
    if (!KeyOfInterest(code)) continue;

    if (extended) {
      if (code == KeyBackspace || code == ScanLeft) {
        // Backspace takes back the character before the cursor, and the one
        // typed on the last position when it is pressed there.
        if (field.Position == field.Length) field.PutInitial();
        field.StepBack();
        field.PutInitial();
      } else if (code == ScanRight) {
        // On the last position a typed character stays.
        field.Advance();
      }
      continue;
    }

    if (code == KeyEscape) {
      FixedText<16> restored = field.Initial;
      if (escapeValue != nullptr) {
        restored = *escapeValue;
        while (static_cast<int>(restored.Size()) < field.Length) restored.Append(' ');
      }
      GoToXY(field.Column, line);
      WriteText(restored);
      value = restored;
      break;
    }
    if (code == KeyEnter) break;

    char kind = field.TemplateAt(field.Position);
    char accepted = 0;
    if (code == KeyPoint) {
      if (kind == '.') accepted = '.';
    } else if (IsDigit(code)) {
      if (kind == '#' || kind == '.') accepted = static_cast<char>(code);
    } else if (IsLetter(code)) {
      if (kind == 'A')
        accepted = static_cast<char>(code);
      else if (kind == 'a')
        accepted = LowerCase(code);
      else if (kind == 'N' && (code == 'N' || code == 'S'))
        accepted = static_cast<char>(code);
      else if (kind == 'W' && (code == 'E' || code == 'W'))
        accepted = static_cast<char>(code);
    }
    if (accepted) {
      field.Put(accepted);
      field.Advance();
    }
  }
  HideCursor();
}
