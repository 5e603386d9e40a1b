// SPDX-License-Identifier: MIT
// Round to nearest, subnormals kept, no trap: through <cfenv> and the control register.
#include "numeric/floating-point-environment.h"

#include <cfenv>
#include <cstdint>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace zqx2csv {

void setFloatingPointEnvironment() noexcept {
  std::fesetround(FE_TONEAREST);
  std::feclearexcept(FE_ALL_EXCEPT);
#if defined(__SSE2__)
  constexpr unsigned int FlushToZero = 0x8000u;          // bit 15
  constexpr unsigned int DenormalsAreZero = 0x0040u;     // bit 6
  constexpr unsigned int EveryExceptionMasked = 0x1f80u;  // bits 7 to 12: no trap
  _mm_setcsr((_mm_getcsr() & ~(FlushToZero | DenormalsAreZero)) | EveryExceptionMasked);
#elif defined(__aarch64__)
  constexpr std::uint64_t TrapEnables = (std::uint64_t{0x1f} << 8) | (std::uint64_t{1} << 15);  // IOE..IXE, IDE
  constexpr std::uint64_t FlushToZero = std::uint64_t{1} << 24;                                  // FZ
  constexpr std::uint64_t DefaultNaN = std::uint64_t{1} << 25;                                   // DN
  std::uint64_t control = 0;
  __asm__ __volatile__("mrs %0, fpcr" : "=r"(control));
  control &= ~(TrapEnables | FlushToZero | DefaultNaN);
  __asm__ __volatile__("msr fpcr, %0" : : "r"(control));
#endif
}

}  // namespace zqx2csv
