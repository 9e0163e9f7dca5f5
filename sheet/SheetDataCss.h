// The sheet data as a stylesheet: an element of the animation's class shows the frames of the
// sheet one after another, each for its own delay (a @keyframes rule with one step per frame),
// as often as the file says; an atlas gets a class per animation. The page MakeSheetHtmlPage
// writes shows one element per animation. Pixel art
// (see TSheetDescription::Pixelated) is enlarged without smoothing, by HiDPI screens included.
#pragma once

#include <string>

#include "SheetData.h"

std::string MakeSheetCss(const TSheetDescription& Sheet);

// The class the stylesheet gives the animation: its title, with characters a class name cannot
// carry replaced by "-" ("walk 2" -> "walk-2", "2walk" -> "_2walk").
std::string SheetCssClass(const TSheetDescription& Sheet);
// The class of an animation of that name, made the same way.
std::string CssClassName(const std::string& Name);

// A page that links the stylesheet CssName (as seen from the page) and shows the animation,
// Zoom times its size.
std::string MakeSheetHtmlPage(const TSheetDescription& Sheet, const std::string& CssName, int32_t Zoom = 1);
