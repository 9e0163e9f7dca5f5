/*
 * Checks and expands frame name patterns through one tokenizer, so a format that
 * CheckFrameNameFormat accepts is split the same way by FormatFrameName, which treats every token
 * other than title and extension as a frame token.
 */
#include "FrameNameFormat.h"

#include <functional>

#include "ImagingErrors.h"

namespace {

// Calls Token for every "{...}" token (braces excluded) and Text for the text between them.
// Returns false for a "{" without its "}".
bool SplitTokens(const std::string& Format, const std::function<void(const std::string&)>& Text,
                 const std::function<void(const std::string&)>& Token) {
  size_t At = 0;
  while (At < Format.size()) {
    // Only the next "}" closes a token, so "a{b{c}" yields the token "b{c"; a "}" outside a token
    // passes through as text.
    const size_t Open = Format.find('{', At);
    if (Open == std::string::npos) {
      Text(Format.substr(At));
      break;
    }
    const size_t Close = Format.find('}', Open);
    if (Close == std::string::npos) return false;
    Text(Format.substr(At, Open - At));
    Token(Format.substr(Open + 1, Close - Open - 1));
    At = Close + 1;
  }
  return true;
}

// The zero-padding width of a frame token: 1 for "frame", N for "frame" and N zeros; 0 when
// Token is not a frame token.
size_t FrameTokenDigits(const std::string& Token) {
  // rfind at position 0 tests for the prefix: "frame000" leaves "000" and gives width 3, while
  // "framex" or "frame01" give 0.
  if (Token.rfind("frame", 0) != 0) return 0;
  const std::string Zeros = Token.substr(5);
  if (Zeros.find_first_not_of('0') != std::string::npos) return 0;
  // Width 1 pads nothing, since every number has at least one digit.
  return Zeros.empty() ? 1 : Zeros.size();
}

} // namespace

void CheckFrameNameFormat(const std::string& Format) {
  bool HasFrame = false;
  std::string Unknown;
  const bool Closed = SplitTokens(
      Format, [](const std::string&) {},
      [&](const std::string& Token) {
        // Only the first unknown token is kept for the message; later ones are ignored.
        if (FrameTokenDigits(Token) > 0) HasFrame = true;
        else if (Token != "title" && Token != "extension" && Unknown.empty()) Unknown = Token;
      });
  if (!Closed) RaiseImagingError("The frame name format \"%s\" has a \"{\" without its \"}\".", {Format});
  if (!Unknown.empty())
    RaiseImagingError("The frame name format \"%s\" has the unknown token {%s}; the tokens are {title}, {frame}, "
                      "{frame000} and {extension}.",
                      {Format, Unknown});
  if (!HasFrame)
    RaiseImagingError("The frame name format \"%s\" needs {frame} or {frame000} so that every frame gets its own name.",
                      {Format});
}

std::string FormatFrameName(const std::string& Format, const std::string& Title, const std::string& Extension,
                            int32_t Frame) {
  std::string Name;
  // The result of the closing check is ignored: an unclosed "{" would drop the text from the last
  // token onward.
  SplitTokens(
      Format, [&](const std::string& Text) { Name += Text; },
      [&](const std::string& Token) {
        if (Token == "title") Name += Title;
        else if (Token == "extension") Name += Extension;
        else {
          const std::string Digits = std::to_string(Frame);
          const size_t Width = FrameTokenDigits(Token);
          // With {frame000} and Frame 7, Width 3 adds "00" before "7"; a longer number such as
          // 1234 is written whole.
          if (Digits.size() < Width) Name.append(Width - Digits.size(), '0');
          Name += Digits;
        }
      });
  return Name;
}
