#include "SheetDataCss.h"

#include <cstdio>
#include <sstream>

namespace {

bool IsClassChar(unsigned char C) {
  return C >= 0x80 || C == '-' || C == '_' || (C >= '0' && C <= '9') || (C >= 'a' && C <= 'z') ||
         (C >= 'A' && C <= 'Z');
}

// A relative URL naming File: bytes that mean something in a URL ("#", "?", "%", spaces...) are
// percent-encoded so the file name is read as it is.
std::string UrlPath(const std::string& File) {
  std::string Out;
  for (unsigned char C : File) {
    if ((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '-' || C == '.' ||
        C == '_' || C == '~' || C == '/') {
      Out += char(C);
    } else {
      char Escape[4];
      std::snprintf(Escape, sizeof(Escape), "%%%02X", C);
      Out += Escape;
    }
  }
  return Out;
}

std::string HtmlText(const std::string& Text) {
  std::string Out;
  for (char C : Text) {
    switch (C) {
      case '&': Out += "&amp;"; break;
      case '<': Out += "&lt;"; break;
      case '>': Out += "&gt;"; break;
      case '"': Out += "&quot;"; break;
      default: Out += C;
    }
  }
  return Out;
}

std::string Percent(int64_t Part, int64_t Whole) {
  char Text[32];
  std::snprintf(Text, sizeof(Text), "%.6g%%", Whole > 0 ? 100.0 * double(Part) / double(Whole) : 0.0);
  return Text;
}

// One frame's step: the drawn box takes the frame's rectangle at its place in the full frame,
// and the sheet is shifted so that rectangle shows in it.
std::string FrameStep(const TSheetDescription& Sheet, const TSheetDataFrame& F) {
  std::ostringstream S;
  S << "{ left: " << F.SourceX << "px; top: " << F.SourceY << "px; width: " << F.Width << "px; height: " << F.Height
    << "px; background-position: " << -F.X << "px " << -F.Y << "px;";
  if (Sheet.Images.size() > 1) S << " background-image: url(\"" << UrlPath(Sheet.Images[size_t(F.Image)].Name) << "\");";
  S << " }";
  return S.str();
}

} // namespace

std::string CssClassName(const std::string& Name) {
  std::string Class;
  for (unsigned char C : Name) Class += IsClassChar(C) ? char(C) : '-';
  // A class name cannot start with a digit, nor with "-" and a digit, nor be empty.
  if (Class.empty() || (Class[0] >= '0' && Class[0] <= '9') || (Class[0] == '-' && Class.size() > 1 && Class[1] >= '0' && Class[1] <= '9') || Class == "-")
    Class = "_" + Class;
  return Class;
}

std::string SheetCssClass(const TSheetDescription& Sheet) { return CssClassName(Sheet.Title); }

namespace {

void WriteAnimationCss(std::ostringstream& C, const TSheetDescription& Sheet, const TSheetDataAnimation& Animation) {
  const std::string Class = CssClassName(Animation.Name);
  const std::vector<TSheetDataFrame> Frames(Sheet.Frames.begin() + Animation.First,
                                            Sheet.Frames.begin() + Animation.First + Animation.Count);
  int64_t Total = 0;
  for (const TSheetDataFrame& F : Frames) Total += F.DurationMs;
  const TSheetDataFrame& First = Frames.front();
  C << "/* Plays the sprite sheet as an animation: <div class=\"" << Class << "\"></div> */\n"
    << "." << Class << " {\n"
    << "  position: relative;\n"
    << "  width: " << First.SourceWidth << "px;\n"
    << "  height: " << First.SourceHeight << "px;\n"
    << "}\n"
    // The frames are drawn in a box of their own so that a trimmed frame shows nothing of its
    // neighbours on the sheet.
    << "." << Class << "::before {\n"
    << "  content: \"\";\n"
    << "  position: absolute;\n"
    << "  background-image: url(\"" << UrlPath(Sheet.Images.front().Name) << "\");\n"
    << "  background-repeat: no-repeat;\n"
    << (Sheet.Pixelated ? "  image-rendering: pixelated;\n" : "")
    // step-end holds each step's values until the next step begins; "forwards" keeps the last
    // frame shown once a finite number of plays is over.
    << "  animation: " << Class << " " << Total << "ms step-end "
    << (Animation.Plays == 0 ? std::string("infinite") : std::to_string(Animation.Plays)) << " forwards;\n"
    << "}\n"
    << "@keyframes " << Class << " {\n";
  int64_t Start = 0;
  for (const TSheetDataFrame& F : Frames) {
    C << "  " << Percent(Start, Total) << " " << FrameStep(Sheet, F) << "\n";
    Start += F.DurationMs;
  }
  // Without a closing step the last frame would fade back to the element's own style.
  C << "  100% " << FrameStep(Sheet, Frames.back()) << "\n}\n";
}

} // namespace

std::string MakeSheetCss(const TSheetDescription& Sheet) {
  std::ostringstream C;
  for (const TSheetDataAnimation& Animation : SheetAnimations(Sheet)) WriteAnimationCss(C, Sheet, Animation);
  return C.str();
}

std::string MakeSheetHtmlPage(const TSheetDescription& Sheet, const std::string& CssName, int32_t Zoom) {
  std::ostringstream H;
  H << "<!DOCTYPE html>\n"
    << "<html>\n<head>\n<meta charset=\"utf-8\">\n"
    << "<title>" << HtmlText(Sheet.Title) << "</title>\n"
    << "<link rel=\"stylesheet\" href=\"" << HtmlText(UrlPath(CssName)) << "\">\n"
    << "</head>\n<body>\n";
  for (const TSheetDataAnimation& Animation : SheetAnimations(Sheet))
    H << "<div class=\"" << HtmlText(CssClassName(Animation.Name)) << "\""
      << (Zoom > 1 ? " style=\"zoom: " + std::to_string(Zoom) + "\"" : std::string()) << "></div>\n";
  H << "</body>\n</html>\n";
  return H.str();
}
