// Refusals on the command line name the file once, then the cause. The core's load and save
// entry points wrap a codec's reason in their own sentence ("Error while loading images from
// file "F" (file format: .png). Exception Message: <reason>"), which repeats the file name the
// command line already gives; only the reason is kept, and the library's pixel-count limit is
// named by the option that sets it here, --max-pixels.
#pragma once

#include <string>

std::string PlainReason(const std::string& Message);
