// SPDX-License-Identifier: MIT
// Pieces made on several threads and taken in order: piece i is made by
// `make` on a worker while the main thread takes pieces before it, at most
// `window` pieces ahead, so memory stays that of a few pieces whatever the
// count. The bytes taken do not depend on the number of threads.
#pragma once

#include <cstdint>
#include <functional>

#include "workbook/deflate-chunk.h"

namespace zqxworkbook {

// Makes pieces 0..count-1 with `make` and hands each to `take` in order, on
// the calling thread. An exception of either ends the work and is rethrown
// (the first one).
void makeInOrder(std::int64_t count, int threads, const std::function<void(std::int64_t, DeflatedPiece&)>& make,
                 const std::function<void(std::int64_t, const DeflatedPiece&)>& take);

}  // namespace zqxworkbook
