// blit.h -- pixel operations on surface memory: colour fills, opaque and colour-keyed copies, stretches.
#pragma once

#include "ddraw/formats.h"

#include <windef.h>

#include <cstdint>

namespace ddraw {

// A block of pixels: `pitch` bytes per row, a multiple of 4 (pixman needs whole 32-bit words).
struct PixelView {
  uint8_t* bits = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;
  Format format = Format::R5G6B5;
};

// The bytes of a `width` x `height` block in `format`, rows a multiple of 4 bytes apart.
int PitchFor(Format format, int width);

// Limits a blit's destination to `bounds`, moving the source edges (when there is a source) in the
// proportion of the stretch. False when nothing of it is left.
bool ClipToBounds(RECT* dst, RECT* src, const RECT& bounds);

// Every rectangle below is non-empty and lies inside its view; the caller has checked it.
void FillRect(const PixelView& dst, const RECT& rect, uint32_t raw);
// An opaque copy; a source rectangle of another size is stretched (nearest pixel, as blitters do).
// Formats may differ (colour formats only); overlapping rectangles of one view are allowed.
void CopyRect(const PixelView& dst, const RECT& dstRect, const PixelView& src, const RECT& srcRect);
// The same, leaving the destination untouched where the source pixel equals `key`.
void CopyRectKeyed(const PixelView& dst, const RECT& dstRect, const PixelView& src, const RECT& srcRect,
                   uint32_t key);
// The same with a destination key: only destination pixels equal to `dstKey` take the source, and
// with `srcKey` given, only from source pixels other than it.
void CopyRectDestKeyed(const PixelView& dst, const RECT& dstRect, const PixelView& src, const RECT& srcRect,
                       const uint32_t* srcKey, uint32_t dstKey);

}  // namespace ddraw
