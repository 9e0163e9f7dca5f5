#include "PngChunkCompressors.h"

#include <zlib.h>

#include <array>
#include <memory>
#include <string>
#include <utility>

#ifdef TESSARY_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include "DeflateStreamEnd.h"
#include "PngZLib.h"

namespace ImagingNetworkGraphics {

namespace {

// zlib level and strategy per choice (fast and default are libdeflate's where the library is
// built with it), measured on the sheets of bench/whole_process.sh against ImageMagick's bytes:
// adaptively filtered RGBA needs level 6 (level 5: 1.03 times its bytes);
// palette sheets need level 7 (level 6 in chunks: 1.002 times on the large sheet, level 5: 1.44
// times), for 14 % more time than level 6. The default strategy beats Z_FILTERED by 0.5 to 1.5 %
// on all three. Level 9 costs about three times level 6's time for 7 to 16 % fewer bytes.
struct TZLibSetting {
  int Level;
  int Strategy;
  int MemoryLevel = 8; // zlib's default: a hash of 32 K entries, blocks of 16 K symbols
  bool operator==(const TZLibSetting&) const = default;
};

// zlib's hash table is cleared for every stream, and a short-lived run pays for each page it
// touches: a small image gets a table of about one entry per 16 bytes. On a 192 x 192 palette
// sheet that takes a third less time than the default table, for the same bytes.
int MemoryLevelFor(size_t StreamLength) {
  int Level = 1;
  while (Level < 8 && (size_t(1) << (Level + 7 + 4)) < StreamLength) ++Level;
  return Level < 4 ? 4 : Level;
}

TZLibSetting ZLibSettingFor(TPngCompression Compression, bool IndexedRows) {
  switch (Compression) {
  case TPngCompression::Fast: return {1, Z_DEFAULT_STRATEGY};
  case TPngCompression::Best: return {9, Z_DEFAULT_STRATEGY};
  default: return {IndexedRows ? 7 : 6, Z_DEFAULT_STRATEGY};
  }
}

struct TZLibStreamEnd {
  void operator()(z_stream* Stream) const {
    deflateEnd(Stream);
    delete Stream;
  }
};

// A zlib stream and the setting it was made for. (zlib's state points back at its z_stream, so
// the stream stays where it was made.)
struct TZLibState {
  std::unique_ptr<z_stream, TZLibStreamEnd> Stream;
  TZLibSetting Setting{};
};

// Setting a zlib stream up allocates and clears a few hundred kilobytes: for the thousands of
// small images of a batch that cost more than compressing them, so each thread keeps the stream
// it used last.
thread_local TZLibState KeptZLibState;

class TZLibChunkCompressor : public TChunkCompressor {
public:
  explicit TZLibChunkCompressor(TZLibSetting Setting) {
    TZLibState& Kept = KeptZLibState;
    if (Kept.Stream && Kept.Setting == Setting) {
      F = std::move(Kept);
      return;
    }
    // zlib itself would also take its RLE and fixed strategies; the PNG options offer only these.
    int Code = Z_STREAM_ERROR;
    auto Stream = std::make_unique<z_stream>();
    // A negative window size asks for raw deflate: the zlib wrapper is written once around all chunks.
    if (Setting.Strategy >= Z_DEFAULT_STRATEGY && Setting.Strategy <= Z_HUFFMAN_ONLY)
      Code = deflateInit2(Stream.get(), Setting.Level, Z_DEFLATED, -15, Setting.MemoryLevel, Setting.Strategy);
    if (Code != Z_OK) throw EZCompressionError(std::string("zlib: ") + zError(Code));
    F.Stream.reset(Stream.release());
    F.Setting = Setting;
  }
  ~TZLibChunkCompressor() override { KeptZLibState = std::move(F); }

  void Compress(const uint8_t* Dictionary, size_t DictionaryLength, const uint8_t* Data, size_t Length, bool Last,
                TChunkRows, std::vector<uint8_t>& Output) override {
    z_stream& Stream = *F.Stream;
    Check(deflateReset(&Stream));
    if (DictionaryLength > 0) Check(deflateSetDictionary(&Stream, Dictionary, uInt(DictionaryLength)));
    const size_t Start = Output.size();
    // Sheets compress tenfold or more: start with room for an eighth and grow when short,
    // rather than clearing room for the worst case.
    Output.resize(Start + Length / 8 + 4096);
    Stream.next_in = const_cast<Bytef*>(Data);
    Stream.avail_in = uInt(Length);
    size_t Used = Start;
    for (;;) {
      Stream.next_out = Output.data() + Used;
      Stream.avail_out = uInt(Output.size() - Used);
      const int Code = deflate(&Stream, Last ? Z_FINISH : Z_SYNC_FLUSH);
      Used = Output.size() - Stream.avail_out;
      if (Code == Z_STREAM_END || (!Last && Stream.avail_out > 0 && Stream.avail_in == 0)) break;
      if (Code != Z_OK && Code != Z_BUF_ERROR) Check(Code);
      Output.resize(Output.size() * 2);
    }
    Output.resize(Used);
  }

private:
  static void Check(int Code) {
    if (Code != Z_OK) throw EZCompressionError(std::string("zlib: ") + zError(Code));
  }
  TZLibState F;
};

#ifdef TESSARY_HAVE_LIBDEFLATE
struct TLibdeflateFree {
  void operator()(libdeflate_compressor* Compressor) const { libdeflate_free_compressor(Compressor); }
};

// What a libdeflate engine keeps between chunks: its match-finder tables (about a megabyte) and
// room for its output.
struct TLibdeflateState {
  std::unique_ptr<libdeflate_compressor, TLibdeflateFree> Compressor;
  int32_t Level = 0;
  std::unique_ptr<uint8_t[]> Room;
  size_t RoomSize = 0;
};

// Making the tables for every small image of a batch (the frames command writes thousands) cost
// more than compressing the images: each thread keeps the engines it used last, one per level.
constexpr int32_t LibdeflateLevels = 13;
thread_local std::array<TLibdeflateState, LibdeflateLevels> KeptLibdeflateStates;

// A libdeflate engine at Level, taken from what the thread kept when there is one.
TLibdeflateState TakeLibdeflateState(int32_t Level) {
  TLibdeflateState State = std::move(KeptLibdeflateStates[size_t(Level)]);
  if (!State.Compressor) {
    State.Compressor.reset(libdeflate_alloc_compressor(Level));
    State.Level = Level;
  }
  if (!State.Compressor) throw EZCompressionError("libdeflate could not start (out of memory?).");
  return State;
}

// Compresses Data into State's room; the bytes written.
size_t CompressWith(TLibdeflateState& State, const uint8_t* Data, size_t Length) {
  // The worst case is the chunk's size and more, but sheets compress a hundredfold: room is
  // kept uninitialised, so only the pages written are ever touched.
  const size_t Bound = libdeflate_deflate_compress_bound(State.Compressor.get(), Length);
  if (State.RoomSize < Bound) {
    State.Room.reset(new uint8_t[Bound]);
    State.RoomSize = Bound;
  }
  const size_t Written = libdeflate_deflate_compress(State.Compressor.get(), Data, Length, State.Room.get(), Bound);
  if (Written == 0) throw EZCompressionError("libdeflate failed while compressing.");
  return Written;
}

// The levels for one kind of rows: a chunk is compressed at Level, and again at DenseLevel (when
// above 0) if Level shrank it below 1/DenseRatio of its size. Small chunks take the same way: on
// the small photo-like sheet, going to level 8 straight away wrote 2 % more bytes in more time.
//
// Filtered RGBA: flat-coloured sheets gain from a longer match search (level 8 writes 4 % fewer
// bytes than level 6 on the cartoon RGBA sheet of bench/whole_process.sh, where level 6 writes
// more than ImageMagick) and compress fast at any level; photo-like rows do not shrink below a
// quarter, and there level 8 takes twice level 6's time for no fewer bytes.
// Unfiltered RGBA (GIF frames of many colours, bench/whole_process/make_photo_inputs.sh): deflate
// finds long matches everywhere, which makes the higher levels slow: on the photo-like RGBA sheet
// level 4 writes 1.002 times level 6's bytes in 0.55 times its time, level 8 0.96 times them in
// 3.2 times its time; level 2 writes 1.05 times them in 0.4 times its time.
struct TLibdeflatePlan {
  int32_t Level = 0;
  int32_t DenseLevel = 0;
  size_t DenseRatio = 4;
};

// libdeflate compresses a whole buffer into a complete stream and takes no dictionary: each chunk
// starts afresh (chunks are megabytes, so matches lost at their starts cost a fraction of a per
// cent), and a chunk other than the last is made to go on (DeflateStreamEnd.h).
class TLibdeflateChunkCompressor : public TChunkCompressor {
public:
  TLibdeflateChunkCompressor(TLibdeflatePlan Filtered, TLibdeflatePlan Unfiltered)
      : FFiltered(Filtered), FUnfiltered(Unfiltered) {}
  ~TLibdeflateChunkCompressor() override {
    for (TLibdeflateState& State : FStates)
      if (State.Compressor) KeptLibdeflateStates[size_t(State.Level)] = std::move(State);
  }

  void Compress(const uint8_t*, size_t, const uint8_t* Data, size_t Length, bool Last, TChunkRows Rows,
                std::vector<uint8_t>& Output) override {
    const TLibdeflatePlan& Plan = Rows == TChunkRows::Unfiltered ? FUnfiltered : FFiltered;
    int32_t Level = Plan.Level;
    size_t Written = CompressWith(State(Level), Data, Length);
    if (Plan.DenseLevel > 0 && Written < Length / Plan.DenseRatio) {
      Level = Plan.DenseLevel;
      Written = CompressWith(State(Level), Data, Length);
    }
    const size_t Start = Output.size();
    const uint8_t* Compressed = State(Level).Room.get();
    Output.insert(Output.end(), Compressed, Compressed + Written);
    if (!Last) ContinueDeflateStream(Output, Start);
  }

private:
  TLibdeflateState& State(int32_t Level) {
    TLibdeflateState& State = FStates[size_t(Level)];
    if (!State.Compressor) State = TakeLibdeflateState(Level);
    return State;
  }

  TLibdeflatePlan FFiltered;
  TLibdeflatePlan FUnfiltered;
  std::array<TLibdeflateState, LibdeflateLevels> FStates;
};

// Levels measured on the sheets of bench/whole_process.sh and on sprite sheets of pixel art,
// against ImageMagick's bytes. Fast: level 5 writes 1.03 (RGBA) and 1.07 (palette) times them;
// levels 2 to 4 save 10 % of the time but write 1.06 and 1.41 times (ISA-L: 2 and 2.7 times).
// Default: level 8 writes 0.87 to 0.99 times them in about zlib's level 6 time (level 7 is 1.05
// times on pixel art).
int32_t LibdeflateLevel(TPngCompression Compression) { return Compression == TPngCompression::Fast ? 5 : 8; }
#endif

} // namespace

std::unique_ptr<TChunkCompressor> CreateChunkCompressor(TPngCompression Compression, bool IndexedRows,
                                                        size_t StreamLength) {
#ifdef TESSARY_HAVE_LIBDEFLATE
  // Setting up libdeflate's tables takes longer than zlib takes over a small image (0.7 ms of a
  // 10 ms run for a 192 x 192 sheet); zlib's default setting then gives bytes as good, fast or not.
  constexpr size_t SmallStream = 256 * 1024;
  if (Compression != TPngCompression::Best) {
    const bool Fast = Compression == TPngCompression::Fast;
    const TLibdeflatePlan Unfiltered = Fast ? TLibdeflatePlan{2} : TLibdeflatePlan{4, 8, 16};
    if (StreamLength > SmallStream && !Fast && !IndexedRows)
      return std::make_unique<TLibdeflateChunkCompressor>(TLibdeflatePlan{6, 8}, Unfiltered);
    if (StreamLength > SmallStream)
      return std::make_unique<TLibdeflateChunkCompressor>(TLibdeflatePlan{LibdeflateLevel(Compression)}, Unfiltered);
    Compression = TPngCompression::Default;
  }
#endif
  TZLibSetting Setting = ZLibSettingFor(Compression, IndexedRows);
  if (Compression != TPngCompression::Best) Setting.MemoryLevel = MemoryLevelFor(StreamLength);
  return std::make_unique<TZLibChunkCompressor>(Setting);
}

size_t TrialDeflatedSize(const uint8_t* Data, size_t Length) {
#ifdef TESSARY_HAVE_LIBDEFLATE
  thread_local TLibdeflateState Trial = TakeLibdeflateState(1);
  return CompressWith(Trial, Data, Length);
#else
  std::vector<uint8_t> Output;
  TZLibChunkCompressor(TZLibSetting{1, Z_DEFAULT_STRATEGY, MemoryLevelFor(Length)})
      .Compress(nullptr, 0, Data, Length, true, TChunkRows::Filtered, Output);
  return Output.size();
#endif
}

std::unique_ptr<TChunkCompressor> CreateZLibChunkCompressor(int32_t Level, int32_t Strategy) {
  return std::make_unique<TZLibChunkCompressor>(TZLibSetting{Level, Strategy});
}

} // namespace ImagingNetworkGraphics

namespace ImagingNetworkGraphics {

uint8_t ZLibHeaderLevel(TPngCompression Compression) {
  switch (Compression) {
  case TPngCompression::Fast: return 0;
  case TPngCompression::Best: return 3;
  default: return 2;
  }
}

uint8_t ZLibHeaderLevel(int32_t Level, int32_t Strategy) {
  if (Strategy >= Z_HUFFMAN_ONLY || Level < 2) return 0;
  if (Level < 6) return 1;
  return Level == 6 ? 2 : 3;
}

} // namespace ImagingNetworkGraphics
