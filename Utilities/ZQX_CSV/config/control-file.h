// Reading a control file into the run configuration.
#pragma once

#include "config/run-config.h"

namespace zqx2csv {

// Reads the control file connected to the control-file channel, from its
// first line, block by block: comment lines are read whole and ignored, counts
// and numbers are free-form integers, names are whole lines, the percentile
// answer is one free-form character. Nothing is validated; a count below 1
// gives an empty list. Any read failure (the file ends early, a letter where
// an integer belongs) ends the run through the error report.
RunConfig readControlFile();

}  // namespace zqx2csv
