// Copies a frame's pixels into a row of a sheet: a rectangle of the composed frame, enlarged by
// a whole-number scale (nearest neighbour: each pixel becomes Scale x Scale pixels) and framed by
// Extrude copies of its edge pixels, which keep engines that filter textures from blending a
// cell with its neighbour.
#pragma once

#include <cstddef>
#include <cstdint>

// Pixels in the core's A8R8G8B8 layout (4 bytes each), rows Stride bytes apart.
struct TPixelView {
  const uint8_t* Bits = nullptr;
  size_t Stride = 0;
  int32_t Width = 0;
  int32_t Height = 0;

  TPixelView Crop(int32_t X, int32_t Y, int32_t W, int32_t H) const {
    return {Bits + size_t(Y) * Stride + size_t(X) * 4, Stride, W, H};
  }
};

struct TCellPainter {
  int32_t Scale = 1;
  int32_t Extrude = 0;

  // The painted size of a view: scaled, plus the extrusion on both sides.
  int32_t SlotWidth(const TPixelView& View) const { return View.Width * Scale + 2 * Extrude; }
  int32_t SlotHeight(const TPixelView& View) const { return View.Height * Scale + 2 * Extrude; }
  // Writes row Row (0 <= Row < SlotHeight) of the painted view to Dest, SlotWidth pixels.
  void PaintRow(const TPixelView& View, int32_t Row, uint8_t* Dest) const;
};
