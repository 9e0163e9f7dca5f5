/*
 * Formats the messages of the imaging core and wraps one exception's message inside another's.
 * FormatText is a small printf-like interpreter that consumes a list of variant arguments from
 * left to right, and every raise or prefix here builds its text with it. RaiseImagingError,
 * PrefixExceptionMessage and PrefixCurrentException put an outer message, ExceptionMessageJoin and
 * the handled exception's message together in that order. The two prefixing functions rethrow with
 * a bare throw, so they must be called from inside a catch block. EPixelLimitExceeded keeps its
 * option note as the last text of its message so that MessageNaming can swap it for another
 * wording.
 */
#include "ImagingErrors.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// A comma goes before each digit whose count of remaining digits is a multiple of three: "1234567"
// has Count 7, so commas go before index 1 (6 left) and index 4 (3 left), giving "1,234,567".
// Digits must hold digits only, with no sign.
std::string GroupThousands(const std::string& Digits) {
  std::string Result;
  const size_t Count = Digits.size();
  for (size_t I = 0; I < Count; ++I) {
    if (I > 0 && (Count - I) % 3 == 0) Result += ',';
    Result += Digits[I];
  }
  return Result;
}

// "%.Nn": the number rounded to N decimals with its integer part grouped by thousands.
std::string FormatGroupedNumber(double Value, int Decimals) {
  char Buffer[400];
  std::snprintf(Buffer, sizeof Buffer, "%.*f", Decimals, Value);
  std::string Text = Buffer;
  std::string Sign;
  // The sign is taken off first so it is not counted as a digit when grouping: "-1234.50" becomes
  // "-" + "1,234" + ".50". With 0 decimals there is no dot, find gives npos, the whole text is the
  // integer part and Fraction is empty.
  if (!Text.empty() && Text[0] == '-') {
    Sign = "-";
    Text.erase(0, 1);
  }
  const size_t Dot = Text.find('.');
  const std::string IntPart = Text.substr(0, Dot);
  const std::string Fraction = Dot == std::string::npos ? "" : Text.substr(Dot);
  return Sign + GroupThousands(IntPart) + Fraction;
}

// Both integer kinds and double are accepted; strings and pointers raise. A uint64_t above 2^53
// may lose its low digits in the conversion.
double ArgAsDouble(const TFormatArg& Arg) {
  if (auto V = std::get_if<int64_t>(&Arg.Value)) return double(*V);
  if (auto V = std::get_if<uint64_t>(&Arg.Value)) return double(*V);
  if (auto V = std::get_if<double>(&Arg.Value)) return *V;
  throw EImagingError("Invalid argument for a number in a format text");
}

std::string FormatInteger(const TFormatArg& Arg, int MinDigits) {
  std::string Digits;
  bool Negative = false;
  if (auto V = std::get_if<int64_t>(&Arg.Value)) {
    Negative = *V < 0;
    // Negating in unsigned arithmetic also handles the lowest int64_t: for -2^63 the subtraction
    // wraps to exactly 2^63, which has no positive int64_t form.
    const uint64_t Magnitude = Negative ? 0 - uint64_t(*V) : uint64_t(*V);
    Digits = std::to_string(Magnitude);
  } else if (auto U = std::get_if<uint64_t>(&Arg.Value)) {
    Digits = std::to_string(*U);
  } else {
    throw EImagingError("Invalid argument for %d in a format text");
  }
  // Zeros go between the sign and the digits: -5 with "%.3d" gives "-005". A MinDigits of -1,
  // meaning no precision was written, pads nothing.
  if (MinDigits > 0 && int(Digits.size()) < MinDigits)
    Digits.insert(0, size_t(MinDigits) - Digits.size(), '0');
  return (Negative ? "-" : "") + Digits;
}

std::string FormatPointer(const TFormatArg& Arg) {
  uint64_t Address = 0;
  if (auto P = std::get_if<const void*>(&Arg.Value))
    Address = reinterpret_cast<uintptr_t>(*P);
  else if (auto U = std::get_if<uint64_t>(&Arg.Value))
    Address = *U;
  else if (auto V = std::get_if<int64_t>(&Arg.Value))
    Address = uint64_t(*V);
  else
    throw EImagingError("Invalid argument for %p in a format text");
  char Buffer[32];
  // At least 8 upper-case hex digits, and more when the address needs them. A negative int64_t is
  // shown in its two's-complement form.
  std::snprintf(Buffer, sizeof Buffer, "%08llX", static_cast<unsigned long long>(Address));
  return Buffer;
}

// Strings are copied as they are and either integer kind is written in decimal; a double or a
// pointer raises.
std::string FormatString(const TFormatArg& Arg) {
  if (auto S = std::get_if<std::string>(&Arg.Value)) return *S;
  if (std::holds_alternative<int64_t>(Arg.Value) || std::holds_alternative<uint64_t>(Arg.Value))
    return FormatInteger(Arg, 0);
  throw EImagingError("Invalid argument for %s in a format text");
}

} // namespace

std::string FormatText(const std::string& Fmt, TFormatArgs Args) {
  std::string Result;
  auto Next = Args.begin();
  auto TakeArg = [&]() -> const TFormatArg& {
    // Each conversion takes the next argument in order; arguments left over once the text is done
    // are ignored.
    if (Next == Args.end()) throw EImagingError("Missing argument in format text \"" + Fmt + "\"");
    return *Next++;
  };
  for (size_t I = 0; I < Fmt.size(); ++I) {
    const char C = Fmt[I];
    if (C != '%') {
      Result += C;
      continue;
    }
    if (I + 1 < Fmt.size() && Fmt[I + 1] == '%') {
      Result += '%';
      ++I;
      continue;
    }
    // Optional precision ".N" between the percent sign and the conversion letter.
    size_t J = I + 1;
    // -1 means that no precision was written; a dot with no digits after it gives 0.
    int Precision = -1;
    if (J < Fmt.size() && Fmt[J] == '.') {
      ++J;
      Precision = 0;
      while (J < Fmt.size() && Fmt[J] >= '0' && Fmt[J] <= '9') Precision = Precision * 10 + (Fmt[J++] - '0');
    }
    // A text that ends in "%" or in "%.3" has no conversion letter and raises.
    if (J >= Fmt.size()) throw EImagingError("Incomplete format text \"" + Fmt + "\"");
    switch (Fmt[J]) {
    case 's': Result += FormatString(TakeArg()); break;
    case 'd':
    // %d and %u share one path, so %u takes a signed argument as well, and both honour ".N" as a
    // minimum digit count.
    case 'u': Result += FormatInteger(TakeArg(), Precision); break;
    case 'p': Result += FormatPointer(TakeArg()); break;
    case 'x': {
      const TFormatArg& Arg = TakeArg();
      char Buffer[32];
      // The argument goes through ArgAsDouble, so a double is cut toward zero before it is
      // printed: 255.9 gives "FF".
      std::snprintf(Buffer, sizeof Buffer, "%llX", static_cast<unsigned long long>(ArgAsDouble(Arg)));
      Result += Buffer;
      break;
    }
    // Without ".N" both %n and %f use 2 decimals; only %n groups the integer part.
    case 'n': Result += FormatGroupedNumber(ArgAsDouble(TakeArg()), Precision < 0 ? 2 : Precision); break;
    case 'f': {
      char Buffer[400];
      std::snprintf(Buffer, sizeof Buffer, "%.*f", Precision < 0 ? 2 : Precision, ArgAsDouble(TakeArg()));
      Result += Buffer;
      break;
    }
    default: throw EImagingError("Invalid format text \"" + Fmt + "\"");
    }
    I = J;
  }
  return Result;
}

// The exception is rethrown only to find its type; an EBaseException takes the first handler, and
// its what() gives its message.
std::string CurrentExceptionMessage() {
  std::exception_ptr Current = std::current_exception();
  if (!Current) return {};
  try {
    std::rethrow_exception(Current);
  } catch (const std::exception& E) {
    return E.what();
  } catch (...) {
    return "Unknown exception";
  }
}

namespace {

// The constructor appends this text and MessageNaming looks for it at the end, so both must use
// this same constant.
const std::string PixelLimitOptionNote = " (option MaxPixelCount).";

} // namespace

EPixelLimitExceeded::EPixelLimitExceeded(const std::string& Refusal, double Pixels, int64_t Limit)
    : EImagingError(Refusal + PixelLimitOptionNote), FPixels(Pixels), FLimit(Limit) {}

// Messages are only ever prefixed on the way up, so the note stays at the end.
std::string EPixelLimitExceeded::MessageNaming(const std::string& Way) const {
  // For "... limit of 100 pixels (option MaxPixelCount)." and Way "use -m", the note is cut off
  // and "... limit of 100 pixels (use -m)." is returned. A text that no longer ends with the note
  // is returned unchanged.
  const std::string& Text = Message();
  if (!Text.ends_with(PixelLimitOptionNote)) return Text;
  return Text.substr(0, Text.size() - PixelLimitOptionNote.size()) + " (" + Way + ").";
}

void RaiseImagingError(const std::string& Msg, TFormatArgs Args) {
  // The inner message is appended after formatting, so a '%' inside it is never taken for a
  // conversion of the outer format text.
  std::string Text = FormatText(Msg, Args);
  if (std::current_exception()) {
    try {
      // Rethrown only to test the type of the exception being handled.
      throw;
    } catch (EPixelLimitExceeded& E) {
      // PrefixExceptionMessage rethrows, so for this class the function leaves from here, and the
      // new EImagingError below is never built.
      PrefixExceptionMessage(E, Msg, Args);
    } catch (...) {
    }
    // Any other exception is swallowed by the handler above and survives only as text, so its
    // class is lost in the EImagingError that replaces it.
    Text += ExceptionMessageJoin + CurrentExceptionMessage();
  }
  throw EImagingError(Text);
}

void PrefixExceptionMessage(EBaseException& E, const std::string& Msg, TFormatArgs Args) {
  // The bare throw after the rewrite sends the same object on with its class and fields intact;
  // called outside a handler it ends in std::terminate.
  E.SetMessage(FormatText(Msg, Args) + ExceptionMessageJoin + E.Message());
  throw;
}

void PrefixCurrentException(const std::string& Msg, TFormatArgs Args) {
  try {
    throw;
  } catch (EBaseException& E) {
    PrefixExceptionMessage(E, Msg, Args);
  } catch (const std::bad_alloc&) {
    // std::bad_alloc has no message to rewrite, so it is replaced by an EOutOfMemory that carries
    // the prefix.
    throw EOutOfMemory(FormatText(Msg, Args) + ExceptionMessageJoin + "Out of memory");
  } catch (const std::exception& E) {
    // Foreign exceptions are replaced by an EImagingError; only their what() text is kept.
    throw EImagingError(FormatText(Msg, Args) + ExceptionMessageJoin + E.what());
  } catch (...) {
    throw EImagingError(FormatText(Msg, Args) + ExceptionMessageJoin + "Unknown exception");
  }
}

void RaiseAssertion(const char* Msg, const char* File, int Line) {
  std::string Module = File;
  const size_t Slash = Module.find_last_of("/\\");
  if (Slash != std::string::npos) Module.erase(0, Slash + 1);
  const size_t Dot = Module.rfind('.');
  if (Dot != std::string::npos) Module.erase(Dot);
  throw EAssertionFailed(std::string(Msg ? Msg : "Assertion failure") + " (" + Module + ", line " +
                         std::to_string(Line) + ")");
}

std::string SystemErrorText(int ErrorNumber) {
  std::string Text = std::strerror(ErrorNumber);
  // Only the first character is lowered: "No such file or directory" becomes "no such file or
  // directory".
  if (!Text.empty()) Text[0] = char(std::tolower(static_cast<unsigned char>(Text[0])));
  return Text;
}
