#include "png/PngChunkCompressors.h"

#include <zlib.h>

#include <string>

#ifdef TESSARY_HAVE_ISAL
#include <isa-l/igzip_lib.h>
#endif

#include "png/PngZLib.h"

namespace ImagingNetworkGraphics {

namespace {

// zlib level and strategy per choice, measured on the sheets of bench/whole_process.sh against
// ImageMagick's bytes: adaptively filtered RGBA needs level 6 (level 5: 1.03 times its bytes);
// palette sheets need level 7 (level 6 in chunks: 1.002 times on the large sheet, level 5: 1.44
// times), for 14 % more time than level 6. The default strategy beats Z_FILTERED by 0.5 to 1.5 %
// on all three. Level 9 costs about three times level 6's time for 7 to 16 % fewer bytes.
struct TZLibSetting {
  int Level;
  int Strategy;
};

TZLibSetting ZLibSettingFor(TPngCompression Compression, bool IndexedRows) {
  switch (Compression) {
  case TPngCompression::Fast: return {1, Z_DEFAULT_STRATEGY};
  case TPngCompression::Best: return {9, Z_DEFAULT_STRATEGY};
  default: return {IndexedRows ? 7 : 6, Z_DEFAULT_STRATEGY};
  }
}

class TZLibChunkCompressor : public TChunkCompressor {
public:
  explicit TZLibChunkCompressor(TZLibSetting Setting) {
    // zlib itself would also take its RLE and fixed strategies; the PNG options offer only these.
    int Code = Z_STREAM_ERROR;
    // A negative window size asks for raw deflate: the zlib wrapper is written once around all chunks.
    if (Setting.Strategy >= Z_DEFAULT_STRATEGY && Setting.Strategy <= Z_HUFFMAN_ONLY)
      Code = deflateInit2(&FStream, Setting.Level, Z_DEFLATED, -15, 8, Setting.Strategy);
    if (Code != Z_OK) throw EZCompressionError(std::string("zlib: ") + zError(Code));
  }
  ~TZLibChunkCompressor() override { deflateEnd(&FStream); }

  void Compress(const uint8_t* Dictionary, size_t DictionaryLength, const uint8_t* Data, size_t Length, bool Last,
                std::vector<uint8_t>& Output) override {
    Check(deflateReset(&FStream));
    if (DictionaryLength > 0) Check(deflateSetDictionary(&FStream, Dictionary, uInt(DictionaryLength)));
    const size_t Start = Output.size();
    // Sheets compress tenfold or more: start with room for an eighth and grow when short,
    // rather than clearing room for the worst case.
    Output.resize(Start + Length / 8 + 4096);
    FStream.next_in = const_cast<Bytef*>(Data);
    FStream.avail_in = uInt(Length);
    size_t Used = Start;
    for (;;) {
      FStream.next_out = Output.data() + Used;
      FStream.avail_out = uInt(Output.size() - Used);
      const int Code = deflate(&FStream, Last ? Z_FINISH : Z_SYNC_FLUSH);
      Used = Output.size() - FStream.avail_out;
      if (Code == Z_STREAM_END || (!Last && FStream.avail_out > 0 && FStream.avail_in == 0)) break;
      if (Code != Z_OK && Code != Z_BUF_ERROR) Check(Code);
      Output.resize(Output.size() * 2);
    }
    Output.resize(Used);
  }

private:
  static void Check(int Code) {
    if (Code != Z_OK) throw EZCompressionError(std::string("zlib: ") + zError(Code));
  }
  z_stream FStream{};
};

#ifdef TESSARY_HAVE_ISAL
// ISA-L's level 1: many times faster than zlib's fastest level, for a few per cent more bytes.
class TIsalChunkCompressor : public TChunkCompressor {
public:
  TIsalChunkCompressor() : FLevelBuffer(ISAL_DEF_LVL1_DEFAULT) {}

  void Compress(const uint8_t* Dictionary, size_t DictionaryLength, const uint8_t* Data, size_t Length, bool Last,
                std::vector<uint8_t>& Output) override {
    isal_deflate_init(&FStream);
    FStream.level = 1;
    FStream.level_buf = FLevelBuffer.data();
    FStream.level_buf_size = uint32_t(FLevelBuffer.size());
    FStream.gzip_flag = IGZIP_DEFLATE;
    FStream.end_of_stream = Last ? 1 : 0;
    FStream.flush = Last ? NO_FLUSH : SYNC_FLUSH;
    if (DictionaryLength > 0 &&
        isal_deflate_set_dict(&FStream, const_cast<uint8_t*>(Dictionary), uint32_t(DictionaryLength)) != COMP_OK)
      throw EZCompressionError("ISA-L could not take the preceding data as its dictionary.");
    FStream.next_in = const_cast<uint8_t*>(Data);
    FStream.avail_in = uint32_t(Length);
    const size_t Start = Output.size();
    Output.resize(Start + Length / 8 + 4096);
    size_t Used = Start;
    for (;;) {
      FStream.next_out = Output.data() + Used;
      FStream.avail_out = uint32_t(Output.size() - Used);
      if (isal_deflate(&FStream) != COMP_OK) throw EZCompressionError("ISA-L failed while compressing.");
      Used = Output.size() - FStream.avail_out;
      // A sync flush is complete once all input is taken and output room is left over.
      const bool Done = Last ? FStream.internal_state.state == ZSTATE_END
                             : FStream.avail_in == 0 && FStream.avail_out > 0;
      if (Done) break;
      if (FStream.avail_out == 0) Output.resize(Output.size() * 2);
    }
    Output.resize(Used);
  }

private:
  isal_zstream FStream{};
  std::vector<uint8_t> FLevelBuffer;
};
#endif

} // namespace

std::unique_ptr<TChunkCompressor> CreateChunkCompressor(TPngCompression Compression, bool IndexedRows) {
#ifdef TESSARY_HAVE_ISAL
  if (Compression == TPngCompression::Fast) return std::make_unique<TIsalChunkCompressor>();
#endif
  return std::make_unique<TZLibChunkCompressor>(ZLibSettingFor(Compression, IndexedRows));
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
