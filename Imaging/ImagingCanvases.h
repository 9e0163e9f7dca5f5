// Canvases: drawing objects laid over an existing TImageData. A canvas never owns its image; it
// draws into the image's pixels, so the image must outlive it.
//
// TImagingCanvas works on every ordinary pixel format through the format description's pixel
// readers and writers, mostly in floating point. TFastARGB32Canvas is its A8R8G8B8 subclass: it
// keeps a table of row pointers and does pixel access, alpha drawing (plain and stretched) and
// colour inversion with integer arithmetic. The class registry picks the best class for a
// format, so callers write `CanvasClassForImage(Image)->CreateForData(&Image)`.
//
// Lifecycle: after changing the image's size or buffer, call UpdateCanvasState (or CreateForData
// again). Until then Valid() is false once the size differs, and any drawing raises
// EImagingCanvasError instead of writing through stale pointers or clip bounds.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ImagingErrors.h"
#include "ImagingFileFormats.h"
#include "ImagingTypes.h"

class TBaseImage;
class TImagingCanvas;

// Raised for canvases that cannot be made over an image, or are used while out of date.
class EImagingCanvasError : public EImagingError {
public:
  using EImagingError::EImagingError;
};

// Raised for invalid blending factors or an indexed blending destination, before any pixel
// changes.
class EImagingCanvasBlendingError : public EImagingError {
public:
  using EImagingError::EImagingError;
};

enum TFillMode : int32_t { fmSolid = 0, fmClear = 1 }; // fmClear suppresses fills
enum TPenMode : int32_t { pmSolid = 0, pmClear = 1 };  // pmClear suppresses lines

// Factors of DrawBlend, StretchDrawBlend and FillRectBlend: D = S * SrcFactor + D * DestFactor
// per channel. bfSrcColor/bfOneMinusSrcColor are destination factors only, bfDstColor and
// bfOneMinusDstColor source factors only. bfIgnore is what the alpha and additive draws pass.
enum TBlendingFactor : int32_t {
  bfIgnore = 0,
  bfZero = 1,
  bfOne = 2,
  bfSrcAlpha = 3,
  bfOneMinusSrcAlpha = 4,
  bfDstAlpha = 5,
  bfOneMinusDstAlpha = 6,
  bfSrcColor = 7,
  bfOneMinusSrcColor = 8,
  bfDstColor = 9,
  bfOneMinusDstColor = 10,
};

struct TConvolutionFilter3x3 {
  int32_t Kernel[3 * 3]; // row-major
  int32_t Divisor;
  float Bias;
};

struct TConvolutionFilter5x5 {
  int32_t Kernel[5 * 5]; // row-major
  int32_t Divisor;
  float Bias;
};

using TDynFPPixelArray = std::vector<TColorFPRec>;
// Maps one pixel to its new value; the three parameters are the operation's own.
using TPointTransformFunction =
    std::function<TColorFPRec(const TColorFPRec& Pixel, float Param1, float Param2, float Param3)>;
// Chooses the output pixel from a neighbourhood (row-major, FilterSize x FilterSize).
using TSelectPixelFunction = std::function<TColorFPRec(TDynFPPixelArray& Pixels)>;
using THistogramArray = std::array<int32_t, 256>;
// One pointer per image row of an A8R8G8B8 image.
using TScanlineArray = std::vector<TColor32Rec*>;
using PScanlineArray = TScanlineArray*;

// The "class reference" of a canvas: its supported formats and a factory for an unattached
// instance. Class identity is the address of this record.
struct TImagingCanvasClassInfo {
  const char* ClassName;
  TImageFormats (*SupportedFormats)();
  std::unique_ptr<TImagingCanvas> (*NewInstance)();

  TImageFormats GetSupportedFormats() const { return SupportedFormats(); }
  // An instance not yet attached to any image; attach it with CreateForData.
  std::unique_ptr<TImagingCanvas> Create() const { return NewInstance(); }
  std::unique_ptr<TImagingCanvas> CreateForData(PImageData ImageDataPointer) const;
  std::unique_ptr<TImagingCanvas> CreateForImage(TBaseImage& Image) const;
};
using TImagingCanvasClass = const TImagingCanvasClassInfo*;

// Appends CanvasClass to the process-wide registry unless it is there already (null is an
// assertion failure).
void AddCanvasClass(TImagingCanvasClass CanvasClass);
// The most recently registered class that supports Format; TImagingCanvas when none does.
TImagingCanvasClass CanvasClassForFormat(TImageFormat Format);
TImagingCanvasClass CanvasClassForImage(const TImageData& Image);
// Start-up and shutdown hooks: register TFastARGB32Canvas / free the registry.
void RegisterCanvasClasses();
void FreeCanvasClasses();

class TImagingCanvas {
public:
  // Unattached: every drawing operation raises EImagingCanvasError until CreateForData.
  TImagingCanvas();
  // Same as CreateForData on a fresh canvas.
  explicit TImagingCanvas(PImageData ImageDataPointer);
  virtual ~TImagingCanvas();
  TImagingCanvas(const TImagingCanvas&) = delete;
  TImagingCanvas& operator=(const TImagingCanvas&) = delete;

  // Attaches the canvas to an image (also re-attaches an existing canvas). Raises
  // EImagingCanvasError for a null pointer, an invalid image or an unsupported format; the
  // canvas is then left unattached. Resets pen (opaque white, width 1, solid), fill (opaque
  // black, solid) and the clip rectangle.
  void CreateForData(PImageData ImageDataPointer);
  // Attaches the canvas to the current image of an image object.
  void CreateForImage(TBaseImage& Image);

  static TImagingCanvasClass ClassType();
  virtual TImagingCanvasClass CanvasClass() const;
  // Every ordinary format (values 10..199).
  static TImageFormats GetSupportedFormats();

  // Re-reads size, buffer and format of the image; call it after changing any of them.
  virtual void UpdateCanvasState();
  void ResetClipRect();

  // Reading does not clip; coordinates outside the image read as all-zero colour.
  virtual uint32_t GetPixel32(int32_t X, int32_t Y);
  virtual TColorFPRec GetPixelFP(int32_t X, int32_t Y);
  // Writing is limited to the clip rectangle.
  virtual void SetPixel32(int32_t X, int32_t Y, uint32_t Value);
  virtual void SetPixelFP(int32_t X, int32_t Y, const TColorFPRec& Value);

  // Pen lines: HorzLine leaves out the pixel at the larger x, VertLine the one at the larger y.
  virtual void HorzLine(int32_t X1, int32_t X2, int32_t Y);
  virtual void VertLine(int32_t X, int32_t Y1, int32_t Y2);
  virtual void Line(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  void FrameRect(const TRect& Rect);
  // Fills.
  virtual void FillRect(const TRect& Rect);
  void FillRectBlend(const TRect& Rect, TBlendingFactor SrcFactor, TBlendingFactor DestFactor);
  void Rectangle(const TRect& Rect);
  void Ellipse(const TRect& Rect);
  // BoundaryFillMode: fill everything that is neither fill nor pen colour; otherwise fill the
  // area of the seed pixel's colour.
  void FloodFill(int32_t X, int32_t Y, bool BoundaryFillMode = false);
  // The whole image in the fill colour, whatever the clip rectangle and fill mode.
  void Clear();

  // Draw a rectangle of this canvas's image onto DestCanvas at (DestX, DestY).
  virtual void DrawAlpha(const TRect& SrcRect, TImagingCanvas& DestCanvas, int32_t DestX, int32_t DestY);
  void DrawBlend(const TRect& SrcRect, TImagingCanvas& DestCanvas, int32_t DestX, int32_t DestY,
                 TBlendingFactor SrcFactor, TBlendingFactor DestFactor);
  void DrawAdd(const TRect& SrcRect, TImagingCanvas& DestCanvas, int32_t DestX, int32_t DestY);
  // The same, scaled from SrcRect into DestRect.
  virtual void StretchDrawAlpha(const TRect& SrcRect, TImagingCanvas& DestCanvas, const TRect& DestRect,
                                TResizeFilter Filter = rfBilinear);
  void StretchDrawBlend(const TRect& SrcRect, TImagingCanvas& DestCanvas, const TRect& DestRect,
                        TBlendingFactor SrcFactor, TBlendingFactor DestFactor, TResizeFilter Filter = rfBilinear);
  void StretchDrawAdd(const TRect& SrcRect, TImagingCanvas& DestCanvas, const TRect& DestRect,
                      TResizeFilter Filter = rfBilinear);

  // Image processing, inside the clip rectangle.
  // Kernel holds KernelSize x KernelSize weights, row-major.
  virtual void ApplyConvolution(const int32_t* Kernel, int32_t KernelSize, int32_t Divisor, float Bias,
                                bool ClampChannels);
  void ApplyConvolution3x3(const TConvolutionFilter3x3& Filter);
  void ApplyConvolution5x5(const TConvolutionFilter5x5& Filter);
  void ApplyNonLinearFilter(int32_t FilterSize, const TSelectPixelFunction& SelectFunc);
  void ApplyMedianFilter(int32_t FilterSize);
  void ApplyMinFilter(int32_t FilterSize);
  void ApplyMaxFilter(int32_t FilterSize);
  void PointTransform(const TPointTransformFunction& Transform, float Param1, float Param2, float Param3);
  // Contrast and Brightness in percent: c * (1 + Contrast/100) + Brightness/100.
  void ModifyContrastBrightness(float Contrast, float Brightness);
  void GammaCorection(float Red, float Green, float Blue);
  virtual void InvertColors();
  void Threshold(float Red, float Green, float Blue);
  void AdjustColorLevels(float BlackPoint, float WhitePoint, float MidPoint);
  void PremultiplyAlpha();
  void UnPremultiplyAlpha();

  void GetHistogram(THistogramArray& Red, THistogramArray& Green, THistogramArray& Blue, THistogramArray& Alpha,
                    THistogramArray& Gray);
  // ChannelId: BlueChannel .. AlphaChannel.
  void FillChannel(int32_t ChannelId, uint8_t NewChannelValue);
  void FillChannelFP(int32_t ChannelId, float NewChannelValue);

  // Properties.
  uint32_t PenColor32() const { return FPenColor32; }
  void SetPenColor32(uint32_t Value);
  const TColorFPRec& PenColorFP() const { return FPenColorFP; }
  void SetPenColorFP(const TColorFPRec& Value);
  TPenMode PenMode() const { return FPenMode; }
  void SetPenMode(TPenMode Value) { FPenMode = Value; }
  int32_t PenWidth() const { return FPenWidth; }
  // Clamped to 0..256.
  void SetPenWidth(int32_t Value);
  uint32_t FillColor32() const { return FFillColor32; }
  void SetFillColor32(uint32_t Value);
  const TColorFPRec& FillColorFP() const { return FFillColorFP; }
  void SetFillColorFP(const TColorFPRec& Value);
  TFillMode FillMode() const { return FFillMode; }
  void SetFillMode(TFillMode Value) { FFillMode = Value; }
  const TRect& ClipRect() const { return FClipRect; }
  // Reversed edges are swapped, then the rectangle is limited to the image.
  void SetClipRect(const TRect& Value);
  const TImageFormatInfo& FormatInfo() const { return FFormatInfo; }
  // Attached, and the image's Size is still the one of the last UpdateCanvasState.
  bool Valid() const;
  PImageData ImageData() const { return FPData; }

protected:
  // Combines the source colour with the destination pixel at DestPtr (laid out as DestInfo).
  using TBlendRoutine = void (*)(const TColorFPRec& SrcPix, void* DestPtr, const TImageFormatInfo& DestInfo,
                                 TBlendingFactor SrcFactor, TBlendingFactor DestFactor);

  // Fills pixels X1 .. X2-1 of row Y (clipped) with a colour in the image's own format.
  virtual void FillHorzSpan(int32_t X1, int32_t X2, int32_t Y, const void* Color, int32_t Bpp);
  // Converts Color into the image's own pixel format (through the palette for Index8).
  void ColorToNative(const TColorFPRec& Color, void* Native);
  void ValidateBlendFactors(TBlendingFactor SrcFactor, TBlendingFactor DestFactor,
                            const TImagingCanvas& DestCanvas) const;
  void DrawBlended(const TRect& SrcRect, TImagingCanvas& DestCanvas, int32_t DestX, int32_t DestY,
                   TBlendRoutine BlendRoutine, TBlendingFactor SrcFactor, TBlendingFactor DestFactor);
  void StretchDrawBlended(const TRect& SrcRect, TImagingCanvas& DestCanvas, const TRect& DestRect,
                          TResizeFilter Filter, TBlendRoutine BlendRoutine, TBlendingFactor SrcFactor,
                          TBlendingFactor DestFactor);
  static void BlendWithFactors(const TColorFPRec& SrcPix, void* DestPtr, const TImageFormatInfo& DestInfo,
                               TBlendingFactor SrcFactor, TBlendingFactor DestFactor);
  static void BlendAlphaOver(const TColorFPRec& SrcPix, void* DestPtr, const TImageFormatInfo& DestInfo,
                             TBlendingFactor SrcFactor, TBlendingFactor DestFactor);
  static void BlendAdditive(const TColorFPRec& SrcPix, void* DestPtr, const TImageFormatInfo& DestInfo,
                            TBlendingFactor SrcFactor, TBlendingFactor DestFactor);

  // Raises EImagingCanvasError unless the canvas is attached and its image still has the size,
  // buffer and dimensions it had at the last UpdateCanvasState; every pixel-touching operation
  // starts with it, so a stale canvas never writes through old pointers or clip bounds.
  void CheckCanvasState() const;
  // Address of pixel (X, Y); the caller keeps it inside the image.
  uint8_t* PixelPtr(int32_t X, int32_t Y) const;
  bool InsideClip(int32_t X, int32_t Y) const {
    return X >= FClipRect.Left && X < FClipRect.Right && Y >= FClipRect.Top && Y < FClipRect.Bottom;
  }
  // Fills the intersection of (Left, Top, Right, Bottom) and the clip rectangle with a native
  // colour. 64-bit edges, because pen widths push line rectangles past the 32-bit range.
  void FillClippedRect(int64_t Left, int64_t Top, int64_t Right, int64_t Bottom, const void* Native);
  // Writes a native colour to (X, Y) when that lies inside the clip rectangle.
  void PlotNative(int32_t X, int32_t Y, const void* Native);

  int32_t FDataSizeOnUpdate = 0;
  bool FLineRecursion = false;
  PImageData FPData = nullptr;
  TRect FClipRect;
  TColorFPRec FPenColorFP{};
  uint32_t FPenColor32 = 0;
  TPenMode FPenMode = pmSolid;
  int32_t FPenWidth = 1;
  TColorFPRec FFillColorFP{};
  uint32_t FFillColor32 = 0;
  TFillMode FFillMode = fmSolid;
  // Scratch: the pen or fill colour in the image's own format (16 bytes is the widest pixel).
  alignas(16) uint8_t FNativeColor[16] = {};
  TImageFormatInfo FFormatInfo{};

private:
  void Detach();
  void HorzLineSpan(int64_t X1, int64_t X2, int64_t Y);
  void VertLineSpan(int64_t X, int64_t Y1, int64_t Y2);
  void DrawLineCore(int64_t X1, int64_t Y1, int64_t X2, int64_t Y2);
  void SkipHiddenEllipseSteps(__int128& T, __int128& G, __int128& F, int64_t& A, __int128 A2, __int128 B2,
                              int64_t& UpperRow, int64_t& LowerRow, int64_t& LeftCol, int64_t& RightCol) const;

  // What UpdateCanvasState saw, so that a changed image is noticed before it is drawn on.
  void* FBitsOnUpdate = nullptr;
  int32_t FWidthOnUpdate = 0;
  int32_t FHeightOnUpdate = 0;
};

class TFastARGB32Canvas : public TImagingCanvas {
public:
  TFastARGB32Canvas();
  explicit TFastARGB32Canvas(PImageData ImageDataPointer);
  ~TFastARGB32Canvas() override;

  static TImagingCanvasClass ClassType();
  TImagingCanvasClass CanvasClass() const override;
  // A8R8G8B8 only.
  static TImageFormats GetSupportedFormats();

  void UpdateCanvasState() override;
  uint32_t GetPixel32(int32_t X, int32_t Y) override;
  void SetPixel32(int32_t X, int32_t Y, uint32_t Value) override;
  // Integer paths when DestCanvas is a TFastARGB32Canvas as well (stretching: unless the
  // filter is rfBicubic); otherwise the generic paths run.
  void DrawAlpha(const TRect& SrcRect, TImagingCanvas& DestCanvas, int32_t DestX, int32_t DestY) override;
  void StretchDrawAlpha(const TRect& SrcRect, TImagingCanvas& DestCanvas, const TRect& DestRect,
                        TResizeFilter Filter = rfBilinear) override;
  void InvertColors() override;

  const TScanlineArray& Scanlines() const { return FScanlines; }

private:
  TScanlineArray FScanlines;
};
