// Refusals on the command line name the file once, then the cause. The core's load and save
// entry points wrap a codec's reason in their own sentence ("Error while loading images from
// file "F" (file format: .png). Exception Message: <reason>"), which repeats the file name the
// command line already gives; only the reason is kept. Refusals by a limit the user sets are
// worded with the option that sets it here (CommandLineHints.h).
#pragma once

#include <exception>
#include <string>

std::string PlainReason(const std::exception& Error);
