// What kind of thing went wrong with an input, so that callers can react to the kind (skip a
// frame, stop, report a limit) without reading the words of the message.
#pragma once

enum class TProblemKind {
  BadData,     // the bytes break the format's rules
  CutShort,    // the file ends before what it announces
  Unsupported, // valid, but a feature this program does not read
  OverLimit,   // larger than the limits a run allows
  InputOutput  // the system could not open or read the file
};
