// What makes the sheet: the two ImageMagick runs, or the built-in engine in this process.
#pragma once

enum class TSheetEngine { ImageMagick, BuiltIn };
