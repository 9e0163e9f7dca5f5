// Object wrappers around the plain image records: TBaseImage presents one current image and
// forwards operations on it to the image operations and the load/save entry points;
// TMultiImage is a list of images (the frames of an animation) with one of them current.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ImagingErrors.h"
#include "ImagingStreams.h"
#include "ImagingTypes.h"

// Raised when an object is assigned from one it cannot take its state from.
class EConvertError : public EBaseException {
public:
  using EBaseException::EBaseException;
};

// Root of objects that can take their state from another object.
class TPersistent {
public:
  virtual ~TPersistent() = default;
  // The base reports that Source cannot be assigned (EConvertError).
  virtual void Assign(const TPersistent* Source);
  virtual std::string ClassName() const { return "TPersistent"; }
};

class TBaseImage;
using TNotifyEvent = std::function<void(TBaseImage& Sender)>;

// "Valid" below means: there is a current image and IsImageDataValid holds for it. Operations
// whose precondition fails do nothing and report nothing.
class TBaseImage : public TPersistent {
public:
  TBaseImage() = default;
  TBaseImage(const TBaseImage&) = delete;
  TBaseImage& operator=(const TBaseImage&) = delete;

  std::string ClassName() const override { return "TBaseImage"; }
  // DescribeImageData of the current image, or "empty image".
  std::string ToString() const;

  // Properties of the current image; zero/null without a valid image.
  int32_t Width() const;
  int32_t Height() const;
  // Both setters resize with rfNearest.
  void SetWidth(int32_t Value);
  void SetHeight(int32_t Value);
  int32_t Size() const;
  void* Bits() const;
  PPalette32 Palette() const;
  int32_t PaletteEntries() const;
  // Bytes of one row (the format's size rule for Width x 1).
  int32_t ScanlineSize() const;
  // All fields zero without a valid image.
  TImageFormatInfo FormatInfo() const;
  PImageData ImageDataPointer() const { return FPData; }
  bool Valid() const;
  // True also when there is no current image.
  bool Empty() const;
  TRect BoundsRect() const { return TRect{0, 0, Width(), Height()}; }

  const TNotifyEvent& OnDataSizeChanged() const { return FOnDataSizeChanged; }
  void SetOnDataSizeChanged(TNotifyEvent Event) { FOnDataSizeChanged = std::move(Event); }
  const TNotifyEvent& OnPixelsChanged() const { return FOnPixelsChanged; }
  void SetOnPixelsChanged(TNotifyEvent Event) { FOnPixelsChanged = std::move(Event); }

  // Row Index of the current image (not checked against Height); the whole buffer for
  // block-compressed and 1-bit formats, whose rows are not addressable.
  void* GetScanline(int32_t Index) const;
  void* Scanline(int32_t Index) const { return GetScanline(Index); }
  // Neither coordinate is checked.
  void* GetPixelPointer(int32_t X, int32_t Y) const;
  void* PixelPointer(int32_t X, int32_t Y) const { return GetPixelPointer(X, Y); }

  void RecreateImageData(int32_t AWidth, int32_t AHeight, TImageFormat Format);
  // Makes the current record share ImageData's buffers (Tag is not taken). Whoever owns those
  // buffers must no longer release them: the list now does.
  void MapImageData(const TImageData& ImageData);
  void Clear();
  void Resize(int32_t NewWidth, int32_t NewHeight, TResizeFilter Filter);
  void ResizeToFit(int32_t FitWidth, int32_t FitHeight, TResizeFilter Filter, TBaseImage* DstImage);
  void Flip();
  void Mirror();
  void Rotate(float Angle);
  void CopyTo(int32_t SrcX, int32_t SrcY, int32_t AWidth, int32_t AHeight, TBaseImage* DstImage, int32_t DstX,
              int32_t DstY);
  void StretchTo(int32_t SrcX, int32_t SrcY, int32_t SrcWidth, int32_t SrcHeight, TBaseImage* DstImage, int32_t DstX,
                 int32_t DstY, int32_t DstWidth, int32_t DstHeight, TResizeFilter Filter);
  // OldColor and NewColor are raw pixels in the image's format.
  void ReplaceColor(int32_t X, int32_t Y, int32_t AWidth, int32_t AHeight, const void* OldColor,
                    const void* NewColor);
  void SwapChannels(int32_t SrcChannel, int32_t DstChannel);

  // Load one image into the current record; true when a format recognised the data.
  virtual bool LoadFromFile(const std::string& FileName);
  virtual bool LoadFromStream(TStream* Stream);
  // The file name's extension (or Ext, ".png") picks the format.
  bool SaveToFile(const std::string& FileName) const;
  bool SaveToStream(const std::string& Ext, TStream* Stream) const;

protected:
  // Makes FPData designate the current image.
  virtual void SyncImageData() = 0;
  // Fires OnDataSizeChanged, then NotifyPixelsChanged.
  virtual void NotifyDataSizeChanged();
  virtual void NotifyPixelsChanged();

  PImageData FPData = nullptr;
  TNotifyEvent FOnDataSizeChanged;
  TNotifyEvent FOnPixelsChanged;
};

// A list of images with one current. The list owns every record's buffers: images that come in
// are deep copies (MapImageData excepted), images that go out are released.
class TMultiImage : public TBaseImage {
public:
  TMultiImage();
  ~TMultiImage() override;

  // The named constructors.
  // ImageCount images of AWidth x AHeight in Format; the first is current.
  static std::unique_ptr<TMultiImage> CreateFromParams(int32_t AWidth, int32_t AHeight, TImageFormat Format,
                                                       int32_t ImageCount);
  static std::unique_ptr<TMultiImage> CreateFromArray(const TDynImageDataArray& ADataArray);
  static std::unique_ptr<TMultiImage> CreateFromFile(const std::string& FileName);
  static std::unique_ptr<TMultiImage> CreateFromStream(TStream* Stream);
  static std::unique_ptr<TMultiImage> CreateFromImage(const TBaseImage* AImage);

  std::string ClassName() const override { return "TMultiImage"; }
  // Null: ClearAll. A TMultiImage: copies of its images and its current index. Anything else:
  // EConvertError.
  void Assign(const TPersistent* Source) override;
  // Copies of the valid records; invalid ones become 16 x 16 A8R8G8B8 placeholders.
  void AssignFromArray(const TDynImageDataArray& ADataArray);

  // By value, sharing the list's buffers: do not release it. An all-zero record outside the list.
  TImageData GetImage(int32_t Index) const;
  TImageData Images(int32_t Index) const { return GetImage(Index); }
  // Replaces the image at Index by a copy of Value.
  void SetImage(int32_t Index, const TImageData& Value);
  int32_t ActiveImage() const { return FActiveImage; }
  // Clamped into the list.
  void SetActiveImage(int32_t Value);
  int32_t ImageCount() const { return int32_t(FDataArray.size()); }
  // Grows with 16 x 16 A8R8G8B8 images or releases from the end; negative counts as 0.
  void SetImageCount(int32_t Value);
  bool AllImagesValid() const;
  const TDynImageDataArray& DataArray() const { return FDataArray; }

  // Adding and inserting never change ActiveImage. Inserting into an empty list inserts at 0;
  // an Index outside 0..ImageCount inserts nothing.
  int32_t AddImage(int32_t AWidth, int32_t AHeight, TImageFormat Format);
  int32_t AddImage(const TImageData& Image);
  // -1 when Image is null or not valid.
  int32_t AddImage(const TBaseImage* Image);
  void AddImages(const TDynImageDataArray& Images);
  void AddImages(const TMultiImage& Images);
  void InsertImage(int32_t Index, int32_t AWidth, int32_t AHeight, TImageFormat Format);
  void InsertImage(int32_t Index, const TImageData& Image);
  void InsertImage(int32_t Index, const TBaseImage* Image);
  void InsertImages(int32_t Index, const TDynImageDataArray& Images);
  void InsertImages(int32_t Index, const TMultiImage& Images);
  void ExchangeImages(int32_t Index1, int32_t Index2);
  void DeleteImage(int32_t Index);
  void ReverseImages();
  void ClearAll();
  void ConvertImages(TImageFormat Format);
  void ResizeImages(int32_t NewWidth, int32_t NewHeight, TResizeFilter Filter);

  // On an empty list a 16 x 16 placeholder is made current first, then one image is loaded
  // into it.
  bool LoadFromFile(const std::string& FileName) override;
  bool LoadFromStream(TStream* Stream) override;
  // Load every image of the file into the list; when no format recognises the data the list
  // keeps its images. The first image becomes current.
  void LoadMultiFromFile(const std::string& FileName);
  void LoadMultiFromStream(TStream* Stream);
  bool SaveMultiToFile(const std::string& FileName) const;
  bool SaveMultiToStream(const std::string& Ext, TStream* Stream) const;

  // Free text naming the source of the images (the preview's cache key).
  std::string FileID;

protected:
  void SyncImageData() override;

  TDynImageDataArray FDataArray;
  int32_t FActiveImage = -1;

private:
  // Inserts Count records at Index, made by MakeRecord(i, Record) for i in 0..Count-1.
  void InsertRecords(int32_t Index, int32_t Count, const std::function<void(int32_t, TImageData&)>& MakeRecord);
  // Re-points FPData after the list's storage moved, without touching FActiveImage.
  void RepointCurrentImage();
  void ReleaseAll();
};
