// tessary animate through the program: sheets and their data made by the sheet and atlas commands
// turn back into the animations they came from, composed frame for frame (GIF and APNG read by
// the library's decoders, WebP by libwebp's own animation decoder), with their delays and plays;
// bad data is refused with a message naming the fault, and nothing is written.
#include <gtest/gtest.h>

#include <filesystem>

#include "CliTestSupport.h"
#include "FrameSource.h"
#include "LibwebpReference.h"
#include "SheetTestSupport.h"

namespace fs = std::filesystem;

namespace {

// An animation as shown: every composed canvas in RGBA (fully transparent pixels cleared, since
// what they carry is never seen), each delay in milliseconds, and the plays (0: endless).
struct TShownAnimation {
  // Plays defaults to a single play; 0 means endless.
  int32_t Width = 0, Height = 0, Plays = 1;
  std::vector<std::vector<uint8_t>> Canvases;
  std::vector<int32_t> Delays;
};

// Zeroes the colour of every pixel whose alpha is 0; the bound I + 3 < size skips any trailing
// partial pixel.
void ClearTransparent(std::vector<uint8_t>& Rgba) {
  for (size_t I = 0; I + 3 < Rgba.size(); I += 4)
    if (Rgba[I + 3] == 0) Rgba[I] = Rgba[I + 1] = Rgba[I + 2] = 0;
}

// WebP files are read through libwebp's animation decoder, and other files through the library's
// frame source. Every canvas ends up in RGBA with transparent pixels cleared, so canvases that
// differ only under zero alpha compare equal.
TShownAnimation Shown(const std::string& File) {
  TShownAnimation A;
  if (fs::path(File).extension() == ".webp") {
    TLibwebpAnimation Decoded;
    // EXPECT is used rather than ASSERT because gtest's ASSERT needs a void function. On failure,
    // A keeps its defaults and the later comparisons report the difference.
    EXPECT_TRUE(DecodeWithLibwebp(ReadBytes(File), Decoded)) << File;
    A.Width = Decoded.Width;
    A.Height = Decoded.Height;
    A.Plays = Decoded.LoopCount;
    A.Canvases = Decoded.Canvases;
    A.Delays = Decoded.Delays;
  } else {
    std::unique_ptr<TFrameSource> Source = OpenFrameSource(File);
    A.Width = Source->Info().Width;
    A.Height = Source->Info().Height;
    // A file without a loop count plays once.
    A.Plays = Source->Info().LoopCount < 0 ? 1 : Source->Info().LoopCount;
    const TImageData* Frame = nullptr;
    // Each call yields the next composed canvas. The loop reads Width × Height × 4 bytes straight,
    // so it takes the rows as packed BGRA with no padding.
    while (Source->NextFrame(Frame)) {
      const uint8_t* Bgra = static_cast<const uint8_t*>(Frame->Bits);
      std::vector<uint8_t> Rgba(size_t(Frame->Width) * size_t(Frame->Height) * 4);
      for (size_t I = 0; I < Rgba.size(); I += 4) {
        // Bytes 0 and 2 are swapped, turning B G R A into R G B A.
        Rgba[I] = Bgra[I + 2];
        Rgba[I + 1] = Bgra[I + 1];
        Rgba[I + 2] = Bgra[I];
        Rgba[I + 3] = Bgra[I + 3];
      }
      A.Canvases.push_back(Rgba);
      // FramesRead() already counts the frame just read, so subtracting 1 gives its index.
      A.Delays.push_back(FrameDurationMs(Source->Info(), Source->FramesRead() - 1));
    }
  }
  for (std::vector<uint8_t>& Canvas : A.Canvases) ClearTransparent(Canvas);
  return A;
}

// Compares size, plays, delays and every canvas; the trace names both files in each failure.
void ExpectSameAnimation(const std::string& Original, const std::string& Rebuilt) {
  SCOPED_TRACE(Original + " against " + Rebuilt);
  const TShownAnimation Want = Shown(Original), Got = Shown(Rebuilt);
  EXPECT_EQ(Got.Width, Want.Width);
  EXPECT_EQ(Got.Height, Want.Height);
  EXPECT_EQ(Got.Plays, Want.Plays);
  EXPECT_EQ(Got.Delays, Want.Delays);
  // ASSERT stops here on a count mismatch, so the frame loop never indexes past the shorter list.
  ASSERT_EQ(Got.Canvases.size(), Want.Canvases.size());
  for (size_t I = 0; I < Want.Canvases.size(); ++I) EXPECT_TRUE(Got.Canvases[I] == Want.Canvases[I]) << "frame " << I;
}

// Searches the sheet, png and webp fixture folders in that order and takes the first match. On a
// miss it records a failure and returns the bare name, so the copy that follows fails too.
std::string FixturePath(const std::string& Name) {
  for (const char* Folder : {"sheet", "png", "webp"}) {
    const std::string Path = std::string(TESSARY_SOURCE_DIR) + "/tests/fixtures/" + Folder + "/" + Name;
    if (fs::exists(Path)) return Path;
  }
  ADD_FAILURE() << "no fixture " << Name;
  return Name;
}

// One round-trip case: the fixture input, extra options for the sheet command, the animation's
// output extension and the sheet file name.
struct TRoundTrip {
  const char* Name;
  const char* Input;
  std::vector<std::string> SheetOptions;
  const char* Output; // the animation's extension
  const char* Sheet = "sheet.png";
};

class AnimateRoundTrip : public testing::TestWithParam<TRoundTrip> {
protected:
  TScratchFolder Scratch;
};

// Runs sheet on a scratch copy of the fixture, then animate on the data sheet wrote, and compares
// what the original and the rebuilt file show.
TEST_P(AnimateRoundTrip, ShowsTheFramesDelaysAndPlaysOfTheOriginal) {
  const TRoundTrip& Case = GetParam();
  const std::string Input = fs::path(Case.Input).filename().string();
  fs::copy_file(FixturePath(Case.Input), Scratch.File(Input));
  // Sheet and data are written into a subfolder, so animate must find the image through the data
  // file's folder.
  std::vector<std::string> Sheet = {"sheet", Input, "-o", std::string("sheets/") + Case.Sheet, "--data=sheets/sheet.json"};
  Sheet.insert(Sheet.end(), Case.SheetOptions.begin(), Case.SheetOptions.end());
  // RunCli runs the program in the scratch folder, so relative paths resolve there.
  const TCliRun Made = RunCli(Sheet, Scratch.Path());
  ASSERT_EQ(Made.Code, 0) << Made.Err;
  const std::string Output = std::string("back.") + Case.Output;
  const TCliRun Back = RunCli({"animate", "sheets/sheet.json", "-o", Output}, Scratch.Path());
  ASSERT_EQ(Back.Code, 0) << Back.Err;
  // An empty error stream shows that these conversions raise no warning.
  EXPECT_EQ(Back.Err, "") << "exact, so nothing to warn about";
  ExpectSameAnimation(Scratch.File(Input), Scratch.File(Output));
}

// The cases cover grid and packed sheets, trimming, merged duplicates, extrusion, multipacking at
// a 64-pixel maximum and several data formats. GIF, APNG and WebP inputs are written back as GIF,
// APNG or WebP, one of them through a WebP sheet.
INSTANTIATE_TEST_SUITE_P(
    Sheets, AnimateRoundTrip,
    testing::Values(
        TRoundTrip{"GifGrid", "walk.gif", {}, "gif"},
        TRoundTrip{"GifTrimmedJsonHash", "walk.gif", {"--trim", "-c", "auto", "--data-format", "json-hash"}, "gif"},
        TRoundTrip{"GifPackedMerged", "repeat.gif", {"--sheet-type", "packed", "--merge-duplicates", "--extrude", "1"}, "gif"},
        TRoundTrip{"GifOfManyColoursToApng", "local-colours.gif", {"--sheet-type", "packed"}, "png"},
        TRoundTrip{"GifPreviousToApng", "previous.gif", {"--spacing", "3", "--margin", "2"}, "png"},
        TRoundTrip{"GifMultipackJson", "walk.gif", {"--sheet-type", "packed", "--max-size", "64"}, "gif"},
        TRoundTrip{"GifMultipackPhaser", "walk.gif", {"--data-format", "phaser", "--max-size", "64"}, "png"},
        TRoundTrip{"GifMultipackPixi", "walk.gif", {"--data-format", "pixi", "--sheet-type", "packed", "--max-size", "64"}, "gif"},
        TRoundTrip{"GifGodot", "walk.gif", {"--data-format", "godot", "--trim", "--sheet-type", "packed"}, "gif"},
        TRoundTrip{"ApngGrid", "apng-d1-b1.png", {}, "png"},
        TRoundTrip{"ApngPackedWebPSheet", "apng-dispose1-then-2.png", {"--sheet-type", "packed"}, "png", "sheet.webp"},
        TRoundTrip{"WebPLossless", "anim-encoder-lossless.webp", {}, "webp"},
        TRoundTrip{"WebPBlendDisposeTrimmed", "anim-blend-dispose.webp", {"--trim"}, "webp"},
        TRoundTrip{"WebPLossyPacked", "anim-encoder-lossy.webp", {"--sheet-type", "packed"}, "webp"}),
    [](const testing::TestParamInfo<TRoundTrip>& Info) { return std::string(Info.param.Name); });

// Frames of more than 256 colours: the GIF keeps the frames and delays, reduced, and says so.
TEST(AnimateGif, ReducesFramesOfManyColoursWithAWarning) {
  // By the warning checked below, local-colours.gif has 6 frames, 5 of them with more than 256
  // colours.
  TScratchFolder Scratch;
  fs::copy_file(FixturePath("local-colours.gif"), Scratch.File("many.gif"));
  // --data without a name writes many.json, which animate reads next.
  ASSERT_EQ(RunCli({"sheet", "many.gif", "--data"}, Scratch.Path()).Code, 0);
  const TCliRun R = RunCli({"animate", "many.json", "-o", "back.gif"}, Scratch.Path());
  ASSERT_EQ(R.Code, 0) << R.Err;
  EXPECT_NE(R.Err.find("warning: back.gif: 5 of 6 frames have more than 256 colours"), std::string::npos) << R.Err;
  EXPECT_NE(R.Err.find("colour reduction"), std::string::npos) << R.Err;
  // Only the delays and the frame count are compared in full, since the reduced frames are no
  // longer exact.
  const TShownAnimation Original = Shown(Scratch.File("many.gif")), Reduced = Shown(Scratch.File("back.gif"));
  EXPECT_EQ(Reduced.Delays, Original.Delays);
  EXPECT_EQ(Reduced.Canvases.size(), Original.Canvases.size());
  EXPECT_TRUE(Reduced.Canvases.front() == Original.Canvases.front()) << "the frame that fits stays exact";
}

// TexturePacker's rotated frames lie on the sheet turned a quarter clockwise; they come back upright.
TEST(AnimateRotated, FramesComeBackUpright) {
  // ImageMagick turns the strip; without it the test is skipped.
  if (!ImageMagickAvailable()) GTEST_SKIP() << "ImageMagick turns the sheet";
  TScratchFolder Scratch;
  fs::copy_file(FixturePath("walk.gif"), Scratch.File("walk.gif"));
  ASSERT_EQ(RunCli({"sheet", "walk.gif", "--rows", "1", "-o", "strip.png"}, Scratch.Path()).Code, 0);
  // The PNG32: prefix makes ImageMagick write 32-bit RGBA, so the turned strip keeps its alpha.
  ASSERT_EQ(RunProgram({"convert", Scratch.File("strip.png"), "-rotate", "90", "PNG32:" + Scratch.File("turned.png")}), 0);
  // walk.gif: 7 frames of 48 x 32, shown 80 ms each; on the turned strip frame I covers 32 x 48
  // pixels from (0, 48 I).
  std::string Data = "{\"frames\": {";
  // Each entry gives the upright 48 x 32 size with rotated set to true, while the turned area on
  // the sheet is 32 x 48.
  for (int I = 0; I < 7; ++I)
    Data += std::string(I ? ", " : "") + "\"walk" + std::to_string(I) + ".png\": {\"frame\": {\"x\": 0, \"y\": " +
            std::to_string(48 * I) + ", \"w\": 48, \"h\": 32}, \"rotated\": true, \"trimmed\": false, " +
            "\"spriteSourceSize\": {\"x\": 0, \"y\": 0, \"w\": 48, \"h\": 32}, \"sourceSize\": {\"w\": 48, " +
            "\"h\": 32}, \"duration\": 80}";
  // meta names the turned image, which animate finds beside turned.json.
  Data += "}, \"meta\": {\"app\": \"https://www.codeandweb.com/texturepacker\", \"image\": \"turned.png\"}}";
  WriteBytes(Scratch.File("turned.json"), std::vector<uint8_t>(Data.begin(), Data.end()));
  const TCliRun R = RunCli({"animate", "turned.json", "-o", "upright.png"}, Scratch.Path());
  ASSERT_EQ(R.Code, 0) << R.Err;
  // Frames turned back upright must equal the original GIF's frames and its 80 ms delays.
  ExpectSameAnimation(Scratch.File("walk.gif"), Scratch.File("upright.png"));
}

// Aseprite's frame tags: each an animation in its direction (ping-pong plays the ends once), its
// "repeat" the plays; durations from the frames, as Aseprite writes them.
TEST(AnimateFrameTags, PlayInTheirDirectionAndRepeat) {
  TScratchFolder Scratch;
  fs::copy_file(FixturePath("walk.gif"), Scratch.File("walk.gif"));
  ASSERT_EQ(RunCli({"sheet", "walk.gif", "--rows", "1", "-o", "strip.png"}, Scratch.Path()).Code, 0);
  std::string Data = "{\"frames\": [";
  for (int I = 0; I < 4; ++I)
    Data += std::string(I ? ", " : "") + "{\"filename\": \"walk " + std::to_string(I) + ".aseprite\", \"frame\": " +
            "{\"x\": " + std::to_string(48 * I) + ", \"y\": 0, \"w\": 48, \"h\": 32}, \"duration\": " +
            std::to_string(10 * (I + 1)) + "}";
  // Tag pp covers frames 0 to 3 in ping-pong, with repeat given as the string "2". Tag back covers
  // frames 1 to 2 in reverse, with no repeat.
  Data += "], \"meta\": {\"app\": \"https://www.aseprite.org/\", \"image\": \"strip.png\", \"frameTags\": ["
          "{\"name\": \"pp\", \"from\": 0, \"to\": 3, \"direction\": \"pingpong\", \"repeat\": \"2\"}, "
          "{\"name\": \"back\", \"from\": 1, \"to\": 2, \"direction\": \"reverse\"}]}}";
  WriteBytes(Scratch.File("tags.json"), std::vector<uint8_t>(Data.begin(), Data.end()));
  // One file is written per tag, with -<tag> added to the output name: tags-pp.png and
  // tags-back.png.
  const TCliRun R = RunCli({"animate", "tags.json", "-o", "tags.png"}, Scratch.Path());
  ASSERT_EQ(R.Code, 0) << R.Err;
  const TShownAnimation Walk = Shown(Scratch.File("walk.gif"));
  const TShownAnimation PingPong = Shown(Scratch.File("tags-pp.png")), Back = Shown(Scratch.File("tags-back.png"));
  // Ping-pong over 0..3 plays 0 1 2 3 2 1, showing each end once, so looping never doubles frame 0
  // or frame 3.
  const std::vector<size_t> PingPongFrames = {0, 1, 2, 3, 2, 1}, BackFrames = {2, 1};
  EXPECT_EQ(PingPong.Plays, 2);
  EXPECT_EQ(Back.Plays, 0) << "a tag without a repeat count loops endlessly";
  EXPECT_EQ(PingPong.Delays, (std::vector<int32_t>{10, 20, 30, 40, 30, 20}));
  // Reverse over 1..2 plays frame 2 and then frame 1, lasting 30 and 20 ms.
  EXPECT_EQ(Back.Delays, (std::vector<int32_t>{30, 20}));
  ASSERT_EQ(PingPong.Canvases.size(), PingPongFrames.size());
  ASSERT_EQ(Back.Canvases.size(), BackFrames.size());
  for (size_t I = 0; I < PingPongFrames.size(); ++I)
    EXPECT_TRUE(PingPong.Canvases[I] == Walk.Canvases[PingPongFrames[I]]) << "ping-pong frame " << I;
  for (size_t I = 0; I < BackFrames.size(); ++I)
    EXPECT_TRUE(Back.Canvases[I] == Walk.Canvases[BackFrames[I]]) << "reverse frame " << I;
}

// Each test starts with walk.gif and previous.gif copied into its scratch folder.
class AnimateAtlas : public TCliFolderTest {
protected:
  AnimateAtlas() : TCliFolderTest({"walk.gif", "previous.gif"}) {}
};

TEST_F(AnimateAtlas, WritesEachAnimationNamedAfterTheOutputOrOneByName) {
  // walk.gif is named after its file, walk, while run=previous.gif names the second animation run.
  const TCliRun Made = Run({"atlas", "walk.gif", "run=previous.gif", "-o", "hero.png", "--data"});
  ASSERT_EQ(Made.Code, 0) << Made.Err;
  // Every animation in the atlas is written, each as hero-<name>.webp.
  const TCliRun All = Run({"animate", "hero.json", "-o", "hero.webp"});
  ASSERT_EQ(All.Code, 0) << All.Err;
  ExpectSameAnimation(Scratch.File("walk.gif"), Scratch.File("hero-walk.webp"));
  ExpectSameAnimation(Scratch.File("previous.gif"), Scratch.File("hero-run.webp"));

  // --animation picks a single animation, written under the output name itself with no suffix.
  const TCliRun One = Run({"animate", "hero.json", "--animation", "run", "-o", "run.gif"});
  ASSERT_EQ(One.Code, 0) << One.Err;
  ExpectSameAnimation(Scratch.File("previous.gif"), Scratch.File("run.gif"));
  EXPECT_FALSE(fs::exists(Scratch.File("run-walk.gif")));

  // Written files are kept unless --force.
  const TCliRun Again = Run({"animate", "hero.json", "-o", "hero.webp"});
  // An output that already exists is refused with exit code 1 and a message that mentions --force.
  EXPECT_EQ(Again.Code, 1);
  EXPECT_NE(Again.Err.find("--force"), std::string::npos) << Again.Err;
  EXPECT_EQ(Run({"animate", "hero.json", "-o", "hero.webp", "--force"}).Code, 0);
}

// A grid sheet capped at 128 pixels spreads both animations over several sheet images in Phaser's
// format.
TEST_F(AnimateAtlas, GridAtlasOverSeveralSheetsComesBackToo) {
  const TCliRun Made = Run({"atlas", "walk.gif", "previous.gif", "--sheet-type", "grid", "--max-size", "128", "-o",
                            "grid.png", "--data-format", "phaser"});
  ASSERT_EQ(Made.Code, 0) << Made.Err;
  const TCliRun Back = Run({"animate", "grid.json", "-o", "back.png"});
  ASSERT_EQ(Back.Code, 0) << Back.Err;
  ExpectSameAnimation(Scratch.File("walk.gif"), Scratch.File("back-walk.png"));
  // The animation names come from the input files: walk and previous.
  ExpectSameAnimation(Scratch.File("previous.gif"), Scratch.File("back-previous.png"));
}

// One refused run: the data text, extra options, the expected exit code and a piece of the
// message.
struct TBadData {
  const char* Name;
  std::string Data; // written as data.json beside sheet.png (a real sheet) and broken.png (not a PNG)
  std::vector<std::string> Options;
  int Code;
  const char* Says; // a part of the message
  const char* DataName = "data.json";
};

class AnimateRefuses : public TCliFolderTest, public testing::WithParamInterface<TBadData> {
protected:
  AnimateRefuses() : TCliFolderTest({"walk.gif"}) {}
};

// Each run starts from a real sheet and a broken PNG in the folder, so the data can point at
// either one.
TEST_P(AnimateRefuses, BadDataWithAClearMessageAndWritesNothing) {
  const TBadData& Case = GetParam();
  ASSERT_EQ(Run({"sheet", "walk.gif", "-o", "sheet.png"}).Code, 0);
  // A PNG signature followed by the start of an IHDR chunk, cut off before its data.
  WriteBytes(Scratch.File("broken.png"), {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H'});
  WriteBytes(Scratch.File(Case.DataName), std::vector<uint8_t>(Case.Data.begin(), Case.Data.end()));
  std::vector<std::string> Arguments = {"animate", Case.DataName};
  Arguments.insert(Arguments.end(), Case.Options.begin(), Case.Options.end());
  // -o out.gif is appended unless the case's options begin with their own -o.
  if (Case.Options.empty() || Case.Options.front() != "-o") Arguments.insert(Arguments.end(), {"-o", "out.gif"});
  const TCliRun R = Run(Arguments);
  EXPECT_EQ(R.Code, Case.Code) << R.Err;
  EXPECT_NE(R.Err.find(Case.Says), std::string::npos) << R.Err;
  // A refused run writes nothing to standard output and never creates out.gif.
  EXPECT_EQ(R.Out, "");
  EXPECT_FALSE(fs::exists(Scratch.File("out.gif")));
}

// Builds array-form data holding one frame named a, 100 ms long, on the given image.
std::string OneFrame(const std::string& Frame, const std::string& Image = "sheet.png") {
  return "{\"frames\": [{\"filename\": \"a\", " + Frame + ", \"duration\": 100}], \"meta\": {\"image\": \"" + Image +
         "\"}}";
}

// An 8 x 8 rectangle at the origin, inside sheet.png.
const std::string GoodFrame = "\"frame\": {\"x\": 0, \"y\": 0, \"w\": 8, \"h\": 8}";

// The offset case reaches x 5 + 8 = 13, past the 8-pixel full width. The absurd frame asks for
// 10^12 pixels and is refused with a pointer to --max-pixels. The stylesheet case writes its data
// as walk.css. A .bmp output is a usage error with exit code 2; every other case exits with 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnimateRefuses,
    testing::Values(
        TBadData{"MissingImage", OneFrame(GoodFrame, "gone.png"), {}, 1, "gone.png"},
        TBadData{"CorruptImage", OneFrame(GoodFrame, "broken.png"), {}, 1, "broken.png"},
        TBadData{"ImageOutsideTheFolder", OneFrame(GoodFrame, "../sheet.png"), {}, 1, "outside its own folder"},
        TBadData{"AbsoluteImage", OneFrame(GoodFrame, "/etc/passwd"), {}, 1, "outside its own folder"},
        TBadData{"RectangleOutsideTheImage", OneFrame("\"frame\": {\"x\": 4000, \"y\": 0, \"w\": 8, \"h\": 8}"), {}, 1,
                 "lies outside \"sheet.png\""},
        TBadData{"OffsetPastTheFullFrame",
                 OneFrame(GoodFrame + ", \"spriteSourceSize\": {\"x\": 5, \"y\": 0, \"w\": 8, \"h\": 8}, "
                                      "\"sourceSize\": {\"w\": 8, \"h\": 8}"),
                 {}, 1, "reach past its full size"},
        TBadData{"AbsurdFullFrame", OneFrame(GoodFrame + ", \"sourceSize\": {\"w\": 1000000, \"h\": 1000000}"), {}, 1,
                 "--max-pixels"},
        TBadData{"MalformedJson", "{\"frames\": [", {}, 1, "not valid JSON"},
        TBadData{"NotSheetData", "{\"hello\": 1}", {}, 1, "not sheet data"},
        TBadData{"TextForANumber", OneFrame("\"frame\": {\"x\": \"left\", \"y\": 0, \"w\": 8, \"h\": 8}"), {}, 1,
                 "not a whole number"},
        TBadData{"NegativeSize", OneFrame("\"frame\": {\"x\": 0, \"y\": 0, \"w\": -8, \"h\": 8}"), {}, 1, "outside"},
        TBadData{"AnimationOfAnUnknownFrame",
                 "{\"frames\": {\"a\": {" + GoodFrame + "}}, \"animations\": {\"walk\": [\"a\", \"zz\"]}, "
                 "\"meta\": {\"image\": \"sheet.png\"}}",
                 {}, 1, "\"zz\""},
        TBadData{"UnknownAnimation", OneFrame(GoodFrame), {"--animation", "run"}, 1, "no animation \"run\""},
        TBadData{"OutputOverTheSheet", OneFrame(GoodFrame), {"-o", "sheet.png", "--force"}, 1,
                 "is the sheet image \"sheet.png\""},
        TBadData{"Stylesheet", ".walk { animation: walk 1s; }", {}, 1, "stylesheet", "walk.css"},
        TBadData{"OutputOfAnotherFormat", OneFrame(GoodFrame), {"-o", "out.bmp"}, 2, ".gif, .png (APNG) or .webp"}),
    [](const testing::TestParamInfo<TBadData>& Info) { return std::string(Info.param.Name); });

} // namespace
