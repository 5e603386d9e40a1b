// The run driver: sets the floating-point environment, then runs the phases
// of the job once, in their fixed order, and ends through stopRun.
#include <cfenv>
#include <xmmintrin.h>
#include <pmmintrin.h>

#include "banner.h"
#include "records/io-error.h"

namespace {

// Round to nearest, subnormal results kept (no flush to zero, no
// denormals-are-zero), no floating-point exception trapped.
void setFloatingPointEnvironment() {
  std::fesetround(FE_TONEAREST);
  fedisableexcept(FE_ALL_EXCEPT);
  _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_OFF);
  _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_OFF);
}

}  // namespace

int main() {
  using namespace zqx2csv;
  setFloatingPointEnvironment();
  writeBanner();
  stopRun();
}
