// SPDX-License-Identifier: MIT
// A run's workbook: a first sheet describing the run, a sheet of every
// variable's series and of its zone averages, and the summary's four tables,
// each on a sheet of its own, written as one ZIP package.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "workbook/run-inputs.h"

namespace zqxworkbook {

// The tab names of the sheets, in order: at most 31 characters, none of
// [ ] : * ? / \, no two alike (letter case aside).
std::vector<std::string> sheetNames(const RunDescription& run);

// A sheet name made of `text`: the characters a sheet name cannot hold become
// '_', "_xHHHH_" (which some readers take for an escaped character) becomes
// "-xHHHH_", blanks and quotes at either end are dropped, at most 31 characters.
std::string sheetNameOf(std::string_view text);

// Writes the workbook to `out` (`name` for messages) from checked inputs
// (checkSheetLimits, checkSeriesFiles, readSummary). Series are read and
// compressed on `threads` threads in pieces of a few hundred kilobytes, so
// memory does not grow with the number of steps. Throws CommandError.
void writeWorkbook(const RunDescription& run, const std::vector<SummaryTable>& summary, std::FILE* out,
                   const std::string& name, int threads);

}  // namespace zqxworkbook
