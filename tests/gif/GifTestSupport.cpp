/*
 * Helpers that load GIF bytes through the registered handler, read raw frames straight from the
 * frame stream, and build GIF files byte by byte. ReadGifBytes calls NextRawFrame until it returns
 * false, then rebuilds the FrameDelay and AnimationLoops items a handler load would give.
 * TGifBuilder appends blocks to one byte vector in call order, so the constructor's header comes
 * first and Trailer last. Image falls back on LzwLiterals, which, like PackCodes, feeds codes
 * through TCodePacker into length-prefixed sub-blocks.
 */
#include "GifTestSupport.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "ImagingFileFormats.h"
#include "ImagingIO.h"
#include "GifBlockWalker.h"

std::string GifFixturePath(const std::string& Name) {
  return std::string(TESSARY_SOURCE_DIR) + "/tests/fixtures/gif/" + Name;
}

TGIFFileFormat& GifHandler() {
  auto* Handler = dynamic_cast<TGIFFileFormat*>(FindFormatByExtension(".gif"));
  if (Handler == nullptr) throw std::runtime_error("no GIF handler registered");
  return *Handler;
}

TMetadata& GifMetadata() { return *GifHandler().Metadata(); }

bool LoadGifBytes(const TBytes& Bytes, TFrames& Frames, bool Animated) {
  return LoadBytesWith(GifHandler(), Bytes, Frames, Animated);
}

void ReadGifBytes(const TBytes& Bytes, TReaderResult& Result) {
  UseMemoryIO();
  // MakeMemoryHandle takes a non-const pointer, hence the const_cast.
  TMemoryBlockHandle Block = MakeMemoryHandle(const_cast<uint8_t*>(Bytes.data()), int32_t(Bytes.size()));
  TGifFrameStream Stream(CurrentIO(), &Block, TGifRules::Library);
  TImageData Frame{};
  TFrameInfo Info;
  while (Stream.NextRawFrame(Frame, Info)) {
    Result.Frames.Images.push_back(Frame);
    Result.Infos.push_back(Info);
    // Each call gets an empty image; the one just pushed stays in Result as its own copy.
    Frame = TImageData{};
  }
  Result.CompositionWidth = Stream.Width();
  Result.CompositionHeight = Stream.Height();
  // The items a load through the handler gives.
  GifMetadata().ClearMetaItems();
  // The bound is inclusive so that a delay noted for a dropped frame after the last kept one still
  // gets its item; a negative delay means none was noted.
  for (int32_t I = 0; I <= Stream.FrameCount(); ++I)
    if (Stream.FrameDelay(I) >= 0) GifMetadata().SetMetaItem("FrameDelay", Stream.FrameDelay(I), I);
  uint16_t Repeats = 0;
  // Without a stored looping count no AnimationLoops item is set at all.
  if (Stream.StoredRepeats(Repeats)) GifMetadata().SetMetaItem("AnimationLoops", LibraryLoopPlays(Repeats), 0);
}

namespace {

// Packs codes of any width least significant bit first; FBits holds the pending bits and FCount
// their number, which stays below 8 between calls.
class TCodePacker {
public:
  void Put(uint32_t Code, int32_t Width) {
    FBits |= uint64_t(Code) << FCount;
    FCount += Width;
    while (FCount >= 8) {
      FPayload.push_back(uint8_t(FBits));
      FBits >>= 8;
      FCount -= 8;
    }
  }
  // The last partial byte is written with zero high bits; the payload is then cut into sub-blocks
  // of at most 255 bytes, so 300 bytes become blocks of 255 and 45, followed by the 0 terminator.
  TBytes Finish(int32_t MinCodeSize) {
    if (FCount > 0) FPayload.push_back(uint8_t(FBits));
    TBytes Data{uint8_t(MinCodeSize)};
    for (size_t I = 0; I < FPayload.size(); I += 255) {
      const size_t N = std::min<size_t>(255, FPayload.size() - I);
      Data.push_back(uint8_t(N));
      Data.insert(Data.end(), FPayload.begin() + I, FPayload.begin() + I + N);
    }
    Data.push_back(0);
    return Data;
  }

private:
  TBytes FPayload;
  uint64_t FBits = 0;
  int32_t FCount = 0;
};

} // namespace

TBytes LzwLiterals(const TBytes& Pixels, int32_t MinCodeSize) {
  const uint32_t Clear = 1u << MinCodeSize;
  const int32_t Width = MinCodeSize + 1;
  // After a clear, literal k adds table entry k - 2 above the first free code; stopping at
  // 2^m - 2 literals keeps the next free code below 2^(m+1), so the width never grows.
  const size_t LiteralsPerClear = (size_t(1) << MinCodeSize) - 2;
  TCodePacker Packer;
  for (size_t I = 0; I < Pixels.size(); ++I) {
    if (I % LiteralsPerClear == 0) Packer.Put(Clear, Width);
    Packer.Put(Pixels[I], Width);
  }
  // The end code follows at the same width; with no pixels it is the only code.
  Packer.Put(Clear + 1, Width);
  return Packer.Finish(MinCodeSize);
}

TBytes PackCodes(int32_t MinCodeSize, std::initializer_list<std::pair<uint32_t, int32_t>> Codes) {
  return PackCodes(MinCodeSize, std::vector<std::pair<uint32_t, int32_t>>(Codes));
}

TBytes PackCodes(int32_t MinCodeSize, const std::vector<std::pair<uint32_t, int32_t>>& Codes) {
  TCodePacker Packer;
  for (const auto& [Code, Width] : Codes) Packer.Put(Code, Width);
  return Packer.Finish(MinCodeSize);
}

namespace {
void Put16(TBytes& Bytes, uint32_t Value) {
  Bytes.push_back(uint8_t(Value));
  Bytes.push_back(uint8_t(Value >> 8));
}
// Smallest N with 2 << N >= Colors, the size field for a table of 2^(N+1) entries: 2 gives 0, 8
// gives 2, 256 gives 7.
int32_t TableBits(int32_t Colors) {
  int32_t N = 0;
  while ((2 << N) < Colors) ++N;
  return N;
}
} // namespace

TGifBuilder::TGifBuilder(int32_t ScreenWidth, int32_t ScreenHeight, int32_t GlobalColors,
                         uint8_t BackgroundIndex) {
  FBytes = {'G', 'I', 'F', '8', '9', 'a'};
  Put16(FBytes, uint32_t(ScreenWidth));
  Put16(FBytes, uint32_t(ScreenHeight));
  // Colour resolution bits stay 0; with no global table the whole byte is 0.
  FBytes.push_back(uint8_t(GlobalColors > 0 ? 0x80 | TableBits(GlobalColors) : 0));
  FBytes.push_back(BackgroundIndex);
  // Pixel aspect ratio byte, left at 0.
  FBytes.push_back(0);
  for (int32_t I = 0; I < GlobalColors; ++I) {
    FBytes.push_back(uint8_t(I));
    FBytes.push_back(uint8_t(2 * I));
    FBytes.push_back(uint8_t(3 * I));
  }
}

TGifBuilder& TGifBuilder::GraphicControl(uint8_t Disposal, bool Transparent, uint16_t Delay,
                                         uint8_t TransparentIndex) {
  // Block size 4, disposal in bits 2 to 4, transparency flag in bit 0; delay, index and the 0
  // terminator follow.
  Raw({0x21, 0xF9, 4, uint8_t((Disposal << 2) | (Transparent ? 1 : 0))});
  Put16(FBytes, Delay);
  return Raw({TransparentIndex, 0});
}

TGifBuilder& TGifBuilder::Looping(uint16_t LoopCount, const char* Id) {
  // Exactly 11 bytes of Id are copied, then a 3-byte sub-block of 1 and the count.
  Raw({0x21, 0xFF, 11});
  FBytes.insert(FBytes.end(), Id, Id + 11);
  Raw({3, 1});
  Put16(FBytes, LoopCount);
  return Raw({0});
}

TGifBuilder& TGifBuilder::Comment(const std::string& Text) {
  // The whole text goes into one sub-block whose size byte is its length.
  Raw({0x21, 0xFE, uint8_t(Text.size())});
  FBytes.insert(FBytes.end(), Text.begin(), Text.end());
  return Raw({0});
}

TGifBuilder& TGifBuilder::Image(int32_t Left, int32_t Top, int32_t Width, int32_t Height,
                                int32_t LocalColors, TBytes Data, bool Interlaced) {
  FBytes.push_back(0x2C);
  Put16(FBytes, uint32_t(Left));
  Put16(FBytes, uint32_t(Top));
  Put16(FBytes, uint32_t(Width));
  Put16(FBytes, uint32_t(Height));
  // 0x80 marks a local table with its size bits, 0x40 interlacing.
  FBytes.push_back(uint8_t((LocalColors > 0 ? 0x80 | TableBits(LocalColors) : 0) | (Interlaced ? 0x40 : 0)));
  for (int32_t I = 0; I < LocalColors; ++I) Raw({uint8_t(255 - I), uint8_t(I), 7});
  // The default pixel count follows the stored size, so a 0 x 0 image gets only the end code.
  if (Data.empty()) Data = LzwLiterals(TBytes(size_t(Width) * size_t(Height), 0), 2);
  return Raw(Data);
}

TGifBuilder& TGifBuilder::Raw(const TBytes& Bytes) {
  FBytes.insert(FBytes.end(), Bytes.begin(), Bytes.end());
  return *this;
}

TGifBuilder& TGifBuilder::Trailer() { return Raw({0x3B}); }
