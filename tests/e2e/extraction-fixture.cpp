// SPDX-License-Identifier: MIT
// End-to-end support for the extraction tests.
#include "extraction-fixture.h"

#include <gtest/gtest.h>

#include "support/program-under-test.h"

namespace zqxtest {

ProgramResult runExtraction(const std::filesystem::path& directory) {
  return runProgram(ZQX2CSV_EXE, {}, directory);
}

std::string consoleAfterControlFile(const std::string& out) {
  // The marker takes in its own line end, so the returned text begins exactly at the next console
  // record.
  const std::string marker = " Control File Found: Begin Processing of ZQXFile\r\n";
  const auto at = out.find(marker);
  // Adding the marker's length to npos would wrap to a small offset and return an unrelated slice.
  // The text returned here quotes the whole output instead, so a failed comparison shows what the
  // program printed.
  if (at == std::string::npos) return "(no control file line in: " + out + ")";
  return out.substr(at + marker.size());
}

std::string name30(const std::string& text) {
  std::string name = text;
  // Resizing also cuts: text longer than 30 characters loses its end.
  name.resize(30, ' ');
  return name;
}

std::string continuedRecords(const std::string& prefix, const std::vector<std::string>& fields) {
  std::string records = prefix;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // The break goes in front of fields 200, 400 and so on, counted from 0. With 201 fields, 200
    // share the prefix's record and one stands on the next; exactly 200 leave no empty
    // continuation record behind.
    if (i > 0 && i % 200 == 0) records += "\r\n";
    records += fields[i] + ",";
  }
  return records + "\r\n";
}

std::string expectedInventoryLines(int steps, int variables, const std::string& start,
                                   const std::string& end) {
  return crlf({" Number of Time Intervals   " + std::to_string(steps),
               " Number of Variables in ZQX   " + std::to_string(variables),
               " Start Time: " + rightAligned(start, 10), " End Time: " + rightAligned(end, 10)});
}

std::string expectedListing(const std::vector<std::string>& variableNames, const std::string& volumeName,
                            const std::vector<int>& segments, const std::vector<std::vector<int>>& zones) {
  const std::string rule = "          ==============================";
  std::vector<std::string> lines = {" ", rule, "            Variables Being Processed   ", rule};
  // Numbers count positions in the list from 1, not variable numbers of the model file. Names are
  // appended as given, so the caller pads them first, for example with name30.
  for (std::size_t i = 0; i < variableNames.size(); ++i)
    lines.push_back("          " + integerField(static_cast<int>(i + 1), 2) + "  " + variableNames[i]);
  lines.insert(lines.end(), {"", "", "          Volume Variable is: " + volumeName});
  lines.insert(lines.end(), {" ", rule, "             Segments Being Processed   ", rule});
  for (std::size_t i = 0; i < segments.size(); ++i)
    lines.push_back("          " + integerField(static_cast<int>(i + 1), 5) + "  " +
                    integerField(segments[i], 5));
  // Both branches end their heading with a blank record; only the second goes on to list the
  // zones.
  if (zones.empty()) {
    lines.insert(lines.end(), {" ", rule, "                 No Zones Defined       ", rule, " "});
  } else {
    lines.insert(lines.end(), {" ", rule,
                               "               " + integerField(static_cast<int>(zones.size()), 2) +
                                   " Zone(s) Defined       ",
                               rule, " "});
    for (std::size_t z = 0; z < zones.size(); ++z) {
      lines.push_back("          Zone: " + integerField(static_cast<int>(z + 1), 3));
      lines.push_back("          ~~~~~");
      for (int s : zones[z])
        lines.push_back("                    Segment: " + integerField(s, 5));
    }
  }
  return crlf(lines);
}

}  // namespace zqxtest
