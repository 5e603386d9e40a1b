// SPDX-License-Identifier: MIT
// The banner written at the start of every run.
#pragma once

namespace zqx2csv {

void writeBanner();

}  // namespace zqx2csv
