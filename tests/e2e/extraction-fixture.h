// SPDX-License-Identifier: MIT
// End-to-end runs of the extraction: a small model file written with the
// project's writer, a control file, a run of the real executable, and the
// expected bytes of the console and the variable CSV files built by hand.
#pragma once

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/control-file.h"
#include "support/fixed-fields.h"
#include "support/model-file.h"
#include "support/run-program.h"

namespace zqxtest {

// Runs zqx2csv in `directory`, where ZQX2CSV.CTL has been written.
ProgramResult runExtraction(const std::filesystem::path& directory);

// The console output after "Control File Found" (banner and that line removed).
std::string consoleAfterControlFile(const std::string& out);

// A 30-character variable name: the text and blanks.
std::string name30(const std::string& text);

// The records of a layout "prefix, up to 200 (field ',')", continued on further
// records of up to 200 fields when there are more, as the program writes them.
std::string continuedRecords(const std::string& prefix, const std::vector<std::string>& fields);

// "    Start Time: ..."-style lines and the listing, as the console shows them.
std::string expectedInventoryLines(int steps, int variables, const std::string& start,
                                   const std::string& end);
std::string expectedListing(const std::vector<std::string>& variableNames, const std::string& volumeName,
                            const std::vector<int>& segments, const std::vector<std::vector<int>>& zones);

inline float floatFromBits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

}  // namespace zqxtest
