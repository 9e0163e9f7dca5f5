// The I/O layer: TBufferedStream's windows and the file, stream and memory tables.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

#include "ImagingIO.h"
#include "IoTestSupport.h"

namespace {

// The cases below assume that 16000 lies inside the first window and that two full windows fit in
// 40000 bytes.
constexpr int32_t Window = TBufferedStream::BufferSize;

// A memory stream that counts how often the buffered layer really touches it.
class TCountingStream : public TMemoryStream {
public:
  // Every call is counted, including ones that return 0, so a count that stays the same proves the
  // buffered layer served the bytes from its window.
  int64_t Read(void* Buffer, int64_t Count) override {
    ++Reads;
    return TMemoryStream::Read(Buffer, Count);
  }
  int64_t Write(const void* Buffer, int64_t Count) override {
    ++Writes;
    return TMemoryStream::Write(Buffer, Count);
  }
  // Copies the whole backing memory whatever the position is, so a test sees only what has really
  // been written through.
  std::string Bytes() { return std::string(reinterpret_cast<const char*>(Memory()), size_t(Size())); }
  int Reads = 0;
  int Writes = 0;
};

// WriteBuffer writes at the current position, which is 0 for a fresh stream; the rewind makes the
// next reader start at byte 0.
void FillStream(TMemoryStream& Stream, const std::string& Bytes) {
  Stream.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
  Stream.SetPosition(0);
}

// Claims to hold 3 GiB of zeros without holding any.
class THugeStream : public TStream {
public:
  int64_t Read(void* Buffer, int64_t Count) override {
    // Count is clamped to the bytes left; the max with 0 makes a read at or past HugeSize return
    // 0. For example, at HugeSize - 10 a read of 100 returns 10.
    const int64_t Piece = std::max<int64_t>(0, std::min(Count, HugeSize - FPosition));
    std::memset(Buffer, 0, size_t(Piece));
    FPosition += Piece;
    return Piece;
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    // Any origin other than beginning or current counts from HugeSize, and no result is clamped.
    const int64_t Base = Origin == soBeginning ? 0 : Origin == soCurrent ? FPosition : HugeSize;
    FPosition = Base + Offset;
    return FPosition;
  }
  void SetSize(int64_t) override {}
  // 3 << 30 is 3 GiB, above the int32_t maximum, so any layer that keeps 32-bit positions has to
  // reject it.
  static constexpr int64_t HugeSize = int64_t(3) << 30;

private:
  int64_t FPosition = 0;
};

// IO is a copy of the built-in file table, not of the selectable FileIOTable, so tests that swap
// the selection do not change it.
class FileTableTest : public testing::Test {
protected:
  std::string MakeFile(const std::string& Bytes) {
    // The name is always data.bin, so a second call in one test overwrites the first file.
    const std::string Name = Dir.File("data.bin");
    WriteFileBytes(Name, Bytes);
    return Name;
  }
  TTempDir Dir;
  const TIOTable IO = BuiltInFileIOTable;
};

struct TReadCase {
  const char* Name;
  int32_t Position;
  int32_t Count;
  // Expected is the count Read must return; Name becomes the test's suffix.
  int32_t Expected;
};

class BufferedReadTest : public FileTableTest, public testing::WithParamInterface<TReadCase> {};

TEST_P(BufferedReadTest, ReturnsOneContiguousRunClampedToTheEnd) {
  const TReadCase& Case = GetParam();
  const std::string Data = PatternBytes(40000);
  TIOHandle Handle = IO.Open(MakeFile(Data).c_str(), OpenRead);
  // A first small read loads some window, so the case also covers moving away from it.
  char First[3];
  ASSERT_EQ(IO.Read(Handle, First, 3), 3);
  // Seek returns the requested position even past the end, as the PastTheEnd case needs.
  ASSERT_EQ(IO.Seek(Handle, Case.Position, SeekFromStart), Case.Position);
  std::string Buffer(size_t(Case.Count), '\0');
  EXPECT_EQ(IO.Read(Handle, Buffer.data(), Case.Count), Case.Expected);
  if (Case.Expected > 0) {
    EXPECT_EQ(Buffer.substr(0, size_t(Case.Expected)), Data.substr(size_t(Case.Position), size_t(Case.Expected)));
  }
  // Only returned bytes move the position. At or past the end it stays where Seek put it, for
  // example at 50000 for PastTheEnd.
  EXPECT_EQ(IO.Tell(Handle), Case.Expected > 0 ? Case.Position + Case.Expected : Case.Position);
  IO.Close(Handle);
}

// ClampedAtTheEnd traces as 39990 + 100 capped at 40000, which gives 10 bytes.
INSTANTIATE_TEST_SUITE_P(
    Windows, BufferedReadTest,
    testing::Values(TReadCase{"InsideFirstWindow", 10, 100, 100}, TReadCase{"AcrossOneBoundary", Window - 4, 10, 10},
                    TReadCase{"UpToABoundary", 16000, Window - 16000, Window - 16000},
                    TReadCase{"AcrossThreeWindows", 100, 35000, 35000}, TReadCase{"WholeFile", 0, 40000, 40000},
                    TReadCase{"ClampedAtTheEnd", 39990, 100, 10}, TReadCase{"AtTheEnd", 40000, 10, 0},
                    TReadCase{"PastTheEnd", 50000, 10, 0}),
    [](const testing::TestParamInfo<TReadCase>& Info) { return std::string(Info.param.Name); });

TEST_F(FileTableTest, EmptyFileReadsNothingWithoutError) {
  TIOHandle Handle = IO.Open(MakeFile("").c_str(), OpenRead);
  char Byte;
  EXPECT_EQ(IO.Read(Handle, &Byte, 1), 0);
  // On an empty file Eof is already true after a read that returned 0.
  EXPECT_TRUE(IO.Eof(Handle));
  IO.Close(Handle);
}

TEST_F(FileTableTest, WritingFortyThousandBytesWritesTwoWindowsThenTheRestOnClose) {
  const std::string Name = Dir.File("out.bin");
  const std::string Data = PatternBytes(40000, 7);
  TIOHandle Handle = IO.Open(Name.c_str(), OpenCreate);
  EXPECT_EQ(IO.Write(Handle, Data.data(), 40000), 40000);
  // Before Close only the full windows have reached the disk; the remaining 40000 - 2 * Window
  // bytes are still buffered and are written by Close.
  EXPECT_EQ(std::filesystem::file_size(Name), uintmax_t(2 * Window));
  EXPECT_EQ(IO.Tell(Handle), 40000);
  IO.Close(Handle);
  EXPECT_EQ(std::filesystem::file_size(Name), 40000u);
  EXPECT_EQ(ReadFileBytes(Name), Data);
}

struct TOverwriteCase {
  const char* Name;
  size_t FileSize;
  int32_t Position;
  int32_t Count;
};

class OverwriteTest : public FileTableTest, public testing::WithParamInterface<TOverwriteCase> {};

TEST_P(OverwriteTest, KeepsTheBytesAroundTheWrittenRange) {
  const TOverwriteCase& Case = GetParam();
  const std::string Original = PatternBytes(Case.FileSize, 1);
  const std::string Patch = PatternBytes(size_t(Case.Count), 2);
  const std::string Name = MakeFile(Original);
  TIOHandle Handle = IO.Open(Name.c_str(), OpenReadWrite);
  IO.Seek(Handle, Case.Position, SeekFromStart);
  EXPECT_EQ(IO.Write(Handle, Patch.data(), Case.Count), Case.Count);
  IO.Close(Handle);
  std::string Expected = Original;
  // The expected bytes grow when the patch ends past the file. For GrowingTheFile, 30000 + 20000 =
  // 50000 exceeds 40000, so Expected grows to 50000 before the patch is laid over it.
  Expected.resize(std::max(Original.size(), size_t(Case.Position + Case.Count)));
  Expected.replace(size_t(Case.Position), Patch.size(), Patch);
  EXPECT_EQ(ReadFileBytes(Name), Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, OverwriteTest,
    testing::Values(TOverwriteCase{"SmallFile", 100, 10, 5}, TOverwriteCase{"AcrossABoundary", 40000, Window - 6, 12},
                    TOverwriteCase{"SecondWindowOnly", 40000, Window + 100, 50},
                    TOverwriteCase{"GrowingTheFile", 40000, 30000, 20000},
                    TOverwriteCase{"EndingOnABoundary", 40000, Window, Window},
                    TOverwriteCase{"AllOfIt", 40000, 0, 40000}),
    [](const testing::TestParamInfo<TOverwriteCase>& Info) { return std::string(Info.param.Name); });

TEST_F(FileTableTest, OpenFailuresAndInvalidModes) {
  // Opening a missing file for reading throws EFOpenError.
  EXPECT_THROW(IO.Open(Dir.File("missing.bin").c_str(), OpenRead), EFOpenError);
  // OpenReadWrite creates what does not exist.
  TIOHandle Handle = IO.Open(Dir.File("new.bin").c_str(), OpenReadWrite);
  IO.Close(Handle);
  EXPECT_TRUE(std::filesystem::exists(Dir.File("new.bin")));
  try {
    // 7 is not a defined open mode. The test requires an EAssertionFailed whose message names
    // ImagingIO.
    IO.Open(Dir.File("x.bin").c_str(), TIOOpenMode(7));
    FAIL() << "no assertion";
  } catch (const EAssertionFailed& E) {
    EXPECT_NE(E.Message().find("ImagingIO"), std::string::npos) << E.Message();
  }
}

TEST(BufferedStreamTest, ReadsAndSeeksInsideTheWindowDoNotTouchTheStream) {
  TCountingStream Stream;
  FillStream(Stream, PatternBytes(40000));
  auto Buffered = std::make_unique<TBufferedStream>(&Stream);
  char Buffer[Window];
  // A read of exactly Window bytes ends on the boundary without loading the next window.
  EXPECT_EQ(Buffered->Read(Buffer, Window), Window); // ends exactly on the boundary
  EXPECT_EQ(Stream.Reads, 1);
  EXPECT_EQ(Buffered->Read(Buffer, 10), 10); // loads the following window
  EXPECT_EQ(Stream.Reads, 2);
  Buffered->Seek(Window + 5000, SeekFromStart);
  EXPECT_EQ(Buffered->Read(Buffer, 4), 4);
  // Seeking to Window + 5000 and reading 4 reaches Window + 5004, and stepping back 2 gives Window
  // + 5002. All of this stays inside window 1, so the count stays at 2.
  Buffered->Seek(-2, SeekFromCurrent);
  EXPECT_EQ(Buffered->Read(Buffer, 4), 4);
  EXPECT_EQ(Stream.Reads, 2);
  EXPECT_EQ(Buffered->Position(), Window + 5006);
  // Destroying the buffered stream must leave the wrapped stream at the reader's logical position,
  // not at the end of the loaded window.
  Buffered.reset();
  // The wrapped stream ends up where the reader stopped.
  EXPECT_EQ(Stream.Position(), Window + 5006);
}

TEST(BufferedStreamTest, WrittenBytesStayBufferedUntilTheWindowMoves) {
  TCountingStream Stream;
  const std::string Original = PatternBytes(40000);
  FillStream(Stream, Original);
  TBufferedStream Buffered(&Stream);
  Buffered.Seek(100, SeekFromStart);
  EXPECT_EQ(Buffered.Write("HELLO", 5), 5);
  // The write only changes the window, so the wrapped stream still holds the original bytes.
  EXPECT_EQ(Stream.Writes, 1); // only FillStream's
  EXPECT_EQ(Stream.Bytes(), Original);
  Buffered.Seek(100, SeekFromStart);
  char Back[5];
  // Reading back through the buffered layer returns the unflushed bytes from the window.
  EXPECT_EQ(Buffered.Read(Back, 5), 5);
  EXPECT_EQ(std::string(Back, 5), "HELLO");
  // Position 20000 lies outside window 0, so moving there flushes the changed window in one Write.
  Buffered.Seek(20000, SeekFromStart);
  EXPECT_EQ(Stream.Writes, 2);
  EXPECT_EQ(Stream.Bytes().substr(98, 9), Original.substr(98, 2) + "HELLO" + Original.substr(105, 2));
}

TEST(BufferedStreamTest, WritingPastTheEndLeavesAZeroGap) {
  TMemoryStream Stream;
  FillStream(Stream, PatternBytes(40000));
  {
    TBufferedStream Buffered(&Stream);
    char Buffer[100];
    Buffered.Read(Buffer, 100); // fills the buffer with window 0's bytes
    Buffered.Seek(50000, SeekFromStart);
    Buffered.Write("END", 3);
  }
  // The closing brace destroyed Buffered, which flushed END at 50000, so the size becomes 50003
  // and bytes 40000 to 49999 must read as zeros.
  ASSERT_EQ(Stream.Size(), 50003);
  const std::string Gap(reinterpret_cast<const char*>(Stream.Memory()) + 40000, 10000);
  EXPECT_EQ(Gap, std::string(10000, '\0'));
}

TEST(BufferedStreamTest, DataBeyondTwoGiBFailsInsteadOfWrapping) {
  THugeStream Huge;
  try {
    // Constructing over a stream whose size does not fit in 32 bits must throw an error that
    // mentions the 2 GiB limit.
    TBufferedStream Buffered(&Huge);
    FAIL() << "no error";
  } catch (const EImagingError& E) {
    EXPECT_NE(E.Message().find("beyond the 2 GiB"), std::string::npos) << E.Message();
  }
  TMemoryStream Stream;
  TBufferedStream Buffered(&Stream);
  // NearLimit is INT32_MAX - 4. Seeking there is allowed, but a 10-byte write or a seek of +10
  // would pass INT32_MAX, and both must throw.
  const int32_t NearLimit = std::numeric_limits<int32_t>::max() - 4;
  EXPECT_EQ(Buffered.Seek(NearLimit, SeekFromStart), NearLimit);
  EXPECT_THROW(Buffered.Write("0123456789", 10), EImagingError);
  EXPECT_THROW(Buffered.Seek(10, SeekFromCurrent), EImagingError);

  Huge.Seek(THugeStream::HugeSize - 10, soBeginning);
  // The stream table's Tell cannot express 3 GiB - 10 as a 32-bit value, so it throws. Eof
  // compares at 64 bits and sees a position below the size.
  EXPECT_THROW(StreamIOTable.Tell(&Huge), EImagingError);
  EXPECT_FALSE(StreamIOTable.Eof(&Huge)); // compared at full width

  TMemoryBlockHandle Block = MakeMemoryHandle(nullptr, 0);
  // Position is set directly because a Seek on an empty block cannot reach NearLimit; the next
  // Seek of +10 must then throw.
  Block.Position = NearLimit;
  EXPECT_THROW(MemoryIOTable.Seek(&Block, 10, SeekFromCurrent), EImagingError);
}

// ---- The same operations through the three tables ----

enum TTableKind { FileTable, StreamTable, MemoryTable };

// OpenOver picks the table for the parameter and stores it in IO. Stream, Block and Memory are
// members so the data behind a handle lives as long as the test.
class IOTableTest : public testing::TestWithParam<TTableKind> {
protected:
  // Opens a handle over Bytes through the table under test.
  TIOHandle OpenOver(const std::string& Bytes) {
    switch (GetParam()) {
    case FileTable:
      IO = BuiltInFileIOTable;
      WriteFileBytes(Dir.File("t.bin"), Bytes);
      // The file is opened OpenReadWrite; the write test below still expects writes through the
      // stream and memory handles opened with OpenRead.
      return IO.Open(Dir.File("t.bin").c_str(), OpenReadWrite);
    case StreamTable:
      IO = StreamIOTable;
      FillStream(Stream, Bytes);
      return IO.Open(&Stream, OpenRead);
    case MemoryTable:
      IO = MemoryIOTable;
      // Block copies the bytes so the memory handle points into storage owned by the fixture.
      Block = Bytes;
      Memory = MakeMemoryHandle(Block.data(), int32_t(Block.size()));
      return IO.Open(&Memory, OpenRead);
    }
    // Reached only for a value outside the enum.
    return nullptr;
  }
  TTempDir Dir;
  TIOTable IO;
  TMemoryStream Stream;
  std::string Block;
  TMemoryBlockHandle Memory;
};

TEST_P(IOTableTest, EofIsTrueExactlyAtTheSize) {
  TIOHandle Handle = OpenOver(PatternBytes(100));
  EXPECT_FALSE(IO.Eof(Handle));
  // Eof is true exactly at size 100 and false one byte earlier at 99.
  EXPECT_EQ(IO.Seek(Handle, 0, SeekFromEnd), 100);
  EXPECT_TRUE(IO.Eof(Handle));
  EXPECT_EQ(IO.Seek(Handle, -1, SeekFromCurrent), 99);
  EXPECT_FALSE(IO.Eof(Handle));
  IO.Close(Handle);
}

TEST_P(IOTableTest, ReadsAtTheEndAreShortThenEmpty) {
  const std::string Data = PatternBytes(100);
  TIOHandle Handle = OpenOver(Data);
  char Buffer[10];
  IO.Seek(Handle, 95, SeekFromStart);
  // From 95 only 5 of the requested 10 bytes exist; the next read returns 0 and leaves the
  // position at 100.
  EXPECT_EQ(IO.Read(Handle, Buffer, 10), 5);
  EXPECT_EQ(std::string(Buffer, 5), Data.substr(95));
  EXPECT_EQ(IO.Tell(Handle), 100);
  EXPECT_EQ(IO.Read(Handle, Buffer, 10), 0);
  EXPECT_EQ(IO.Tell(Handle), 100);
  IO.Close(Handle);
}

TEST_P(IOTableTest, MeasureInputLeavesThePosition) {
  TIOHandle Handle = OpenOver(PatternBytes(30000));
  IO.Seek(Handle, 1234, SeekFromStart);
  // MeasureInput returns the total size and must restore the position it found, here 1234.
  EXPECT_EQ(MeasureInput(IO, Handle), 30000);
  EXPECT_EQ(IO.Tell(Handle), 1234);
  IO.Close(Handle);
}

TEST_P(IOTableTest, WritesGrowFilesAndStreamsButNeverAMemoryBlock) {
  TIOHandle Handle = OpenOver(PatternBytes(100));
  IO.Seek(Handle, 95, SeekFromStart);
  const int32_t Written = IO.Write(Handle, "0123456789", 10);
  const int32_t Size = MeasureInput(IO, Handle);
  IO.Close(Handle);
  // A memory block never grows, so a 10-byte write at 95 stores only 5 bytes and the size stays
  // 100. Files and streams grow to 105.
  EXPECT_EQ(Written, GetParam() == MemoryTable ? 5 : 10);
  EXPECT_EQ(Size, GetParam() == MemoryTable ? 100 : 105);
}

TEST_P(IOTableTest, InvalidSeekOrigin) {
  TIOHandle Handle = OpenOver(PatternBytes(100));
  IO.Seek(Handle, 40, SeekFromStart);
  // Origin 3 is undefined and each table answers differently: the file table throws, the stream
  // table returns -1 and the memory table returns its unchanged position. In every case Tell still
  // reports 40.
  switch (GetParam()) {
  case FileTable:
    try {
      IO.Seek(Handle, 0, TIOSeekOrigin(3));
      ADD_FAILURE() << "no error";
    } catch (const EStreamError& E) {
      EXPECT_EQ(E.Message(), "TBufferedStream.Seek: invalid origin");
    }
    break;
  case StreamTable: EXPECT_EQ(IO.Seek(Handle, 5, TIOSeekOrigin(3)), -1); break;
  case MemoryTable: EXPECT_EQ(IO.Seek(Handle, 5, TIOSeekOrigin(3)), 40); break;
  }
  EXPECT_EQ(IO.Tell(Handle), 40);
  IO.Close(Handle);
}

INSTANTIATE_TEST_SUITE_P(Tables, IOTableTest, testing::Values(FileTable, StreamTable, MemoryTable),
                         [](const testing::TestParamInfo<TTableKind>& Info) {
                           return std::string(Info.param == FileTable     ? "File"
                                              : Info.param == StreamTable ? "Stream"
                                                                          : "Memory");
                         });

TEST(MemoryTableTest, PositionsOutsideTheBlockMoveNothing) {
  std::string Block = PatternBytes(100);
  TMemoryBlockHandle Handle = MakeMemoryHandle(Block.data(), 100);
  char Buffer[8] = {};
  // Negative positions are kept as given, and reads and writes at -5 or 500 move no bytes, so
  // Block keeps its pattern.
  EXPECT_EQ(MemoryIOTable.Seek(&Handle, -5, SeekFromStart), -5); // not clamped
  EXPECT_EQ(MemoryIOTable.Read(&Handle, Buffer, 8), 0);
  EXPECT_EQ(MemoryIOTable.Write(&Handle, Buffer, 8), 0);
  EXPECT_EQ(MemoryIOTable.Seek(&Handle, 500, SeekFromStart), 500);
  EXPECT_EQ(MemoryIOTable.Read(&Handle, Buffer, 8), 0);
  EXPECT_EQ(Block, PatternBytes(100));
}

TEST(IOSelectionTest, CurrentIOFollowsTheSelectedTable) {
  // CurrentIO follows the last Use call; the Read pointers identify which table is selected.
  UseMemoryIO();
  EXPECT_EQ(CurrentIO().Read, MemoryIOTable.Read);
  UseStreamIO();
  EXPECT_EQ(CurrentIO().Read, StreamIOTable.Read);
  // UseFileIO takes FileIOTable as it is at the time of the call, so the assignment must come
  // first. RestoreFileIO puts back the built-in table, which leaves the selection on the built-in
  // file table for later tests.
  FileIOTable = MemoryIOTable;
  UseFileIO();
  EXPECT_EQ(CurrentIO().Read, MemoryIOTable.Read);
  RestoreFileIO();
  UseFileIO();
  EXPECT_EQ(CurrentIO().Read, BuiltInFileIOTable.Read);
}

} // namespace
