// SPDX-License-Identifier: MIT
// Tables of 32-bit series: steps x selected variables x places (segments or
// zones), the step index varying fastest so that one series is one contiguous run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "containers/large-table-allocator.h"
#include "containers/table-storage.h"

namespace zqx2csv {

class SeriesTable {
 public:
  SeriesTable() = default;
  // Obtains storage once for steps x variables x places values (extents below
  // 0 count as 0); a size that overflows or cannot be had ends the run. The
  // values are not zeroed: whoever makes a table writes every value of it
  // before any is read.
  SeriesTable(std::int32_t steps, std::int32_t variables, std::int32_t places)
      : steps_(steps < 0 ? 0 : steps),
        variables_(variables < 0 ? 0 : variables),
        places_(places < 0 ? 0 : places),
        values_(allocateTable<float, LargeTableAllocator<float>>({steps_, variables_, places_})) {}

  std::int32_t steps() const { return steps_; }
  std::int32_t variables() const { return variables_; }
  std::int32_t places() const { return places_; }

  // Element (t, v, k), all counted from 1.
  float& at(std::int32_t t, std::int32_t v, std::int32_t k) { return values_[offset(t, v, k)]; }
  float at(std::int32_t t, std::int32_t v, std::int32_t k) const { return values_[offset(t, v, k)]; }

  // The N values of variable v at place k, in step order.
  std::span<float> series(std::int32_t v, std::int32_t k) {
    return std::span<float>(values_).subspan(offset(1, v, k), static_cast<std::size_t>(steps_));
  }
  std::span<const float> series(std::int32_t v, std::int32_t k) const {
    return std::span<const float>(values_).subspan(offset(1, v, k), static_cast<std::size_t>(steps_));
  }

  std::span<float> values() { return values_; }
  std::span<const float> values() const { return values_; }

 private:
  std::size_t offset(std::int32_t t, std::int32_t v, std::int32_t k) const {
    const auto n = static_cast<std::size_t>(steps_);
    const auto nv = n * static_cast<std::size_t>(variables_);
    return static_cast<std::size_t>(t - 1) + static_cast<std::size_t>(v - 1) * n +
           static_cast<std::size_t>(k - 1) * nv;
  }

  using Values = std::vector<float, LargeTableAllocator<float>>;

  std::int32_t steps_ = 0;
  std::int32_t variables_ = 0;
  std::int32_t places_ = 0;
  Values values_;
};

}  // namespace zqx2csv
