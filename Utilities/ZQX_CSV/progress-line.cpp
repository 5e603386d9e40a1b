// The progress line: nothing is shown yet.
#include "progress-line.h"

namespace zqx2csv {

void beginProgressPhase(std::string_view, std::int64_t) {}
void advanceProgress(std::int64_t) {}
void endProgress() {}

}  // namespace zqx2csv
