// The application-wide mouse cursor, for the busy cursor during a conversion.
#pragma once

#include <cstdint>

using TCursor = int16_t;
constexpr TCursor crDefault = 0;
constexpr TCursor crHourGlass = -11;

// Shows Cursor over every window of the application until it is set again; crDefault gives
// each control its own cursor back. Does nothing without a GUI application.
void SetMouseCursor(TCursor Cursor);
