#pragma once
// Texts of fixed capacity: every store keeps the first N characters and drops
// the rest, so the truncation rule of every record field lives here alone.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

template <std::size_t N>
struct FixedText {
  char Chars[N + 1] = {};
  std::uint16_t Length = 0;

  static constexpr std::size_t Capacity = N;

  FixedText() = default;
  FixedText(std::string_view text) { Assign(text); }  // NOLINT: implicit on purpose
  FixedText(const char* text) { Assign(std::string_view(text)); }
  template <std::size_t M>
  FixedText(const FixedText<M>& other) {
    Assign(other.View());
  }

  void Assign(std::string_view text) {
    std::size_t n = text.size() < N ? text.size() : N;
    if (n) std::memmove(Chars, text.data(), n);
    Length = static_cast<std::uint16_t>(n);
    Chars[n] = '\0';
  }
  FixedText& operator=(std::string_view text) {
    Assign(text);
    return *this;
  }
  FixedText& operator=(const char* text) {
    Assign(std::string_view(text));
    return *this;
  }
  template <std::size_t M>
  FixedText& operator=(const FixedText<M>& other) {
    Assign(other.View());
    return *this;
  }

  // Appending keeps the first N characters of the joined text.
  void Append(std::string_view text) {
    std::size_t room = N - Length;
    std::size_t n = text.size() < room ? text.size() : room;
    if (n) std::memcpy(Chars + Length, text.data(), n);
    Length = static_cast<std::uint16_t>(Length + n);
    Chars[Length] = '\0';
  }
  void Append(char c) { Append(std::string_view(&c, 1)); }

  // Cuts the text to its first n characters (no-op when it is shorter).
  void Cut(std::size_t n) {
    if (n < Length) {
      Length = static_cast<std::uint16_t>(n);
      Chars[n] = '\0';
    }
  }
  void Clear() {
    Length = 0;
    Chars[0] = '\0';
  }

  std::string_view View() const { return std::string_view(Chars, Length); }
  operator std::string_view() const { return View(); }  // NOLINT
  std::string Str() const { return std::string(Chars, Length); }
  const char* CStr() const { return Chars; }
  std::size_t Size() const { return Length; }
  bool Empty() const { return Length == 0; }

  // 0-based access; the caller keeps the index below Size().
  char& operator[](std::size_t i) { return Chars[i]; }
  char operator[](std::size_t i) const { return Chars[i]; }

  // 1-based column, as the record layouts count; a column past the end is
  // the NUL character, which matches nothing.
  char Column(std::size_t column) const {
    return (column >= 1 && column <= Length) ? Chars[column - 1] : '\0';
  }
  // Characters first..first+width-1 (1-based), shorter where the text ends.
  std::string_view Columns(std::size_t first, std::size_t width) const {
    if (first < 1 || first > Length) return {};
    std::size_t start = first - 1;
    std::size_t n = Length - start < width ? Length - start : width;
    return std::string_view(Chars + start, n);
  }
};

// Character-by-character comparison by character code; a text that is the
// beginning of a longer one sorts first (char_traits<char> compares unsigned).
template <std::size_t N, std::size_t M>
int CompareTexts(const FixedText<N>& a, const FixedText<M>& b) {
  return a.View().compare(b.View());
}
template <std::size_t N, std::size_t M>
bool operator==(const FixedText<N>& a, const FixedText<M>& b) {
  return a.View() == b.View();
}
template <std::size_t N>
bool operator==(const FixedText<N>& a, std::string_view b) {
  return a.View() == b;
}
template <std::size_t N>
bool operator==(const FixedText<N>& a, const char* b) {
  return a.View() == std::string_view(b);
}
