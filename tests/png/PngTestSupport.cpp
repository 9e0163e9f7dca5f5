/*
 * Provides helpers shared by the PNG tests: fixture paths, the registered PNG handler, a libpng
 * decoder, a converter for loaded images, a chunk lister and a builder for hand-made files.
 * DecodeWithLibpng and CanonicalFromImage both produce a TCanonicalImage of R, G, B, A samples at
 * 8 or 16 bits, so a test compares libpng's result and the core's result as plain pixel vectors.
 * ListChunks reads the chunk framing of any file. TPngBuilder goes the other way: it appends
 * signature, chunks and CRCs so tests can build files byte by byte.
 */
#include "PngTestSupport.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "ImagingFileFormats.h"
#include "ImagingFormatTable.h"
#include "ImagingOperations.h"
#include "ImagingStreams.h"

std::string PngSuitePath(const std::string& Name) {
  return std::string(TESSARY_SOURCE_DIR) + "/tests/fixtures/pngsuite/" + Name;
}

std::string PngFixturePath(const std::string& Name) {
  return std::string(TESSARY_SOURCE_DIR) + "/tests/fixtures/png/" + Name;
}

// dynamic_cast yields null both when nothing is registered for ".png" and when the registered
// handler is not a TPNGFileFormat, and either case throws.
TPNGFileFormat& PngHandler() {
  auto* Handler = dynamic_cast<TPNGFileFormat*>(FindFormatByExtension(".png"));
  if (Handler == nullptr)
    throw std::runtime_error("no PNG handler registered");
  return *Handler;
}

TMetadata& PngMetadata() { return *PngHandler().Metadata(); }

bool LoadPngBytes(const TBytes& Bytes, TFrames& Frames, bool Animated) {
  return LoadBytesWith(PngHandler(), Bytes, Frames, Animated);
}

// A failed save returns an empty vector rather than throwing.
TBytes SavePngBytes(const TDynImageDataArray& Images) {
  TMemoryStream Stream;
  if (!PngHandler().SaveToStream(&Stream, Images))
    return {};
  return TBytes(Stream.Memory(), Stream.Memory() + Stream.Size());
}

std::string DescribeSample(const TSample& S) {
  return "(" + std::to_string(S.R) + "," + std::to_string(S.G) + "," + std::to_string(S.B) + "," +
         std::to_string(S.A) + ")";
}

namespace {

// Data is borrowed from the caller of DecodeWithLibpng, and Position is the index of the next
// unread byte.
struct TMemoryReader {
  const TBytes* Data;
  size_t Position;
};

// png_error does not return, so a read that would run past the data never copies anything; a
// truncated file instead becomes a decode failure with this message.
void ReadFromMemory(png_structp Png, png_bytep Out, png_size_t Count) {
  auto* Reader = static_cast<TMemoryReader*>(png_get_io_ptr(Png));
  if (Reader->Position + Count > Reader->Data->size())
    png_error(Png, "read beyond the end of the data");
  std::memcpy(Out, Reader->Data->data() + Reader->Position, Count);
  Reader->Position += Count;
}

// Everything libpng touches between setjmp and a possible longjmp lives in this record, which
// is allocated before setjmp, so a libpng error leaves nothing half-built on the stack.
struct TLibpngState {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  TMemoryReader Reader{};
  std::vector<png_bytep> Rows;
  TBytes Pixels;
  // Zero-initialised, and RecordError copies at most 255 characters, so the last byte stays zero
  // and the message is always terminated.
  char Message[256] = {};
};

// Keeps libpng's message for the caller, then jumps back to the setjmp in DecodeWithLibpng instead
// of letting libpng abort.
void RecordError(png_structp Png, png_const_charp Message) {
  auto* State = static_cast<TLibpngState*>(png_get_error_ptr(Png));
  std::strncpy(State->Message, Message, sizeof(State->Message) - 1);
  png_longjmp(Png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

} // namespace

bool DecodeWithLibpng(const TBytes& Data, TCanonicalImage& Out, std::string& Error, bool IgnoreCrc) {
  TLibpngState State;
  State.Reader = {&Data, 0};
  State.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &State, RecordError, IgnoreWarning);
  State.Info = png_create_info_struct(State.Png);
  // Ok is volatile because it is set after setjmp and read after a possible longjmp; a
  // non-volatile local would have an indeterminate value there.
  volatile bool Ok = false;
  if (setjmp(png_jmpbuf(State.Png)) == 0) {
    png_set_read_fn(State.Png, &State.Reader, ReadFromMemory);
    // QUIET_USE for both critical and ancillary chunks keeps data whose CRC is wrong, without a
    // warning.
    if (IgnoreCrc)
      png_set_crc_action(State.Png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    png_read_info(State.Png, State.Info);
    // The depth is read before the transforms are set, so the filler below matches the file's own
    // sample size.
    const int Depth = png_get_bit_depth(State.Png, State.Info);
    // Together these transforms give four samples per pixel: palette, low-bit grey and tRNS are
    // expanded to 8 bits with alpha, grey is copied to RGB, and an opaque alpha is added where
    // none exists. For example, 2-bit grey comes out as R, G, B and 0xFF, four bytes per pixel.
    png_set_expand(State.Png);
    png_set_gray_to_rgb(State.Png);
    png_set_filler(State.Png, Depth == 16 ? 0xFFFF : 0xFF, PNG_FILLER_AFTER);
    // With this call, png_read_image deinterlaces the Adam7 passes into whole rows.
    png_set_interlace_handling(State.Png);
    png_read_update_info(State.Png, State.Info);
    Out.Width = int32_t(png_get_image_width(State.Png, State.Info));
    Out.Height = int32_t(png_get_image_height(State.Png, State.Info));
    Out.BitDepth = Depth == 16 ? 16 : 8;
    // After png_read_update_info this is Width * 4 samples * 1 or 2 bytes.
    const size_t RowBytes = png_get_rowbytes(State.Png, State.Info);
    State.Pixels.resize(RowBytes * size_t(Out.Height));
    State.Rows.resize(size_t(Out.Height));
    for (int32_t Y = 0; Y < Out.Height; ++Y)
      State.Rows[size_t(Y)] = State.Pixels.data() + size_t(Y) * RowBytes;
    png_read_image(State.Png, State.Rows.data());
    png_read_end(State.Png, nullptr);
    Ok = true;
  }
  // Runs on both the success path and the error path, so the libpng structures are freed either
  // way.
  png_destroy_read_struct(&State.Png, &State.Info, nullptr);
  if (!Ok) {
    Error = State.Message;
    return false;
  }
  Out.Pixels.resize(size_t(Out.Width) * size_t(Out.Height));
  const int32_t SampleBytes = Out.BitDepth / 8;
  for (size_t I = 0; I < Out.Pixels.size(); ++I) {
    const uint8_t* P = State.Pixels.data() + I * 4 * SampleBytes;
    auto Sample = [&](int K) {
      // libpng hands 16-bit samples high byte first, which is the PNG byte order.
      return SampleBytes == 2 ? uint16_t((P[2 * K] << 8) | P[2 * K + 1]) : uint16_t(P[K]);
    };
    Out.Pixels[I] = {Sample(0), Sample(1), Sample(2), Sample(3)};
  }
  return true;
}

// Converts a loaded image, whatever its format, to the same sample layout DecodeWithLibpng
// produces. 8-bit formats keep their values, and any 16-bit format sets BitDepth to 16. A format
// with no case here throws.
TCanonicalImage CanonicalFromImage(const TImageData& Image) {
  TCanonicalImage Out;
  Out.Width = Image.Width;
  Out.Height = Image.Height;
  Out.Pixels.resize(size_t(Image.Width) * size_t(Image.Height));
  const auto* Bits = static_cast<const uint8_t*>(Image.Bits);
  const PImageFormatInfo Info = GetFormatInfo(Image.Format);
  // For a format with no format info, Bpp is 0 and P stays at the start of Bits.
  const int32_t Bpp = Info ? Info->BytesPerPixel : 0;
  // The core keeps 16-bit samples low byte first, the reverse of the order in the libpng path.
  auto Word = [](const uint8_t* P, int K) { return uint16_t(P[2 * K] | (P[2 * K + 1] << 8)); };
  Out.BitDepth = 8;
  for (int32_t Y = 0; Y < Image.Height; ++Y)
    for (int32_t X = 0; X < Image.Width; ++X) {
      TSample& S = Out.Pixels[size_t(Y) * Image.Width + X];
      const uint8_t* P = Bits + (int64_t(Y) * Image.Width + X) * Bpp;
      switch (Image.Format) {
      case TImageFormat::Binary: {
        // Binary rows are packed 8 pixels per byte, most significant bit first, with a stride of
        // (Width + 7) / 8 bytes. For example, X = 10 reads byte 1, bit 5.
        const uint8_t Byte = Bits[Y * ((Image.Width + 7) / 8) + X / 8];
        const uint16_t V = ((Byte >> (7 - X % 8)) & 1) ? 255 : 0;
        S = {V, V, V, 255};
        break;
      }
      case TImageFormat::Index8: {
        const TColor32Rec& C = Image.Palette[*P];
        S = {C.R, C.G, C.B, C.A};
        break;
      }
      case TImageFormat::Gray8: S = {P[0], P[0], P[0], 255}; break;
      case TImageFormat::A8Gray8: S = {P[0], P[0], P[0], P[1]}; break;
      case TImageFormat::R8G8B8: S = {P[2], P[1], P[0], 255}; break;
      case TImageFormat::A8R8G8B8: S = {P[2], P[1], P[0], P[3]}; break;
      case TImageFormat::Gray16: S = {Word(P, 0), Word(P, 0), Word(P, 0), 65535}; Out.BitDepth = 16; break;
      case TImageFormat::A16Gray16: S = {Word(P, 0), Word(P, 0), Word(P, 0), Word(P, 1)}; Out.BitDepth = 16; break;
      case TImageFormat::R16G16B16: S = {Word(P, 2), Word(P, 1), Word(P, 0), 65535}; Out.BitDepth = 16; break;
      case TImageFormat::B16G16R16: S = {Word(P, 0), Word(P, 1), Word(P, 2), 65535}; Out.BitDepth = 16; break;
      case TImageFormat::A16R16G16B16: S = {Word(P, 2), Word(P, 1), Word(P, 0), Word(P, 3)}; Out.BitDepth = 16; break;
      case TImageFormat::A16B16G16R16: S = {Word(P, 0), Word(P, 1), Word(P, 2), Word(P, 3)}; Out.BitDepth = 16; break;
      default: throw std::runtime_error("no canonical form for " + ImageFormatName(Image.Format));
      }
    }
  return Out;
}

uint32_t BigEndian32(const uint8_t* P) {
  return (uint32_t(P[0]) << 24) | (uint32_t(P[1]) << 16) | (uint32_t(P[2]) << 8) | uint32_t(P[3]);
}

// Skips the 8-byte signature without checking it. Each chunk takes 12 + Length bytes: length,
// type, data and CRC. For example, an IHDR of length 13 advances Pos by 25. The CRC is never
// checked, and a chunk cut short by the end of the file ends the list.
std::vector<TChunk> ListChunks(const TBytes& File) {
  std::vector<TChunk> Chunks;
  size_t Pos = 8;
  while (Pos + 8 <= File.size()) {
    const uint32_t Length = BigEndian32(&File[Pos]);
    TChunk C;
    C.Type.assign(reinterpret_cast<const char*>(&File[Pos + 4]), 4);
    if (Pos + 12 + Length > File.size())
      break;
    C.Data.assign(File.begin() + long(Pos + 8), File.begin() + long(Pos + 8 + Length));
    Chunks.push_back(std::move(C));
    Pos += 12 + Length;
  }
  return Chunks;
}

TBytes BigEndianBytes(uint32_t Value) {
  return {uint8_t(Value >> 24), uint8_t(Value >> 16), uint8_t(Value >> 8), uint8_t(Value)};
}

TBytes ZlibCompress(const TBytes& Data) {
  // compressBound gives the worst-case size, so one compress2 call always has room.
  uLongf Size = compressBound(uLong(Data.size()));
  TBytes Out(Size);
  // Level 6 is zlib's default level. The buffer is then shrunk to the compressed size.
  if (compress2(Out.data(), &Size, Data.data(), uLong(Data.size()), 6) != Z_OK)
    throw std::runtime_error("compress2 failed");
  Out.resize(Size);
  return Out;
}

TPngBuilder::TPngBuilder() : FBytes{137, 80, 78, 71, 13, 10, 26, 10} {}

// The CRC covers the type and the data but not the length, as PNG requires. Type must be 4
// characters, since crc32 reads 4 bytes of it.
TPngBuilder& TPngBuilder::Chunk(const std::string& Type, const TBytes& Data) {
  const TBytes Length = BigEndianBytes(uint32_t(Data.size()));
  FBytes.insert(FBytes.end(), Length.begin(), Length.end());
  FBytes.insert(FBytes.end(), Type.begin(), Type.end());
  FBytes.insert(FBytes.end(), Data.begin(), Data.end());
  uLong Crc = crc32(0, reinterpret_cast<const Bytef*>(Type.data()), 4);
  Crc = crc32(Crc, Data.data(), uInt(Data.size()));
  const TBytes CrcBytes = BigEndianBytes(uint32_t(Crc));
  FBytes.insert(FBytes.end(), CrcBytes.begin(), CrcBytes.end());
  return *this;
}

// Builds the 13-byte IHDR: big-endian width and height, then the five one-byte fields in file
// order.
TPngBuilder& TPngBuilder::IHDR(uint32_t Width, uint32_t Height, uint8_t BitDepth, uint8_t ColorType,
                               uint8_t Compression, uint8_t Filter, uint8_t Interlace) {
  TBytes Data = BigEndianBytes(Width);
  const TBytes H = BigEndianBytes(Height);
  Data.insert(Data.end(), H.begin(), H.end());
  Data.insert(Data.end(), {BitDepth, ColorType, Compression, Filter, Interlace});
  return Chunk("IHDR", Data);
}

// FilteredRows must already start each row with its filter byte. All of it is compressed into a
// single IDAT chunk.
TPngBuilder& TPngBuilder::IDAT(const TBytes& FilteredRows) { return Chunk("IDAT", ZlibCompress(FilteredRows)); }
