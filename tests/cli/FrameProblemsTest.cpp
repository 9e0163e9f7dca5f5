// Damaged input through the program: a cut-off download is shown as far as it goes with a warning
// that names the frame, --strict turns the warning into a failure, a file without a decodable
// frame fails (info finds these when it checks every frame), and loop counts are reported as the
// file stores them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "CliTestSupport.h"
#include "MiniJson.h"
#include "SheetTestSupport.h"

namespace fs = std::filesystem;

namespace {

// The three commands share the same wording for the cut-off frame, so a single string is checked
// against each of them.
const std::string CutWarning = "frame 2 of cut.gif ends early: 73 of 3,220 pixels decoded";

class FrameProblems : public TCliFolderTest {
protected:
  // The damaged file is copied as cut.gif, and every name in the messages and outputs below
  // follows from that copy.
  FrameProblems() : TCliFolderTest({{std::string(TESSARY_SOURCE_DIR) + "/tests/fixtures/gif/truncated.gif", "cut.gif"}}) {}
};

TEST_F(FrameProblems, CutOffFileIsShownAsFarAsItGoesWithAWarning) {
  struct TCase {
    std::vector<std::string> Arguments;
  };
  // Every command has to succeed despite the damage and print the warning on standard error with
  // the "tessary: warning: cut.gif: " prefix.
  for (const TCase& C : {TCase{{"sheet", "cut.gif", "--data"}}, TCase{{"frames", "cut.gif", "-o", "frames"}},
                         TCase{{"info", "cut.gif", "--check-frames"}}}) {
    SCOPED_TRACE(C.Arguments.front());
    const TCliRun R = Run(C.Arguments);
    EXPECT_EQ(R.Code, 0) << R.Err;
    EXPECT_NE(R.Err.find("tessary: warning: cut.gif: " + CutWarning), std::string::npos) << R.Err;
  }
  // These files come from the loop's runs: sheet --data wrote cut.json, and frames wrote the
  // partial second frame as cut_002.png.
  EXPECT_EQ(ParseFile("cut.json")["meta"]["warnings"][0].StringValue, CutWarning);
  EXPECT_TRUE(fs::exists(Scratch.File("frames/cut_002.png")));
  const TJson Info = Parse(Run({"info", "cut.gif", "--json", "--check-frames"}).Out);
  EXPECT_EQ(Info["frameCount"].Int(), 3);
  EXPECT_EQ(Info["warnings"][0].StringValue, CutWarning);
  // A new output name keeps this run from meeting the files written earlier.
  const TJson Sheet = Parse(Run({"sheet", "cut.gif", "-o", "again.png", "--json"}).Out);
  EXPECT_EQ(Sheet["results"][0]["warnings"][0].StringValue, CutWarning);
}

TEST_F(FrameProblems, StrictRefusesAndWritesNothing) {
  // The folder is listed before and after each run to prove that a refused run leaves no partial
  // output.
  const std::vector<std::string> Before = Scratch.List();
  for (const std::vector<std::string>& Arguments :
       {std::vector<std::string>{"sheet", "cut.gif", "--data", "--strict"},
        std::vector<std::string>{"frames", "cut.gif", "-o", "frames", "--strict"},
        std::vector<std::string>{"info", "cut.gif", "--strict"}}) {
    SCOPED_TRACE(Arguments.front());
    const TCliRun R = Run(Arguments);
    EXPECT_EQ(R.Code, 1);
    EXPECT_NE(R.Err.find(CutWarning), std::string::npos) << R.Err;
    EXPECT_EQ(Scratch.List(), Before);
  }
}

TEST_F(FrameProblems, LibraryRulesDropTheCutFrame) {
  // Under library rules the cut frame is dropped rather than shown partly, so the count falls from
  // 3 to 2 and the warning text changes.
  const TCliRun R = Run({"info", "cut.gif", "--compose", "library", "--json", "--check-frames"});
  EXPECT_EQ(R.Code, 0);
  const TJson Info = Parse(R.Out);
  EXPECT_EQ(Info["frameCount"].Int(), 2);
  EXPECT_EQ(Info["delays"].Items.size(), 2u);
  EXPECT_EQ(Info["warnings"][0].StringValue,
            "frame 2 of cut.gif was dropped: its data ends early (73 of 3,220 pixels decoded)");
}

// Every frame's minimum code size set to 12, which no decoder reads: nothing to show.
TEST_F(FrameProblems, NoDecodableFrameIsAFailureAndCreatesNothing) {
  fs::copy_file(SheetFixture("walk.gif"), Scratch.File("walk.gif"));
  std::vector<uint8_t> Gif = ReadBytes(Scratch.File("walk.gif"));
  // Each image descriptor found in the file gets its code-size byte overwritten, which breaks
  // every frame at once.
  for (size_t Offset : GifImageOffsets(Gif)) Gif[GifCodeSizeOffset(Gif, Offset)] = 12;
  WriteBytes(Scratch.File("broken.gif"), Gif);
  const std::vector<std::string> Before = Scratch.List();
  for (const char* Compose : {"browser", "library"})
    for (const std::vector<std::string>& Arguments :
         {std::vector<std::string>{"info", "broken.gif", "--check-frames"},
          std::vector<std::string>{"frames", "broken.gif", "-o", "out"},
          std::vector<std::string>{"sheet", "broken.gif"}}) {
      std::vector<std::string> WithRules = Arguments;
      // Every command is tried under both compose rules, so 6 runs in all, and each must fail
      // without adding a file.
      WithRules.insert(WithRules.end(), {"--compose", Compose});
      SCOPED_TRACE(Arguments.front() + " " + std::string(Compose));
      const TCliRun R = Run(WithRules);
      EXPECT_EQ(R.Code, 1);
      EXPECT_NE(R.Err.find("No frame of the file could be decoded"), std::string::npos) << R.Err;
      EXPECT_EQ(Scratch.List(), Before);
    }
}

// The looping extension stores repeats after the first play in 16 bits, unsigned.
TEST_F(FrameProblems, LoopCountsAreReportedUnsigned) {
  fs::copy_file(SheetFixture("walk.gif"), Scratch.File("walk.gif"));
  const std::vector<uint8_t> Walk = ReadBytes(Scratch.File("walk.gif"));
  const char* Id = "NETSCAPE2.0";
  const auto At = std::search(Walk.begin(), Walk.end(), Id, Id + 11);
  ASSERT_NE(At, Walk.end());
  // Count is the offset of the two-byte loop field, which is stored low byte first, as written
  // below.
  const size_t Count = size_t(At - Walk.begin()) + 13; // after the identifier, the sub-block size and id 1
  // Plays is Stored plus one, except for 0, which stays 0. 65535 gives 65536, a value no 16-bit
  // field holds, and 32767 gives 32768, past the signed 16-bit range.
  for (const auto& [Stored, Plays] : {std::pair{32767, 32768}, std::pair{65535, 65536}, std::pair{0, 0}}) {
    std::vector<uint8_t> Gif = Walk;
    Gif[Count] = uint8_t(Stored);
    Gif[Count + 1] = uint8_t(Stored >> 8);
    WriteBytes(Scratch.File("loops.gif"), Gif);
    EXPECT_EQ(Parse(Run({"info", "loops.gif", "--json"}).Out)["loopCount"].Int(), Plays) << Stored;
    // Every pass writes to the same loops.json, which the next line reads back.
    ASSERT_EQ(Run({"sheet", "loops.gif", "--data", "--force"}).Code, 0);
    EXPECT_EQ(ParseFile("loops.json")["meta"]["grid"]["loop"].Int(), Plays) << Stored;
  }
}

} // namespace
