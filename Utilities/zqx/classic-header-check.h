// SPDX-License-Identifier: MIT
// A walk over the header of a classic-format netCDF file (CDF-1, CDF-2 and
// CDF-5) before the netCDF library reads it: every count and length the
// header declares must fit in the bytes the file holds. The library sizes
// its tables from those numbers, so a file of a few hundred bytes could
// otherwise make it ask for gigabytes, and fail badly when refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zqxtool {

// What is wrong with the header in `bytes` (the file's first bytes) of a
// file of `fileSize` bytes; nothing when it is sound or not a classic-format
// file. `needMore` is set, with nothing returned, when `bytes` ends before
// the header does.
std::optional<std::string> classicHeaderFault(std::string_view bytes, std::uint64_t fileSize, bool& needMore);

// The same for the file at `path` (UTF-8), read from its start in growing
// pieces up to a header of 64 MiB (a longer one is refused). Nothing when the
// file cannot be read: the library then says why.
std::optional<std::string> classicHeaderFaultOfFile(const std::string& path);

}  // namespace zqxtool
