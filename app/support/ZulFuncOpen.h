// Opening a document or web address with the user's default program.
#pragma once

#include <string>

class TZulOpen {
public:
  // Hands sCommand to the desktop (a web address opens in the default browser). Always
  // returns true: the desktop reports failures to the user itself, if at all.
  static bool Open(const std::string& sCommand);
};
