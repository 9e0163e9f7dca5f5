#include "PlainMessage.h"

#include "ImagingErrors.h"

std::string PlainReason(const std::string& Message) {
  const std::string Join = ExceptionMessageJoin;
  const size_t At = Message.rfind(Join);
  return At == std::string::npos ? Message : Message.substr(At + Join.size());
}
