// Scaling a rectangle of one image into a rectangle of another: nearest-neighbour copying, or
// separable filtering with one of ten kernels through per-axis resampling maps.
#pragma once

#include <cstdint>
#include <vector>

#include "ImagingTypes.h"

// A resampling kernel: the weight of a sample at distance x (in source pixels).
using TKernelFunction = float (*)(float X);

float BoxKernel(float X);
float TriangleKernel(float X);
float CosineKernel(float X);
float HermiteKernel(float X);
float QuadraticKernel(float X);
float GaussianKernel(float X);
float BSplineKernel(float X);
float Lanczos3Kernel(float X);
float MitchellKernel(float X);
float CatmullRomKernel(float X);

constexpr int32_t KernelCount = 10;
// Indexed 0..9 in the order of the kernel functions above; filled by InitResampling.
extern TKernelFunction KernelTable[KernelCount];
// The radius of each kernel's support, in source pixels at scale 1.
extern float KernelRadii[KernelCount];

// The kernel index a resize filter stands for: rfBilinear 1 (triangle), rfBicubic 9
// (Catmull-Rom), rfLanczos 7. rfNearest has no kernel and gives -1.
int32_t ResizeFilterKernelIndex(TResizeFilter Filter);

// One contribution to a destination pixel: source column or row (absolute) and its weight.
struct TPointRec {
  int32_t Pos;
  float Weight;
};
using TCluster = std::vector<TPointRec>;
// One cluster per destination pixel of a run.
using TMappingTable = std::vector<TCluster>;

// Maps destination indices DstLow..DstHigh-1 onto source indices SrcLow..SrcHigh-1. Positions
// outside the source run are clamped to it, or, when enlarging with WrapEdges, wrapped around
// the whole source extent SrcImageExtent. Every non-empty cluster's weights sum to 1.
void BuildResampleMap(int32_t DstLow, int32_t DstHigh, int32_t SrcLow, int32_t SrcHigh, int32_t SrcImageExtent,
                      TKernelFunction Kernel, float Radius, bool WrapEdges, TMappingTable& Map);
// Smallest and largest Pos in Map; Low and High are left alone when Map has no points.
void ResampleMapBounds(const TMappingTable& Map, int32_t& Low, int32_t& High);

// Nearest-neighbour stretch of already clipped rectangles. Both images must have the same
// ordinary format (assertion).
void NearestStretchRect(const TImageData& SrcImage, int32_t SrcX, int32_t SrcY, int32_t SrcWidth, int32_t SrcHeight,
                        TImageData& DstImage, int32_t DstX, int32_t DstY, int32_t DstWidth, int32_t DstHeight);
// Separable filtered stretch of already clipped rectangles. Both images must have the same
// ordinary, non-indexed format (assertion).
void ResampleRect(const TImageData& SrcImage, int32_t SrcX, int32_t SrcY, int32_t SrcWidth, int32_t SrcHeight,
                  TImageData& DstImage, int32_t DstX, int32_t DstY, int32_t DstWidth, int32_t DstHeight,
                  TKernelFunction Kernel, float Radius, bool WrapEdges);

// Start-up and shutdown hooks of this module (kernel table; colour-reduction state).
void InitResampling();
void FreeResampling();
