// SPDX-License-Identifier: MIT
// The console listing of the selected variables, segments and zones.
#include "model/run-listing.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "records/channels.h"
#include "records/formatted-output.h"
#include "records/record-layout.h"

namespace zqx2csv {

namespace {

// Prints the run's selection to the console: variables, volume variable, segments, then zones or a
// notice that there are none. Names come from the inventory and everything else from the
// configuration, so the inventory must be taken first. Each line goes out as it is formed, so the
// order of the calls is the order on the screen.
constexpr int Console = ConsoleOutputChannel;

void writeEmptyLine() { writeFreeForm(Console, std::span<const OutputItem>()); }
void writeRule() { writeFreeForm(Console, {"         =============================="}); }

// A heading between two rule lines.
void writeHeading(const char* text) {
  writeRule();
  writeFreeForm(Console, {text});
  writeRule();
}

}  // namespace

void printRunListing(const RunConfig& config, const ModelInventory& inventory) {
  // Each layout is parsed on the first call only and then kept.
  static const RecordLayout variableLayout = RecordLayout::parse("(10X,I2,2X,A30)");
  // The two slashes end two records before the text, which sets the volume variable apart by two
  // blank lines.
  static const RecordLayout volumeLayout = RecordLayout::parse("(//,10X,'Volume Variable is: ',A30)");
  static const RecordLayout segmentLayout = RecordLayout::parse("(10X,I5,2X,I5)");
  static const RecordLayout zoneCountLayout = RecordLayout::parse("(15X,I2,' Zone(s) Defined       ')");
  static const RecordLayout zoneLayout = RecordLayout::parse("(10X,'Zone: ',I3,/,10X,'~~~~~')");
  static const RecordLayout zoneSegmentLayout = RecordLayout::parse("(20X,'Segment: ',I5)");

  writeEmptyLine();
  writeHeading("           Variables Being Processed   ");
  // The number shown is the place in the selection, not the model's own variable number: indices 7
  // and 3 are listed as 1 and 2, each beside its name.
  for (std::size_t i = 0; i < config.variableIndices.size(); ++i)
    writeFormatted(Console, variableLayout,
                   {static_cast<std::int32_t>(i + 1), inventory.variableName(config.variableIndices[i])});
  writeFormatted(Console, volumeLayout, {inventory.variableName(config.volumeVariableIndex)});

  writeEmptyLine();
  writeHeading("            Segments Being Processed   ");
  for (std::size_t i = 0; i < config.segmentNumbers.size(); ++i)
    writeFormatted(Console, segmentLayout,
                   {static_cast<std::int32_t>(i + 1), config.segmentNumbers[i]});

  if (config.zonesDefined()) {
    writeEmptyLine();
    writeRule();
    writeFormatted(Console, zoneCountLayout, {config.zoneCount()});
    writeRule();
    writeEmptyLine();
    for (std::size_t z = 0; z < config.zoneSegments.size(); ++z) {
      writeFormatted(Console, zoneLayout, {static_cast<std::int32_t>(z + 1)});
      // Segments appear in the order of the zone's list, and one listed twice is printed twice.
      for (const std::int32_t member : config.zoneSegments[z]) writeFormatted(Console, zoneSegmentLayout, {member});
    }
  } else {
    writeEmptyLine();
    writeHeading("                No Zones Defined       ");
    writeEmptyLine();
  }
}

}  // namespace zqx2csv
