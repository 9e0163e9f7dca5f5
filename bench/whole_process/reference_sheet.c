/* The C reference of the whole-process benchmark: a GIF composed frame by frame with giflib
 * (disposal and transparency as the GIF format describes them) into a grid sheet of COLUMNS
 * columns, written as 8-bit RGBA by libpng at zlib level 5 with the Paeth filter, on one thread.
 * Usage: reference_sheet INPUT.gif COLUMNS OUTPUT.png */
#include <gif_lib.h>
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void Fail(const char* What) {
  fprintf(stderr, "reference_sheet: %s\n", What);
  exit(1);
}

int main(int argc, char** argv) {
  if (argc != 4) Fail("usage: reference_sheet INPUT.gif COLUMNS OUTPUT.png");
  const int Columns = atoi(argv[2]);
  int Error = 0;
  GifFileType* Gif = DGifOpenFileName(argv[1], &Error);
  if (!Gif || DGifSlurp(Gif) != GIF_OK) Fail("cannot read the GIF");
  const int W = Gif->SWidth, H = Gif->SHeight, Count = Gif->ImageCount;
  const int Cols = Count < Columns ? Count : Columns;
  const int Rows = (Count + Columns - 1) / Columns;
  const size_t SheetW = (size_t)W * Cols, SheetH = (size_t)H * Rows;
  unsigned char* Sheet = calloc(SheetW * SheetH, 4);
  unsigned char* Canvas = calloc((size_t)W * H, 4);
  unsigned char* Saved = malloc((size_t)W * H * 4);
  if (!Sheet || !Canvas || !Saved) Fail("out of memory");

  for (int F = 0; F < Count; ++F) {
    const SavedImage* Image = &Gif->SavedImages[F];
    GraphicsControlBlock Control = {DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    DGifSavedExtensionToGCB(Gif, F, &Control);
    const ColorMapObject* Map = Image->ImageDesc.ColorMap ? Image->ImageDesc.ColorMap : Gif->SColorMap;
    const int L = Image->ImageDesc.Left, T = Image->ImageDesc.Top;
    const int IW = Image->ImageDesc.Width, IH = Image->ImageDesc.Height;
    if (Control.DisposalMode == DISPOSE_PREVIOUS) memcpy(Saved, Canvas, (size_t)W * H * 4);
    for (int Y = 0; Y < IH; ++Y) {
      if (T + Y < 0 || T + Y >= H) continue;
      for (int X = 0; X < IW; ++X) {
        if (L + X < 0 || L + X >= W) continue;
        const int Index = Image->RasterBits[(size_t)Y * IW + X];
        if (Index == Control.TransparentColor || !Map || Index >= Map->ColorCount) continue;
        unsigned char* P = Canvas + ((size_t)(T + Y) * W + (L + X)) * 4;
        P[0] = Map->Colors[Index].Red;
        P[1] = Map->Colors[Index].Green;
        P[2] = Map->Colors[Index].Blue;
        P[3] = 255;
      }
    }
    const size_t CellX = (size_t)(F % Columns) * W, CellY = (size_t)(F / Columns) * H;
    for (int Y = 0; Y < H; ++Y)
      memcpy(Sheet + ((CellY + Y) * SheetW + CellX) * 4, Canvas + (size_t)Y * W * 4, (size_t)W * 4);
    if (Control.DisposalMode == DISPOSE_BACKGROUND)
      for (int Y = T < 0 ? 0 : T; Y < T + IH && Y < H; ++Y)
        for (int X = L < 0 ? 0 : L; X < L + IW && X < W; ++X) memset(Canvas + ((size_t)Y * W + X) * 4, 0, 4);
    else if (Control.DisposalMode == DISPOSE_PREVIOUS)
      memcpy(Canvas, Saved, (size_t)W * H * 4);
  }
  DGifCloseFile(Gif, &Error);

  FILE* Out = fopen(argv[3], "wb");
  if (!Out) Fail("cannot create the output");
  png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
  png_infop Info = png_create_info_struct(Png);
  if (setjmp(png_jmpbuf(Png))) Fail("libpng failed");
  png_init_io(Png, Out);
  png_set_compression_level(Png, 5);
  png_set_filter(Png, 0, PNG_FILTER_PAETH);
  png_set_IHDR(Png, Info, (png_uint_32)SheetW, (png_uint_32)SheetH, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(Png, Info);
  for (size_t Y = 0; Y < SheetH; ++Y) png_write_row(Png, Sheet + Y * SheetW * 4);
  png_write_end(Png, NULL);
  png_destroy_write_struct(&Png, &Info);
  fclose(Out);
  free(Sheet);
  free(Canvas);
  free(Saved);
  return 0;
}
