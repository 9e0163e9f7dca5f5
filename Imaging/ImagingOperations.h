// Operations on whole images: creating, releasing, cloning and converting image records;
// flipping, mirroring, resizing, fitting and rotating them; exchanging channels; copying,
// filling, recolouring and stretching rectangles; single-pixel access; and the one-line
// description that every error message of the imaging core carries.
//
// Conventions shared by every routine here:
// - Images are changed in place. Routines that rebuild the record (create, release, the target
//   of a clone, resize, rotate, conversions to or from a block-compressed/1-bit format) leave
//   Tag zero; the others keep it.
// - An invalid record (IsImageDataValid false) is never touched: the routine answers false or
//   does nothing.
// - Block-compressed and 1-bit images have no pixel accessors, so routines that must touch their
//   pixels decompress them to A8R8G8B8, work on that and recompress at the end. Raw pixel
//   arguments (FillImageRect, ReplaceImageColor) are then A8R8G8B8 pixels.
// - Preconditions are assertions (EAssertionFailed); faults raised while working are reported
//   either by prefixing the caught exception (it keeps its class) or as a new EImagingError
//   carrying the caught message, as documented per routine.
#pragma once

#include <cstdint>
#include <string>

#include "ImagingTypes.h"

// Creates a zero-filled image (and zero-filled palette for indexed formats). Width and Height
// must be positive and Format known (assertions). Default means A8R8G8B8; block formats round
// the size up to multiples of 4. Any image the record held is released first.
bool CreateImageData(int32_t Width, int32_t Height, TImageFormat Format, TImageData& Image);
// Releases the blocks of a valid record and clears it; an invalid record is only cleared.
void ReleaseImageData(TImageData& Image);
// Deep copy. A clone record that shares its pixels with Image is cleared, not released.
bool CloneImageData(const TImageData& Image, TImageData& Clone);
// Converts the pixels to DestFormat (Default means A8R8G8B8). Keeps Tag unless a
// block-compressed or 1-bit format is involved.
bool ConvertImageData(TImageData& Image, TImageFormat DestFormat);

// Upside down: row i and row Height-1-i exchange places.
bool FlipImageData(TImageData& Image);
// Left to right: pixel x and pixel Width-1-x exchange places in every row.
bool MirrorImageData(TImageData& Image);
// Scales the whole image to NewWidth x NewHeight (both > 0, assertion). Indexed images always
// use nearest sampling and keep their palette. False when the size does not change.
bool ResizeImageData(TImageData& Image, int32_t NewWidth, int32_t NewHeight, TResizeFilter Filter);
// DstImage becomes SrcImage scaled to fit FitWidth x FitHeight with its aspect ratio kept.
void FitImageData(const TImageData& SrcImage, int32_t FitWidth, int32_t FitHeight, TResizeFilter Filter,
                  TImageData& DstImage);
// Exchanges two channels (BlueChannel .. AlphaChannel) in every pixel, or in the palette of an
// indexed image.
bool SwapImageChannels(TImageData& Image, int32_t SrcChannel, int32_t DstChannel);
// Rotates counter-clockwise by Angle degrees. Quarter turns are exact; other angles are sheared
// and give a larger image with zero corners. A non-finite angle (NaN, infinity) does nothing.
void RotateImageData(TImageData& Image, float Angle);

// Raw copy of a rectangle (no blending); the source is converted to the destination's format on
// a temporary clone when they differ. False when nothing remains after clipping (or when the
// clipped rectangle would reach outside either image).
bool CopyImageRect(const TImageData& SrcImage, int32_t SrcX, int32_t SrcY, int32_t Width, int32_t Height,
                   TImageData& DstImage, int32_t DstX, int32_t DstY);
// Fills a rectangle with one raw pixel in the image's format. True also when clipping leaves
// nothing to fill.
bool FillImageRect(TImageData& Image, int32_t X, int32_t Y, int32_t Width, int32_t Height, const void* FillColor);
// Overwrites every pixel of the rectangle equal to OldColor with NewColor (raw pixels).
bool ReplaceImageColor(TImageData& Image, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                       const void* OldColor, const void* NewColor);
// Scales a rectangle of SrcImage into a rectangle of DstImage with the given filter (indexed
// destinations always use nearest sampling).
bool StretchImageRect(const TImageData& SrcImage, int32_t SrcX, int32_t SrcY, int32_t SrcWidth, int32_t SrcHeight,
                      TImageData& DstImage, int32_t DstX, int32_t DstY, int32_t DstWidth, int32_t DstHeight,
                      TResizeFilter Filter);

// Single-pixel access through the generic readers and writers. No validity or bounds checks:
// the caller keeps 0 <= X < Width and 0 <= Y < Height. Block-compressed and 1-bit images read
// as zero (alpha full when the format has none) and ignore writes.
TColor32Rec ReadImagePixel32(const TImageData& Image, int32_t X, int32_t Y);
void WriteImagePixel32(TImageData& Image, int32_t X, int32_t Y, const TColor32Rec& Color);
TColorFPRec ReadImagePixelFP(const TImageData& Image, int32_t X, int32_t Y);
void WriteImagePixelFP(TImageData& Image, int32_t X, int32_t Y, const TColorFPRec& Color);

// "Image @ADDR info: Width = ..px, Height = ..px, Format = .., Size = .. B|KiB, Bits @.., Palette @..."
std::string DescribeImageData(const TImageData& Image);
