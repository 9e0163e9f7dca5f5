/* The C reference of the whole-process benchmark: a GIF composed frame by frame with giflib
 * (disposal and transparency as the GIF format describes them) into a grid sheet of COLUMNS
 * columns, written as 8-bit RGBA by libpng at zlib level 5 with the Paeth filter, on one thread.
 * Usage: reference_sheet INPUT.gif COLUMNS OUTPUT.png */
#include <gif_lib.h>
#include <string.h>

#include "reference_png.h"

int main(int argc, char** argv) {
  if (argc != 4) Fail("usage: reference_sheet INPUT.gif COLUMNS OUTPUT.png");
  /* The column count caps the sheet's width and sets its rows: 10 frames at 4 columns give Cols 4
     and Rows 3, and 3 frames at 8 columns give Cols 3 and Rows 1. */
  const int Columns = atoi(argv[2]);
  int Error = 0;
  GifFileType* Gif = DGifOpenFileName(argv[1], &Error);
  if (!Gif || DGifSlurp(Gif) != GIF_OK) Fail("cannot read the GIF");
  const int W = Gif->SWidth, H = Gif->SHeight, Count = Gif->ImageCount;
  const int Cols = Count < Columns ? Count : Columns;
  const int Rows = (Count + Columns - 1) / Columns;
  const size_t SheetW = (size_t)W * Cols, SheetH = (size_t)H * Rows;
  /* calloc zeroes the sheet, so cells left without a frame stay transparent black. */
  unsigned char* Sheet = calloc(SheetW * SheetH, 4);
  unsigned char* Canvas = calloc((size_t)W * H, 4);
  unsigned char* Saved = malloc((size_t)W * H * 4);
  if (!Sheet || !Canvas || !Saved) Fail("out of memory");

  for (int F = 0; F < Count; ++F) {
    const SavedImage* Image = &Gif->SavedImages[F];
    /* These values stand for a frame whose control block cannot be read. */
    GraphicsControlBlock Control = {DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    DGifSavedExtensionToGCB(Gif, F, &Control);
    /* A frame's local color map takes precedence over the screen's global one. */
    const ColorMapObject* Map = Image->ImageDesc.ColorMap ? Image->ImageDesc.ColorMap : Gif->SColorMap;
    const int L = Image->ImageDesc.Left, T = Image->ImageDesc.Top;
    const int IW = Image->ImageDesc.Width, IH = Image->ImageDesc.Height;
    /* The canvas is saved before this frame draws, so that after the sheet copy it can go back to
       its state before the frame. */
    if (Control.DisposalMode == DISPOSE_PREVIOUS) memcpy(Saved, Canvas, (size_t)W * H * 4);
    for (int Y = 0; Y < IH; ++Y) {
      if (T + Y < 0 || T + Y >= H) continue;
      for (int X = 0; X < IW; ++X) {
        if (L + X < 0 || L + X >= W) continue;
        const int Index = Image->RasterBits[(size_t)Y * IW + X];
        /* Transparent indices, a missing map and indices past the map leave the canvas pixel as it
           was. */
        if (Index == Control.TransparentColor || !Map || Index >= Map->ColorCount) continue;
        unsigned char* P = Canvas + ((size_t)(T + Y) * W + (L + X)) * 4;
        P[0] = Map->Colors[Index].Red;
        P[1] = Map->Colors[Index].Green;
        P[2] = Map->Colors[Index].Blue;
        P[3] = 255;
      }
    }
    /* Frame 5 at 4 columns lands in column 1, row 1, at CellX = W and CellY = H. */
    const size_t CellX = (size_t)(F % Columns) * W, CellY = (size_t)(F / Columns) * H;
    for (int Y = 0; Y < H; ++Y)
      memcpy(Sheet + ((CellY + Y) * SheetW + CellX) * 4, Canvas + (size_t)Y * W * 4, (size_t)W * 4);
    /* Disposal runs only after the frame has been copied to the sheet, so it shapes the next
       frame's starting canvas. The background rectangle is cleared to transparent zero and clipped
       to the screen. */
    if (Control.DisposalMode == DISPOSE_BACKGROUND)
      for (int Y = T < 0 ? 0 : T; Y < T + IH && Y < H; ++Y)
        for (int X = L < 0 ? 0 : L; X < L + IW && X < W; ++X) memset(Canvas + ((size_t)Y * W + X) * 4, 0, 4);
    else if (Control.DisposalMode == DISPOSE_PREVIOUS)
      memcpy(Canvas, Saved, (size_t)W * H * 4);
  }
  DGifCloseFile(Gif, &Error);

  WriteSheetPng(argv[3], Sheet, SheetW, SheetH);
  free(Sheet);
  free(Canvas);
  free(Saved);
  return 0;
}
