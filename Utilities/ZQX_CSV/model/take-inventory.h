// SPDX-License-Identifier: MIT
// Opening the model-output file and taking its inventory.
#pragma once

#include "config/run-config.h"
#include "model/model-inventory.h"
#include "zqxread/model-file.h"

namespace zqx2csv {

struct OpenedModel {
  zqx::ModelFile file;
  ModelInventory inventory;
};

// Opens the model-output file, writes its step and
// variable counts and its start and end time to the console, and returns what
// it holds. A file that does not open ends the run with "Could Not Open
// ZQXFILE: " and the name, exit status 1; a file that is also one of the run's output files
// ends it with the error report before anything is written to it.
// A name table that cannot be read ends it with the system error report.
OpenedModel takeInventory(const RunConfig& config);

}  // namespace zqx2csv
