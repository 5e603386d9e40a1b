// SPDX-License-Identifier: MIT
// The process: its identity, the processors it may use, and storage for
// large tables.
#pragma once

#include <cstddef>

namespace zqx::platform {

[[nodiscard]] long processId() noexcept;

// Processors this process may run on: the hardware's count bounded by the
// process's processor affinity; at least 1.
[[nodiscard]] unsigned availableProcessors() noexcept;

// Storage for a large table, aligned to `alignment` (a power of two) and
// given in huge pages where the system offers them; null when refused.
void* allocateLargeTable(std::size_t bytes, std::size_t alignment) noexcept;
void freeLargeTable(void* storage) noexcept;

}  // namespace zqx::platform
