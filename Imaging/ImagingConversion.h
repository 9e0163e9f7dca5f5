// Pixel format conversion: how every ordinary pixel format is read and written, the pixel
// accessors the format descriptions carry, the sixteen run converters between the four format
// families, half floats, single-pixel conversion and the unpacking of 1-, 2- and 4-bit pixels.
//
// The results are exact bit patterns. Which values widen by x257 and which by x256, where a
// value is rounded (to nearest, halves to even) and where it is truncated, is part of the
// contract: images converted back and forth must come out the same on every build.
#pragma once

#include <cstdint>

#include "ImagingTypes.h"

// The family decides which working colour a conversion goes through. Tested in this order:
// indexed, gray, floating point; every other ordinary format belongs to the channel family.
enum class TFormatFamily : int32_t { Indexed, Gray, Float, Channel };
TFormatFamily FormatFamily(const TImageFormatInfo& Info);

// Working colour of the channel family: four 16-bit channels.
struct TChannelWords {
  uint16_t B = 0, G = 0, R = 0, A = 0;
};

// Working value of the gray family. The working gray is the top 16 bits of W; the lower bits
// only carry the extra precision of Gray32 and Gray64 (and are zero for the narrower formats).
struct TGrayValue {
  uint64_t W = 0;
  uint16_t Alpha = 0;
  uint16_t WorkingGray() const { return uint16_t(W >> 48); }
  static TGrayValue FromWorkingGray(uint16_t Gray, uint16_t Alpha) { return {uint64_t(Gray) << 48, Alpha}; }
};

// Family readers and writers. Bits points to one pixel laid out as Info describes; Info must
// belong to the family (not checked on these per-pixel paths).
TChannelWords ReadChannelPixel(const void* Bits, const TImageFormatInfo& Info);
void WriteChannelPixel(void* Bits, const TImageFormatInfo& Info, const TChannelWords& Color);
TGrayValue ReadGrayPixel(const void* Bits, const TImageFormatInfo& Info);
void WriteGrayPixel(void* Bits, const TImageFormatInfo& Info, const TGrayValue& Value);
// Float readers and writers raise EAssertionFailed for a byte size no float format has.
TColorFPRec ReadFloatPixel(const void* Bits, const TImageFormatInfo& Info);
void WriteFloatPixel(void* Bits, const TImageFormatInfo& Info, const TColorFPRec& Color);
uint32_t ReadIndexPixel(const void* Bits, const TImageFormatInfo& Info);
void WriteIndexPixel(void* Bits, const TImageFormatInfo& Info, uint32_t Index);

// IEEE 754 binary16 <-> binary32. SingleToHalf rounds halves up and drops the sign of values
// too small for a half subnormal.
float HalfToSingle(uint16_t Half);
uint16_t SingleToHalf(float Single);

// Generic accessors: serve every ordinary format through the family readers and writers.
// Writing to an indexed pixel stores the nearest palette entry (255 when none is near).
TColor32Rec GenericGetPixel32(const void* Bits, PImageFormatInfo Info, PPalette32 Palette);
TColorFPRec GenericGetPixelFP(const void* Bits, PImageFormatInfo Info, PPalette32 Palette);
void GenericSetPixel32(void* Bits, PImageFormatInfo Info, PPalette32 Palette, const TColor32Rec& Color);
void GenericSetPixelFP(void* Bits, PImageFormatInfo Info, PPalette32 Palette, const TColorFPRec& Color);
// InstallPixelAccessors (declared in ImagingFormatTable.h) puts the direct accessors of Gray8,
// A8Gray8, R8G8B8, X8R8G8B8, A8R8G8B8 and the single-precision formats into their descriptions
// and the generic ones everywhere else. Direct and generic accessors may differ by one in the
// last rounding step (a Gray8 write of 0.5 gray gives 128 directly, 127 generically).

// A run converter: converts NumPixels pixels from Src (SrcInfo's layout, SrcPal its palette
// when indexed) to Dst (DstInfo's layout). Dst and DstPal arrive zero-filled; converters into
// an indexed format fill DstPal.
using TPixelRunConverter = void (*)(int32_t NumPixels, const void* Src, void* Dst, PPalette32 DstPal,
                                    PPalette32 SrcPal, const TImageFormatInfo& DstInfo,
                                    const TImageFormatInfo& SrcInfo);

void ChannelToChannel(int32_t NumPixels, const void* Src, void* Dst, PPalette32 DstPal, PPalette32 SrcPal,
                      const TImageFormatInfo& DstInfo, const TImageFormatInfo& SrcInfo);
void ChannelToGray(int32_t NumPixels, const void* Src, void* Dst, PPalette32 DstPal, PPalette32 SrcPal,
                   const TImageFormatInfo& DstInfo, const TImageFormatInfo& SrcInfo);
void ChannelToFloat(int32_t NumPixels, const void* Src, void* Dst, PPalette32 DstPal, PPalette32 SrcPal,
                    const TImageFormatInfo& DstInfo, const TImageFormatInfo& SrcInfo);
void ChannelToIndex(int32_t NumPixels, const void* Src, void* Dst, PPalette32 DstPal, PPalette32 SrcPal,
                    const TImageFormatInfo& DstInfo, const TImageFormatInfo& SrcInfo);
void GrayToChannel(int32_t NumPixels, const void* Src, void* Dst, PPalette32 DstPal, PPalette32 SrcPal,
                   const TImageFormatInfo& DstInfo, const TImageFormatInfo& SrcInfo);
void GrayToGray(int32_t NumPixels, const void* Src, void* Dst, PPalette32 DstPal, PPalette32 SrcPal,
                const TImageFormatInfo& DstInfo, const TImageFormatInfo& SrcInfo);
void GrayToFloat(int32_t NumPixels, const void* Src, void* Dst, PPalette32 DstPal, PPalette32 SrcPal,
                 const TImageFormatInfo& DstInfo, const TImageFormatInfo& SrcInfo);
void GrayToIndex(int32_t NumPixels, const void* Src, void* Dst, PPalette32 DstPal, PPalette32 SrcPal,
                 const TImageFormatInfo& DstInfo, const TImageFormatInfo& SrcInfo);
void FloatToChannel(int32_t NumPixels, const void* Src, void* Dst, PPalette32 DstPal, PPalette32 SrcPal,
                    const TImageFormatInfo& DstInfo, const TImageFormatInfo& SrcInfo);
void FloatToGray(int32_t NumPixels, const void* Src, void* Dst, PPalette32 DstPal, PPalette32 SrcPal,
                 const TImageFormatInfo& DstInfo, const TImageFormatInfo& SrcInfo);
void FloatToFloat(int32_t NumPixels, const void* Src, void* Dst, PPalette32 DstPal, PPalette32 SrcPal,
                  const TImageFormatInfo& DstInfo, const TImageFormatInfo& SrcInfo);
void FloatToIndex(int32_t NumPixels, const void* Src, void* Dst, PPalette32 DstPal, PPalette32 SrcPal,
                  const TImageFormatInfo& DstInfo, const TImageFormatInfo& SrcInfo);
void IndexToChannel(int32_t NumPixels, const void* Src, void* Dst, PPalette32 DstPal, PPalette32 SrcPal,
                    const TImageFormatInfo& DstInfo, const TImageFormatInfo& SrcInfo);
void IndexToGray(int32_t NumPixels, const void* Src, void* Dst, PPalette32 DstPal, PPalette32 SrcPal,
                 const TImageFormatInfo& DstInfo, const TImageFormatInfo& SrcInfo);
void IndexToFloat(int32_t NumPixels, const void* Src, void* Dst, PPalette32 DstPal, PPalette32 SrcPal,
                  const TImageFormatInfo& DstInfo, const TImageFormatInfo& SrcInfo);
void IndexToIndex(int32_t NumPixels, const void* Src, void* Dst, PPalette32 DstPal, PPalette32 SrcPal,
                  const TImageFormatInfo& DstInfo, const TImageFormatInfo& SrcInfo);

// The converter for (family of SrcInfo, family of DstInfo). Both formats must be ordinary
// (not block-compressed or 1-bit; assertion).
TPixelRunConverter SelectPixelRunConverter(const TImageFormatInfo& SrcInfo, const TImageFormatInfo& DstInfo);
// Picks the converter once and runs it over the NumPixels pixels: the body of ConvertImageData
// for ordinary formats. Conversions into Index8 build DstPal by median-cut colour reduction.
void ConvertPixelRun(int32_t NumPixels, const void* Src, void* Dst, PPalette32 DstPal, PPalette32 SrcPal,
                     const TImageFormatInfo& DstInfo, const TImageFormatInfo& SrcInfo);

// Converts one pixel between two ordinary formats through the floating-point generic accessors.
void ConvertPixel(const void* SrcPixel, void* DstPixel, TImageFormat SrcFormat, TImageFormat DstFormat,
                  PPalette32 SrcPalette, PPalette32 DstPalette);

// Unpack Height rows of packed 1-, 2- or 4-bit pixels (most significant bits first; source
// rows SrcRowBytes apart) into Width x Height consecutive bytes. With Scale the largest value
// becomes 255 (x255, x85, x17).
void Expand1BitPixels(const void* Src, void* Dst, int32_t Width, bool Scale, int32_t SrcRowBytes, int32_t Height);
void Expand2BitPixels(const void* Src, void* Dst, int32_t Width, bool Scale, int32_t SrcRowBytes, int32_t Height);
void Expand4BitPixels(const void* Src, void* Dst, int32_t Width, bool Scale, int32_t SrcRowBytes, int32_t Height);
