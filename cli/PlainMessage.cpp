/*
 * Reduces an exception to its reason, with budget and pixel-limit refusals worded by their own
 * helpers.
 */
#include "PlainMessage.h"

#include "CommandLineHints.h"
#include "ImagingErrors.h"
#include "InputBudget.h"

std::string PlainReason(const std::exception& Error) {
  if (const auto* Budget = dynamic_cast<const EOverInputBudget*>(&Error)) return InputBudgetLine(*Budget);
  const auto* Limit = dynamic_cast<const EPixelLimitExceeded*>(&Error);
  const std::string Message = Limit ? PixelLimitMessage(*Limit) : std::string(Error.what());
  const std::string Join = ExceptionMessageJoin;
  // rfind keeps only what follows the last join, dropping every wrapping; without one the message
  // stays whole.
  const size_t At = Message.rfind(Join);
  return At == std::string::npos ? Message : Message.substr(At + Join.size());
}
