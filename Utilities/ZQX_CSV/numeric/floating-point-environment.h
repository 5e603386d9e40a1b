// SPDX-License-Identifier: MIT
// The floating-point environment every result of the run is computed in.
#pragma once

namespace zqx2csv {

// Round to nearest, subnormal operands and results kept (no flush to zero, no
// denormals-are-zero, no default NaN), and no floating-point exception
// trapped: the standard settings, plus the processor's own control register
// where they reach further than <cfenv> (MXCSR on x86-64, FPCR on aarch64).
void setFloatingPointEnvironment() noexcept;

}  // namespace zqx2csv
