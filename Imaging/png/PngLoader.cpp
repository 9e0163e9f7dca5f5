// The chunk loop of the PNG family reader: which chunk goes to which frame.
#include "PngLoader.h"

#include <algorithm>

#include "ImagingErrors.h"
#include "ImagingUtility.h"

namespace ImagingNetworkGraphics {

namespace {

constexpr uint32_t ChunkCrcSize = 4;
constexpr int32_t ChunkHeaderSize = 8;
constexpr uint32_t SequenceNumberSize = 4;

// PLTE and tRNS follow the same rule: before any frame they are global; a frame keeps the first
// one it gets; an empty chunk gives the frame a copy of the global table.
void AssignColorTable(std::vector<uint8_t>& FrameTable, const std::vector<uint8_t>& ChunkData,
                      const std::vector<uint8_t>& GlobalTable) {
  if (!FrameTable.empty())
    return;
  FrameTable = (!ChunkData.empty() || GlobalTable.empty()) ? ChunkData : GlobalTable;
}

} // namespace

void TNGFileLoader::RequireLength(TChunkCode Code, size_t Needed) const {
  if (FChunkData.size() < Needed)
    RaiseImagingError("The %s chunk is too short (%d bytes, %d expected). File may be corrupted.",
                      {ChunkCodeName(Code), FChunkData.size(), Needed});
}

TFrameInfo& TNGFileLoader::RequireLastFrame(TChunkCode Code) {
  TFrameInfo* Frame = GetLastFrame();
  if (Frame == nullptr)
    RaiseImagingError("The %s chunk comes before the image header. File may be corrupted.",
                      {ChunkCodeName(Code)});
  return *Frame;
}

void TNGFileLoader::ReadChunkData(TIOHandle Handle, TChunkCode Code, uint32_t Length) {
  // The length field is outside data: check it against what the file holds before allocating.
  const int64_t Remaining = int64_t(FDataSize) - FIO.Tell(Handle);
  if (int64_t(Length) > Remaining)
    RaiseImagingError("Error when reading %s chunk data. File may be corrupted.",
                      {ChunkCodeName(Code)});
  FChunkData.assign(Length, 0);
  const int32_t Read = Length > 0 ? FIO.Read(Handle, FChunkData.data(), int32_t(Length)) : 0;
  if (uint32_t(Read) != Length)
    RaiseImagingError("Error when reading %s chunk data. File may be corrupted.",
                      {ChunkCodeName(Code)});
  uint8_t Crc[ChunkCrcSize];
  FIO.Read(Handle, Crc, ChunkCrcSize);
}

void TNGFileLoader::HandleChunk(TChunkCode Code) {
  switch (Code) {
  case IHDRChunk: {
    RequireLength(Code, TIHDR::DataSize);
    TFrameInfo& Frame = AddFrameInfo();
    Frame.IHDR = DecodeIHDR(FChunkData.data());
    Frame.FrameWidth = int32_t(std::min<uint32_t>(Frame.IHDR.Width, INT32_MAX));
    Frame.FrameHeight = int32_t(std::min<uint32_t>(Frame.IHDR.Height, INT32_MAX));
    break;
  }
  case acTLChunk:
    RequireLength(Code, TacTL::DataSize);
    FileType = ngAPNG;
    acTL = DecodeacTL(FChunkData.data());
    break;
  case fcTLChunk: {
    RequireLength(Code, TfcTL::DataSize);
    TFrameInfo* Frame = &RequireLastFrame(Code);
    // The default image is the first animation frame when its fcTL precedes its IDAT.
    if (Frames.size() != 1 || Frame->HasImageData()) {
      Frame = &AddFrameInfo();
      Frame->AssignSharedProps(*Frames.front());
    }
    Frame->fcTL = DecodefcTL(FChunkData.data());
    Frame->FrameWidth = int32_t(std::min<uint32_t>(Frame->fcTL.Width, INT32_MAX));
    Frame->FrameHeight = int32_t(std::min<uint32_t>(Frame->fcTL.Height, INT32_MAX));
    Frame->IsJpegFrame = false;
    break;
  }
  case PLTEChunk:
    if (Frames.empty())
      GlobalPalette = FChunkData;
    else
      AssignColorTable(Frames.back()->Palette, FChunkData, GlobalPalette);
    break;
  case tRNSChunk:
    if (Frames.empty())
      GlobalTransparency = FChunkData;
    else
      AssignColorTable(Frames.back()->Transparency, FChunkData, GlobalTransparency);
    break;
  case bKGDChunk: {
    TFrameInfo& Frame = RequireLastFrame(Code);
    if (Frame.Background.empty())
      Frame.Background = FChunkData;
    break;
  }
  case pHYsChunk:
    RequireLength(Code, TpHYs::DataSize);
    RequireLastFrame(Code).pHYs = DecodepHYs(FChunkData.data());
    break;
  case JHDRChunk: {
    RequireLength(Code, TJHDR::DataSize);
    TFrameInfo& Frame = AddFrameInfo();
    Frame.IsJpegFrame = true;
    Frame.JHDR = DecodeJHDR(FChunkData.data());
    break;
  }
  case JDATChunk: {
    auto& Memory = RequireLastFrame(Code).JDATMemory;
    Memory.insert(Memory.end(), FChunkData.begin(), FChunkData.end());
    break;
  }
  case JDAAChunk: {
    auto& Memory = RequireLastFrame(Code).JDAAMemory;
    Memory.insert(Memory.end(), FChunkData.begin(), FChunkData.end());
    break;
  }
  default:
    break;
  }
}

bool TNGFileLoader::LoadFile(TIOHandle Handle) {
  FIO = CurrentIO();
  FKeepImageData = true;
  return WalkChunks(Handle);
}

bool TNGFileLoader::ScanFile(const TIOTable& IO, TIOHandle Handle, bool BrowserChecks) {
  FIO = IO;
  FKeepImageData = false;
  FBrowserChecks = BrowserChecks;
  const bool Read = WalkChunks(Handle);
  FBrowserChecks = false;
  return Read;
}

void TNGFileLoader::Fault(size_t Frame, const std::string& What) {
  if (!BrowserFault.empty()) return;
  BrowserStop = std::min(Frame, Frames.size());
  BrowserFault = What;
}

bool TNGFileLoader::CrcMatches(TIOHandle Handle, TChunkCode Code, int64_t DataStart, uint32_t Length) {
  const int32_t Position = FIO.Tell(Handle);
  if (DataStart + int64_t(Length) + int64_t(ChunkCrcSize) > FDataSize) return true; // cut short: another fault
  uint32_t Crc = 0xFFFFFFFF;
  uint8_t Type[4] = {uint8_t(Code >> 24), uint8_t(Code >> 16), uint8_t(Code >> 8), uint8_t(Code)};
  UpdateCrc32(Crc, Type, 4);
  FIO.Seek(Handle, int32_t(DataStart), SeekFromStart);
  uint8_t Buffer[16384];
  for (uint32_t Left = Length; Left > 0;) {
    const int32_t Step = int32_t(std::min<uint32_t>(Left, sizeof(Buffer)));
    if (FIO.Read(Handle, Buffer, Step) != Step) break;
    UpdateCrc32(Crc, Buffer, size_t(Step));
    Left -= uint32_t(Step);
  }
  uint8_t Stored[ChunkCrcSize] = {};
  FIO.Read(Handle, Stored, ChunkCrcSize);
  FIO.Seek(Handle, Position, SeekFromStart);
  return ~Crc == ReadBigEndian32(Stored);
}

bool TNGFileLoader::WalkChunks(TIOHandle Handle) {
  Clear();
  FDataSize = MeasureInput(FIO, Handle);
  FSeenImageData = false;
  FEarlyfcTL.clear();
  FNextSequence = 0;
  BrowserStop = 0;
  BrowserFault.clear();
  BrowserStopShownInPart = false;
  BrowserCut = false;
  BrowserDataAtEnd = false;

  TChar8 Signature{};
  if (FIO.Read(Handle, Signature.data(), int32_t(Signature.size())) != int32_t(Signature.size()))
    return false;
  if (Signature == PNGSignature)
    FileType = ngPNG;
  else if (Signature == MNGSignature)
    FileType = ngMNG;
  else if (Signature == JNGSignature)
    FileType = ngJNG;
  else
    return false;
  const bool IsMNG = FileType == ngMNG;

  uint8_t Header[ChunkHeaderSize];
  auto ReadChunkHeader = [&](uint32_t& Length, TChunkCode& Code) {
    if (FIO.Read(Handle, Header, ChunkHeaderSize) != ChunkHeaderSize)
      return false;
    Length = ReadBigEndian32(Header);
    Code = ReadBigEndian32(Header + 4);
    return true;
  };

  uint32_t Length = 0;
  TChunkCode Code = 0, LastCode = 0;
  if (IsMNG) {
    if (!ReadChunkHeader(Length, Code))
      return true;
    ReadChunkData(Handle, Code, Length);
    RequireLength(Code, TMHDR::DataSize);
    MHDR = DecodeMHDR(FChunkData.data());
  }

  // A file that ends without IEND still gives what it held; a header cut short ends it too.
  while (FIO.Tell(Handle) < FDataSize && ReadChunkHeader(Length, Code)) {
    LastCode = Code;
    if (FBrowserChecks && !BrowserCheckChunk(Handle, Code, Length)) break;
    // A file is animated only when acTL comes before the first image data; frame chunks of a
    // file that is not animated describe nothing this reader can honour. An fcTL before the
    // acTL may still describe the default image: it is kept until the image data decides.
    if (Code == fcTLChunk && FileType != ngAPNG && !FSeenImageData) {
      ReadChunkData(Handle, Code, Length);
      FEarlyfcTL = FChunkData;
      continue;
    }
    const bool Ignored = (Code == acTLChunk && FSeenImageData) ||
                         ((Code == fcTLChunk || Code == fdATChunk) && FileType != ngAPNG);
    if (Code == IDATChunk || Code == fdATChunk) {
      if (Ignored) {
        SkipChunkData(Handle, Length);
        continue;
      }
      if (!FEarlyfcTL.empty()) {
        if (FileType == ngAPNG) {
          FChunkData = std::move(FEarlyfcTL);
          HandleChunk(fcTLChunk);
        }
        FEarlyfcTL.clear();
      }
      ReadImageData(Handle, Code, Length);
      if (Code == IDATChunk)
        FSeenImageData = true;
      continue;
    }
    const bool Handled = !Ignored && (Code == IHDRChunk || Code == acTLChunk || Code == fcTLChunk ||
                                      Code == PLTEChunk || Code == tRNSChunk || Code == bKGDChunk ||
                                      Code == pHYsChunk || Code == JHDRChunk || Code == JDATChunk ||
                                      Code == JDAAChunk || Code == IENDChunk || Code == MENDChunk);
    if (!Handled) {
      SkipChunkData(Handle, Length);
      continue;
    }
    ReadChunkData(Handle, Code, Length);
    HandleChunk(Code);
    if (Code == fcTLChunk)
      FEarlyfcTL.clear(); // a later fcTL for the same image overrides the early one
    if (Code == MENDChunk || (Code == IENDChunk && !IsMNG))
      break;
  }
  FChunkData = {};
  if (FBrowserChecks && BrowserFault.empty()) {
    BrowserStop = Frames.size();
    BrowserDataAtEnd = LastCode == IDATChunk || LastCode == fdATChunk;
  }
  return true;
}

bool TNGFileLoader::BrowserCheckChunk(TIOHandle Handle, TChunkCode Code, uint32_t Length) {
  const bool Animation = Code == acTLChunk || Code == fcTLChunk || Code == fdATChunk;
  const bool Checked = Animation || Code == IHDRChunk || Code == PLTEChunk || Code == IDATChunk;
  if (!Checked) return true;
  // The frame the chunk belongs to: an fcTL starts one (but the default image's own), the
  // others go to the frame they follow.
  const bool DefaultImagesControl = Code == fcTLChunk && Frames.size() == 1 && !Frames[0]->HasImageData();
  const size_t Frame = Code == fcTLChunk && !DefaultImagesControl ? Frames.size()
                       : Code == IDATChunk || Frames.empty() ? 0
                                                             : Frames.size() - 1;
  const int64_t DataStart = FIO.Tell(Handle);
  if (DataStart + int64_t(Length) + int64_t(ChunkCrcSize) > FDataSize) {
    Fault(Frame, "the file is cut short in its " + ChunkCodeName(Code) + " chunk");
    BrowserCut = true;
    if (Code == IDATChunk || (Code == fdATChunk && FSeenImageData && FileType == ngAPNG && !Frames.empty()))
      KeepCutImageData(Handle, Code, DataStart);
    return false;
  }
  if (Code == fdATChunk && !FSeenImageData) {
    Fault(0, "its frame data (fdAT) comes before its image data (IDAT)");
    return false;
  }
  // An acTL of no frames makes Chromium read the file as a still: its frame chunks after the
  // image data go unread, and of an fcTL before it only the sequence number counts.
  const bool Still = Animation && FileType == ngAPNG && acTL.NumFrames == 0;
  if (Still && FSeenImageData) return true;
  // Chromium hands frame data to its decoder without checking the CRC (it is that of the fdAT).
  if (Code != fdATChunk && !Still && !CrcMatches(Handle, Code, DataStart, Length)) {
    Fault(Frame, "its " + ChunkCodeName(Code) + " chunk is damaged (its CRC does not match)");
    return false;
  }
  if ((Code == fcTLChunk || Code == fdATChunk) && (FileType == ngAPNG || Code == fcTLChunk)) {
    uint8_t Sequence[4] = {};
    if (Length < 4 || FIO.Read(Handle, Sequence, 4) != 4) return true; // too short: the walk refuses it
    FIO.Seek(Handle, int32_t(DataStart), SeekFromStart);
    const uint32_t Number = ReadBigEndian32(Sequence);
    if (Number != FNextSequence) {
      Fault(Frame, FormatText("its %s chunk has sequence number %u where %u belongs",
                              {ChunkCodeName(Code), Number, FNextSequence}));
      // Chromium still shows the frame whose data this is, but none of its data.
      if (Code == fdATChunk) {
        BrowserStopShownInPart = true;
        Frames.back()->DataPieces.clear();
      }
      return false;
    }
    ++FNextSequence;
  }
  if (Code == fcTLChunk && Length >= TfcTL::DataSize && !Frames.empty() && !Still) {
    uint8_t Data[TfcTL::DataSize];
    FIO.Read(Handle, Data, int32_t(TfcTL::DataSize));
    FIO.Seek(Handle, int32_t(DataStart), SeekFromStart);
    const TfcTL Control = DecodefcTL(Data);
    const TIHDR& Header = Frames[0]->IHDR;
    if (Control.Width == 0 || Control.Height == 0 || uint64_t(Control.XOffset) + Control.Width > Header.Width ||
        uint64_t(Control.YOffset) + Control.Height > Header.Height) {
      Fault(Frame, FormatText("its frame of %u x %u at (%u, %u) does not lie inside the canvas of %u x %u",
                              {Control.Width, Control.Height, Control.XOffset, Control.YOffset, Header.Width,
                               Header.Height}));
      return false;
    }
  }
  return true;
}

void TNGFileLoader::KeepCutImageData(TIOHandle Handle, TChunkCode Code, int64_t DataStart) {
  BrowserStopShownInPart = true;
  if (Frames.empty()) return;
  int64_t Start = DataStart;
  if (Code == fdATChunk) {
    // Its sequence number must be there and right for Chromium to take its data.
    uint8_t Sequence[4] = {};
    if (FDataSize - DataStart < 4 || FIO.Read(Handle, Sequence, 4) != 4) return;
    FIO.Seek(Handle, int32_t(DataStart), SeekFromStart);
    if (ReadBigEndian32(Sequence) != FNextSequence) {
      Frames.back()->DataPieces.clear();
      return;
    }
    Start += 4;
  }
  if (FDataSize > Start) Frames.back()->DataPieces.push_back({Start, uint32_t(FDataSize - Start)});
}

void TNGFileLoader::SkipChunkData(TIOHandle Handle, uint32_t Length) {
  const int64_t Target = int64_t(FIO.Tell(Handle)) + Length + ChunkCrcSize;
  // Past the end there is nothing left to read; stop there rather than overflow the offset.
  FIO.Seek(Handle, int32_t(std::min<int64_t>(Target, FDataSize)), SeekFromStart);
}

void TNGFileLoader::ReadImageData(TIOHandle Handle, TChunkCode Code, uint32_t Length) {
  TFrameInfo& Frame = RequireLastFrame(Code);
  const int64_t Remaining = int64_t(FDataSize) - FIO.Tell(Handle);
  uint32_t Skip = 0;
  if (Code == fdATChunk) {
    // The sequence number is not needed: frames are taken in file order.
    if (Length < SequenceNumberSize)
      RaiseImagingError("The %s chunk is too short (%d bytes, %d expected). File may be corrupted.",
                        {ChunkCodeName(Code), Length, SequenceNumberSize});
    Skip = SequenceNumberSize;
  }
  if (int64_t(Length) > Remaining)
    RaiseImagingError("Error when reading %s chunk data. File may be corrupted.",
                      {ChunkCodeName(Code)});
  // Read straight into the frame's buffer: IDAT is the bulk of the file.
  uint8_t SequenceNumber[SequenceNumberSize];
  if (Skip > 0)
    FIO.Read(Handle, SequenceNumber, int32_t(Skip));
  const uint32_t DataLength = Length - Skip;
  if (!FKeepImageData) {
    if (DataLength > 0)
      Frame.DataPieces.push_back({FIO.Tell(Handle), DataLength});
    SkipChunkData(Handle, DataLength);
    return;
  }
  const size_t Start = Frame.IDATMemory.size();
  Frame.IDATMemory.resize(Start + DataLength);
  if (DataLength > 0 &&
      FIO.Read(Handle, Frame.IDATMemory.data() + Start, int32_t(DataLength)) != int32_t(DataLength))
    RaiseImagingError("Error when reading %s chunk data. File may be corrupted.",
                      {ChunkCodeName(Code)});
  uint8_t Crc[ChunkCrcSize];
  FIO.Read(Handle, Crc, ChunkCrcSize);
}

void TNGFileLoader::ReadFrameData(TIOHandle Handle, TFrameInfo& Frame) {
  size_t Total = 0;
  for (const TFrameInfo::TDataPiece& Piece : Frame.DataPieces)
    Total += Piece.Length;
  Frame.IDATMemory.resize(Total);
  uint8_t* Out = Frame.IDATMemory.data();
  for (const TFrameInfo::TDataPiece& Piece : Frame.DataPieces) {
    // The scan checked every piece against the file's size; a file changed since then is cut.
    FIO.Seek(Handle, int32_t(Piece.Offset), SeekFromStart);
    if (FIO.Read(Handle, Out, int32_t(Piece.Length)) != int32_t(Piece.Length))
      RaiseImagingError("The image data of frame %d cannot be read again. File may be corrupted.", {Frame.Index});
    Out += Piece.Length;
  }
}

} // namespace ImagingNetworkGraphics
