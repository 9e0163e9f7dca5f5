/* What the C references share: a refusal that ends the run, and the sheet written as 8-bit RGBA
 * by libpng at zlib level 5 with the Paeth filter, on one thread. */
#include <png.h>
#include <stdio.h>
#include <stdlib.h>

static void Fail(const char* What) {
  fprintf(stderr, "reference: %s\n", What);
  exit(1);
}

static void WriteSheetPng(const char* Path, const unsigned char* Sheet, size_t SheetW, size_t SheetH) {
  FILE* Out = fopen(Path, "wb");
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
  for (size_t Y = 0; Y < SheetH; ++Y) png_write_row(Png, (png_bytep)(Sheet + Y * SheetW * 4));
  png_write_end(Png, NULL);
  png_destroy_write_struct(&Png, &Info);
  fclose(Out);
}
