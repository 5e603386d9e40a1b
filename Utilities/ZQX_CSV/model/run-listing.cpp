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

constexpr int Console = ConsoleOutputChannel;

void writeEmptyLine() { writeFreeForm(Console, std::span<const OutputItem>()); }
void writeRule() { writeFreeForm(Console, {"         =============================="}); }

// A heading between two rule lines.
void writeHeading(const char* text) {
  writeRule();
  writeFreeForm(Console, {text});
  writeRule();
}

// The first `count` entries of a list, never more than it holds.
std::size_t listed(std::int32_t count, std::size_t available) {
  return count <= 0 ? 0 : std::min(static_cast<std::size_t>(count), available);
}

}  // namespace

void printRunListing(const RunConfig& config, const ModelInventory& inventory) {
  static const RecordLayout variableLayout = RecordLayout::parse("(10X,I2,2X,A30)");
  static const RecordLayout volumeLayout = RecordLayout::parse("(//,10X,'Volume Variable is: ',A30)");
  static const RecordLayout segmentLayout = RecordLayout::parse("(10X,I5,2X,I5)");
  static const RecordLayout zoneCountLayout = RecordLayout::parse("(15X,I2,' Zone(s) Defined       ')");
  static const RecordLayout zoneLayout = RecordLayout::parse("(10X,'Zone: ',I3,/,10X,'~~~~~')");
  static const RecordLayout zoneSegmentLayout = RecordLayout::parse("(20X,'Segment: ',I5)");

  writeEmptyLine();
  writeHeading("           Variables Being Processed   ");
  const std::size_t variables = listed(config.variableCount, config.variableIndices.size());
  for (std::size_t i = 0; i < variables; ++i)
    writeFormatted(Console, variableLayout,
                   {static_cast<std::int32_t>(i + 1), inventory.variableName(config.variableIndices[i])});
  writeFormatted(Console, volumeLayout, {inventory.variableName(config.volumeVariableIndex)});

  writeEmptyLine();
  writeHeading("            Segments Being Processed   ");
  const std::size_t segments = listed(config.segmentCount, config.segmentNumbers.size());
  for (std::size_t i = 0; i < segments; ++i)
    writeFormatted(Console, segmentLayout,
                   {static_cast<std::int32_t>(i + 1), config.segmentNumbers[i]});

  if (config.zoneCount > 0) {
    writeEmptyLine();
    writeRule();
    writeFormatted(Console, zoneCountLayout, {config.zoneCount});
    writeRule();
    writeEmptyLine();
    const std::size_t zones = listed(config.zoneCount, config.zoneSegments.size());
    for (std::size_t z = 0; z < zones; ++z) {
      writeFormatted(Console, zoneLayout, {static_cast<std::int32_t>(z + 1)});
      const std::vector<std::int32_t>& members = config.zoneSegments[z];
      const std::int32_t memberCount =
          z < config.zoneSegmentCounts.size() ? config.zoneSegmentCounts[z] : 0;
      const std::size_t shown = listed(memberCount, members.size());
      for (std::size_t k = 0; k < shown; ++k)
        writeFormatted(Console, zoneSegmentLayout, {members[k]});
    }
  } else {
    writeEmptyLine();
    writeHeading("                No Zones Defined       ");
    writeEmptyLine();
  }
}

}  // namespace zqx2csv
