// SPDX-License-Identifier: MIT
// Bringing in the pages of a large table on every thread of the run before a
// phase fills it.
#pragma once

#include <span>

namespace zqx2csv {

// Writes 0 to one element of every 4 KiB of `table`, the pages shared out
// among the run's threads. A table filled series by series touches all its
// pages in its first block of steps; without this, the one thread storing
// that block would clear hundreds of MiB of fresh pages (2 MiB each where the
// system gives huge pages) while the others wait for it. Small tables are
// left alone.
void touchPagesOnThreads(std::span<float> table);

}  // namespace zqx2csv
