// Errors of the imaging core: one exception family whose messages can be rewritten on the way
// up, so a failure deep inside a codec reaches the caller as "what was being done" followed by
// "what went wrong underneath".
#pragma once

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <variant>

// Base of every exception the project raises. The message is mutable on purpose:
// PrefixExceptionMessage rewrites it and rethrows the very same object.
class EBaseException : public std::exception {
public:
  explicit EBaseException(std::string Message) : FMessage(std::move(Message)) {}
  const std::string& Message() const { return FMessage; }
  void SetMessage(std::string Message) { FMessage = std::move(Message); }
  const char* what() const noexcept override { return FMessage.c_str(); }

private:
  std::string FMessage;
};

class EImagingError : public EBaseException {
public:
  using EBaseException::EBaseException;
};

// An image refused by the pixel-count limit (MaxPixelCount, ImagingOptions.h): Pixels is what it
// would hold, Limit the limit it was held to. The message ends by naming the library's option,
// "(option MaxPixelCount)."; a program that lets its user set the limit its own way names that
// way instead with MessageNaming, and never needs to read the text. An EImagingError like
// every other refusal of data.
class EPixelLimitExceeded : public EImagingError {
public:
  // Refusal: the sentence up to the option's name ("GIF frame of 20 x 20 pixels (400 pixels)
  // exceeds the pixel-count limit of 100 pixels").
  EPixelLimitExceeded(const std::string& Refusal, double Pixels, int64_t Limit);
  double Pixels() const { return FPixels; }
  int64_t Limit() const { return FLimit; }
  // The message, with whatever was put before it on the way up, naming Way where it names the
  // option: MessageNaming("raise it with --max-pixels") ends "(raise it with --max-pixels).".
  std::string MessageNaming(const std::string& Way) const;

private:
  double FPixels;
  int64_t FLimit;
};

// A failed allocation. Kept distinct from EImagingError so callers can tell a lack of memory
// from bad data, while its message can still be prefixed like any other.
class EOutOfMemory : public EBaseException {
public:
  EOutOfMemory() : EBaseException("Out of memory") {}
  using EBaseException::EBaseException;
};

// A broken precondition: a programming error, not bad data.
class EAssertionFailed : public EBaseException {
public:
  using EBaseException::EBaseException;
};

// One argument of a format text.
struct TFormatArg {
  std::variant<int64_t, uint64_t, double, std::string, const void*> Value;
  TFormatArg(int V) : Value(int64_t(V)) {}
  TFormatArg(long V) : Value(int64_t(V)) {}
  TFormatArg(long long V) : Value(int64_t(V)) {}
  TFormatArg(unsigned V) : Value(uint64_t(V)) {}
  TFormatArg(unsigned long V) : Value(uint64_t(V)) {}
  TFormatArg(unsigned long long V) : Value(uint64_t(V)) {}
  TFormatArg(double V) : Value(V) {}
  TFormatArg(const char* V) : Value(std::string(V)) {}
  TFormatArg(std::string V) : Value(std::move(V)) {}
  TFormatArg(const void* V) : Value(V) {}
};
using TFormatArgs = std::initializer_list<TFormatArg>;

// Formats Fmt with Args. Supported: %s, %d (also %.Nd: at least N digits), %p (address as
// upper-case hex, at least 8 digits), %.Nn (number with "," digit grouping and N decimals),
// %x, %u and %%. A missing or mismatched argument raises EImagingError.
std::string FormatText(const std::string& Fmt, TFormatArgs Args = {});

// The system's text for an errno value, in lower case to follow a colon in a message ("Cannot
// open \"a.gif\": no such file or directory.").
std::string SystemErrorText(int ErrorNumber);

// The text between an outer message and the message of the error it wraps.
inline constexpr const char* ExceptionMessageJoin = " Exception Message: ";

// Raises a new EImagingError with Msg formatted by Args. When called while an exception is
// being handled (inside a catch block), that exception's message is appended after
// ExceptionMessageJoin; an EPixelLimitExceeded being handled is raised again so rewritten,
// keeping its class and numbers for whoever names the limit.
[[noreturn]] void RaiseImagingError(const std::string& Msg, TFormatArgs Args = {});

// Rewrites E's message to the formatted Msg, ExceptionMessageJoin and its old message, then
// rethrows the exception being handled (which must be E), keeping its class.
[[noreturn]] void PrefixExceptionMessage(EBaseException& E, const std::string& Msg,
                                         TFormatArgs Args = {});

// PrefixExceptionMessage for a catch (...) block: our own exceptions keep their class, a
// std::bad_alloc becomes EOutOfMemory and any other exception becomes EImagingError.
[[noreturn]] void PrefixCurrentException(const std::string& Msg, TFormatArgs Args = {});

// Message of the exception being handled, or an empty text outside a handler.
std::string CurrentExceptionMessage();

[[noreturn]] void RaiseAssertion(const char* Msg, const char* File, int Line);

// Preconditions. The error names the module (source file name without extension) and line.
#define ImagingAssert(Cond) \
  do { if (!(Cond)) RaiseAssertion(nullptr, __FILE__, __LINE__); } while (false)
#define ImagingAssertMsg(Cond, Msg) \
  do { if (!(Cond)) RaiseAssertion(Msg, __FILE__, __LINE__); } while (false)
