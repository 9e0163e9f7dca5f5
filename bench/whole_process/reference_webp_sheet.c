/* The C reference for WebP input: the frames of an animated WebP composed by libwebp's own
 * animation decoder into a grid sheet of COLUMNS columns, written as 8-bit RGBA by libpng at zlib
 * level 5 with the Paeth filter, on one thread, as reference_sheet.c does for a GIF.
 * Usage: reference_webp_sheet INPUT.webp COLUMNS OUTPUT.png */
#include <string.h>
#include <webp/demux.h>

#include "reference_png.h"

int main(int argc, char** argv) {
  if (argc != 4) Fail("usage: reference_webp_sheet INPUT.webp COLUMNS OUTPUT.png");
  const int Columns = atoi(argv[2]);
  FILE* In = fopen(argv[1], "rb");
  if (!In) Fail("cannot open the input");
  fseek(In, 0, SEEK_END);
  const long Length = ftell(In);
  rewind(In);
  uint8_t* Bytes = malloc((size_t)Length);
  if (!Bytes || fread(Bytes, 1, (size_t)Length, In) != (size_t)Length) Fail("cannot read the input");
  fclose(In);
  const WebPData Data = {Bytes, (size_t)Length};
  WebPAnimDecoderOptions Options;
  WebPAnimDecoderOptionsInit(&Options);
  Options.color_mode = MODE_RGBA;
  Options.use_threads = 0;
  WebPAnimDecoder* Decoder = WebPAnimDecoderNew(&Data, &Options);
  WebPAnimInfo Info;
  if (!Decoder || !WebPAnimDecoderGetInfo(Decoder, &Info)) Fail("cannot read the WebP");
  const int W = (int)Info.canvas_width, H = (int)Info.canvas_height, Count = (int)Info.frame_count;
  const int Cols = Count < Columns ? Count : Columns;
  const int Rows = (Count + Columns - 1) / Columns;
  const size_t SheetW = (size_t)W * Cols, SheetH = (size_t)H * Rows;
  unsigned char* Sheet = calloc(SheetW * SheetH, 4);
  if (!Sheet) Fail("out of memory");
  for (int F = 0; WebPAnimDecoderHasMoreFrames(Decoder); ++F) {
    uint8_t* Canvas = NULL;
    int Timestamp = 0;
    if (!WebPAnimDecoderGetNext(Decoder, &Canvas, &Timestamp)) Fail("cannot decode a frame");
    const size_t CellX = (size_t)(F % Columns) * W, CellY = (size_t)(F / Columns) * H;
    for (int Y = 0; Y < H; ++Y)
      memcpy(Sheet + ((CellY + Y) * SheetW + CellX) * 4, Canvas + (size_t)Y * W * 4, (size_t)W * 4);
  }
  WebPAnimDecoderDelete(Decoder);
  free(Bytes);
  WriteSheetPng(argv[3], Sheet, SheetW, SheetH);
  free(Sheet);
  return 0;
}
