/*
 * Parses text into a TJson tree by recursive descent. Document reads one value through ReadValue,
 * which chooses a branch from the first character and calls itself for object members and array
 * items. Any failure stores its reason in FError through Fail, and Document adds the offset where
 * reading stopped. ParseJson resets the target value and runs one reader over the caller's text.
 */
#include "MiniJson.h"

#include <cstdlib>

namespace {

class TJsonReader {
public:
  explicit TJsonReader(const std::string& Text) : FText(Text) {}

  // Whitespace is the only thing allowed after the top-level value, so "1 2" fails as "text after
  // the value at offset 2".
  bool Document(TJson& Value, std::string& Error) {
    if (!ReadValue(Value)) {
      Error = FError + " at offset " + std::to_string(FPos);
      return false;
    }
    SkipSpace();
    if (FPos != FText.size()) {
      Error = "text after the value at offset " + std::to_string(FPos);
      return false;
    }
    return true;
  }

private:
  void SkipSpace() {
    while (FPos < FText.size() && (FText[FPos] == ' ' || FText[FPos] == '\n' || FText[FPos] == '\r' || FText[FPos] == '\t'))
      ++FPos;
  }
  bool Fail(const char* Why) {
    FError = Why;
    return false;
  }
  bool Literal(const char* Word) {
    const std::string W = Word;
    if (FText.compare(FPos, W.size(), W) != 0) return Fail("unknown literal");
    FPos += W.size();
    return true;
  }
  // The caller must already have checked that FPos is inside the text. Raw bytes of 0x80 and above
  // are copied unchanged, so UTF-8 text keeps its bytes.
  bool ReadString(std::string& Out) {
    if (FText[FPos] != '"') return Fail("string expected");
    ++FPos;
    while (FPos < FText.size() && FText[FPos] != '"') {
      char C = FText[FPos++];
      if (static_cast<unsigned char>(C) < 0x20) return Fail("control character in string");
      if (C == '\\') {
        if (FPos >= FText.size()) return Fail("bad escape");
        const char E = FText[FPos++];
        switch (E) {
          case '"': case '\\': case '/': Out += E; break;
          case 'n': Out += '\n'; break;
          case 't': Out += '\t'; break;
          case 'r': Out += '\r'; break;
          case 'b': Out += '\b'; break;
          case 'f': Out += '\f'; break;
          case 'u':
            if (FPos + 4 > FText.size()) return Fail("bad escape");
            Out += char(std::strtol(FText.substr(FPos, 4).c_str(), nullptr, 16));
            FPos += 4;
            break;
          default: return Fail("bad escape");
        }
      } else {
        Out += C;
      }
    }
    if (FPos >= FText.size()) return Fail("unterminated string");
    ++FPos;
    return true;
  }
  bool ReadValue(TJson& V) {
    SkipSpace();
    if (FPos >= FText.size()) return Fail("value expected");
    const char C = FText[FPos];
    if (C == '{') {
      V.Kind = TJson::Object;
      ++FPos;
      SkipSpace();
      if (FPos < FText.size() && FText[FPos] == '}') return ++FPos, true;
      for (;;) {
        SkipSpace();
        std::string Key;
        // A failure inside the key, such as a bad escape, is reported as "member name expected".
        // After a comma a key is required, so a trailing comma in an object is refused.
        if (FPos >= FText.size() || !ReadString(Key)) return Fail("member name expected");
        SkipSpace();
        if (FPos >= FText.size() || FText[FPos] != ':') return Fail("':' expected");
        ++FPos;
        // The duplicate check runs before the value is read, so {"a":1,"a":2} fails at the second
        // colon.
        if (V.Members.count(Key)) return Fail("duplicate member");
        if (!ReadValue(V.Members[Key])) return false;
        SkipSpace();
        if (FPos < FText.size() && FText[FPos] == ',') { ++FPos; continue; }
        if (FPos < FText.size() && FText[FPos] == '}') return ++FPos, true;
        return Fail("',' or '}' expected");
      }
    }
    if (C == '[') {
      V.Kind = TJson::Array;
      ++FPos;
      SkipSpace();
      if (FPos < FText.size() && FText[FPos] == ']') return ++FPos, true;
      for (;;) {
        V.Items.emplace_back();
        // After a comma an item is required. For "[1,]" the reader meets ']' and fails with
        // "unexpected character at offset 3".
        if (!ReadValue(V.Items.back())) return false;
        SkipSpace();
        if (FPos < FText.size() && FText[FPos] == ',') { ++FPos; continue; }
        if (FPos < FText.size() && FText[FPos] == ']') return ++FPos, true;
        return Fail("',' or ']' expected");
      }
    }
    if (C == '"') {
      V.Kind = TJson::String;
      return ReadString(V.StringValue);
    }
    if (C == 't') { V.Kind = TJson::Bool; V.BoolValue = true; return Literal("true"); }
    // BoolValue is not set here because every V starts default-constructed, which gives false.
    if (C == 'f') { V.Kind = TJson::Bool; return Literal("false"); }
    if (C == 'n') { V.Kind = TJson::Null; return Literal("null"); }
    if (C == '-' || (C >= '0' && C <= '9')) {
      const char* Start = FText.c_str() + FPos;
      char* End = nullptr;
      V.Kind = TJson::Number;
      // strtod stops at the terminating null of c_str, so it never reads past the text.
      V.NumberValue = std::strtod(Start, &End);
      if (End == Start) return Fail("number expected");
      FPos += size_t(End - Start);
      return true;
    }
    return Fail("unexpected character");
  }

  // The reader keeps a reference, not a copy, so the text must outlive it.
  const std::string& FText;
  size_t FPos = 0;
  std::string FError;
};

} // namespace

bool ParseJson(const std::string& Text, TJson& Value, std::string& Error) {
  // The reset is needed because ReadValue only adds items and members, and a reused Value would
  // otherwise keep the contents of an earlier parse.
  Value = TJson();
  return TJsonReader(Text).Document(Value, Error);
}
