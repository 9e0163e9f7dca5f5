/* The C reference for WebP input: the frames of an animated WebP composed by libwebp's own
 * animation decoder into a grid sheet of COLUMNS columns, written as 8-bit RGBA by libpng at zlib
 * level 5 with the Paeth filter, on one thread, as reference_sheet.c does for a GIF.
 * Usage: reference_webp_sheet INPUT.webp COLUMNS OUTPUT.png */
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <webp/demux.h>

static void Fail(const char* What) {
  fprintf(stderr, "reference_webp_sheet: %s\n", What);
  exit(1);
}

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
  FILE* Out = fopen(argv[3], "wb");
  if (!Out) Fail("cannot create the output");
  png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
  png_infop PngInfo = png_create_info_struct(Png);
  if (setjmp(png_jmpbuf(Png))) Fail("libpng failed");
  png_init_io(Png, Out);
  png_set_compression_level(Png, 5);
  png_set_filter(Png, 0, PNG_FILTER_PAETH);
  png_set_IHDR(Png, PngInfo, (png_uint_32)SheetW, (png_uint_32)SheetH, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(Png, PngInfo);
  for (size_t Y = 0; Y < SheetH; ++Y) png_write_row(Png, Sheet + Y * SheetW * 4);
  png_write_end(Png, NULL);
  png_destroy_write_struct(&Png, &PngInfo);
  fclose(Out);
  free(Sheet);
  return 0;
}
