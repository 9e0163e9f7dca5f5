// Display bitmaps whose pixels have a memory mapping of their own. The preview lets frames go in
// another order than it made them, and often on another thread: blocks of a few megabytes from
// the allocator's heaps would stay with the process after they are freed (glibc raises its
// mapping threshold above a large block once one is freed, and keeps the heap of each thread
// apart), where a mapping of its own goes back to the system the moment the last copy of the
// bitmap goes.
#pragma once

#include <QImage>
#include <cstdint>

// A Format_ARGB32 bitmap of Width x Height, its pixels not yet written. Small bitmaps, and a
// system that grants no mapping, get an ordinary one.
QImage NewMappedBitmap(int32_t Width, int32_t Height);
