// --max-pixels: the pixel-count limit of the imaging library set from the command line, named by
// every refusal it causes; and the budget a file's size sets on the canvas and frames it may
// declare, which the option lifts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CliTestSupport.h"
#include "SheetTestSupport.h"

namespace fs = std::filesystem;

namespace {

// A GIF of one 1 x 1 frame on a screen of Width x Height: 35 bytes.
void WriteWideScreenGif(const std::string& FileName, int Width, int Height) {
  std::string Gif = "GIF89a";
  Gif += {char(Width & 0xFF), char(Width >> 8), char(Height & 0xFF), char(Height >> 8)};
  Gif += {'\x80', '\0', '\0'};                          // a global table of two colours
  Gif += {'\0', '\0', '\0', '\xFF', '\xFF', '\xFF'};
  Gif += {',', '\0', '\0', '\0', '\0', '\1', '\0', '\1', '\0', '\0'};
  Gif += {'\2', '\2', '\x44', '\1', '\0'};              // clear, 0, end in 3-bit codes
  Gif += ';';
  std::ofstream(FileName, std::ios::binary) << Gif;
}

struct TLimitCase {
  std::vector<std::string> Arguments;
  int Code;
  std::string ErrText; // empty: standard error stays empty
};

class PixelLimit : public testing::TestWithParam<TLimitCase> {
protected:
  static void SetUpTestSuite() {
    fs::copy_file(SheetFixture("walk.gif"), Folder().File("walk.gif"), fs::copy_options::overwrite_existing);
    // 2049 x 2048 is just above the canvas any file may declare, whatever its size.
    WriteWideScreenGif(Folder().File("wide.gif"), 2049, 2048);
    // Above the default limit (2^28) but within the option's range; and beyond any value it takes.
    WriteWideScreenGif(Folder().File("large.gif"), 20000, 20000);
    WriteWideScreenGif(Folder().File("huge.gif"), 65535, 65535);
  }
  static TScratchFolder& Folder() {
    static TScratchFolder Scratch;
    return Scratch;
  }
};

TEST_P(PixelLimit, ReadsOrRefusesNamingTheOption) {
  const TCliRun R = RunCli(GetParam().Arguments, Folder().Path());
  EXPECT_EQ(R.Code, GetParam().Code) << R.Err;
  if (GetParam().ErrText.empty()) EXPECT_EQ(R.Err, "");
  else EXPECT_NE(R.Err.find(GetParam().ErrText), std::string::npos) << R.Err;
  EXPECT_EQ(R.Err.find("MaxPixelCount"), std::string::npos) << R.Err;
}

const std::string Limit100 = "exceeds the pixel-count limit of 100 pixels (raise it with --max-pixels).";
// Giving the option at all lifts the budget: the message says so rather than offering the default
// as if it were a larger value.
const std::string Budget = "more than a file of 35 bytes can justify; if the file is trusted, give --max-pixels, "
                           "which lifts this check (--max-pixels 268435456 keeps the current limit on a single "
                           "image).";

INSTANTIATE_TEST_SUITE_P(
    Cases, PixelLimit,
    testing::Values(
        // The library's limit, lowered: every command refuses a frame above it.
        TLimitCase{{"info", "walk.gif", "--max-pixels", "100"}, 1, Limit100},
        TLimitCase{{"frames", "walk.gif", "-o", "frames100", "--max-pixels", "100"}, 1, Limit100},
        TLimitCase{{"sheet", "walk.gif", "-o", "s100.png", "--max-pixels", "100"}, 1, Limit100},
        // Frames fit, the sheet of 7 of them does not.
        TLimitCase{{"sheet", "walk.gif", "-o", "s.png", "--max-pixels", "10000"}, 1,
                   "The sprite sheet of 144 x 96 pixels (13,824 pixels) exceeds the pixel-count limit of 10,000 pixels "
                   "(raise it with --max-pixels)."},
        TLimitCase{{"info", "walk.gif", "--max-pixels", "1000000"}, 0, ""},
        // A 35-byte file declaring a 4-million-pixel canvas: refused by its size, read once the
        // user gives a limit.
        TLimitCase{{"info", "wide.gif"}, 1, "The file declares a canvas of 2049 x 2048 pixels (4,196,352 pixels), " + Budget},
        TLimitCase{{"sheet", "wide.gif", "-o", "wide.png"}, 1, Budget},
        TLimitCase{{"frames", "wide.gif", "-o", "wide"}, 1, Budget},
        TLimitCase{{"info", "large.gif"}, 1, "if the file is trusted, read it with --max-pixels 400000000."},
        TLimitCase{{"info", "huge.gif"}, 1, "no --max-pixels value reads it (2147483647 pixels at most)."},
        // info reads the file's structure only; --check-frames composes every frame.
        TLimitCase{{"info", "huge.gif", "--max-pixels", "2147483647", "--check-frames"}, 1,
                   "(the largest value --max-pixels takes)"},
        TLimitCase{{"info", "wide.gif", "--max-pixels", "4196352"}, 0, ""},
        TLimitCase{{"info", "wide.gif", "--max-pixels", "4196351", "--check-frames"}, 1, "(raise it with --max-pixels)"},
        TLimitCase{{"info", "walk.gif", "--max-pixels", "0"}, 2, "--max-pixels"}));

} // namespace
