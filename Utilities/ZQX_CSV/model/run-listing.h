// SPDX-License-Identifier: MIT
// The console listing of what the run processes.
#pragma once

#include "config/run-config.h"
#include "model/model-inventory.h"

namespace zqx2csv {

// Lists the selected variables by name, the volume variable, the selected
// segments, and the zones with their segments (or "No Zones Defined").
void printRunListing(const RunConfig& config, const ModelInventory& inventory);

}  // namespace zqx2csv
