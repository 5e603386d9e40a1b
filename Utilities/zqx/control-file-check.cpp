// SPDX-License-Identifier: MIT
// The validation of a control file that zqx check reports and zqx ctl
// applies before it writes: the file read as zqx2csv reads it, with the model
// file it names, and every problem the run would meet, by line.
#include <algorithm>
#include <compare>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "command-line.h"
#include "control-file-check.h"
#include "control-file-reading.h"
#include "progress.h"
#include "config/control-file-format.h"
#include "config/control-file.h"
#include "records/channels.h"
#include "records/csv-file-format.h"
#include "records/formatted-output.h"
#include "records/io-error.h"
#include "records/name-field.h"
#include "platform/files.h"
#include "platform/shared-files.h"
#include "platform/utf8-names.h"
#include "platform/windows-file-names.h"
#include "records/record-layout.h"
#include "records/run-time-messages.h"
#include "zqxread/model-file.h"

namespace zqxtool {

namespace {

namespace fs = std::filesystem;

// The lines left after the last value: a count above that is smaller than
// its list leaves the rest of the list here.
void checkNothingFollows(std::vector<Problem>& problems, std::int64_t lastLine) {
  // Goes on reading the control file's channel where the reading of the values left it, so it must
  // run after that and before the channels are closed.
  std::int64_t line = lastLine;
  while (const auto text = zqx2csv::takeLine(zqx2csv::ControlFileChannel)) {
    // Blank lines are counted before they are skipped, so the reported number is right. Only the
    // first line with text is reported.
    ++line;
    if (text->find_first_not_of(" \t") == std::string::npos) continue;
    problems.push_back({line, "lines follow the percentile answer and are never read: a count above is smaller "
                              "than its list, or lines are out of place"});
    return;
  }
}

// `numbers` and `lines` run in parallel; a number without a known line is not checked. With a
// limit of 10, both 0 and 11 are reported.
void checkNumbers(std::vector<Problem>& problems, const std::vector<std::int32_t>& numbers,
                  const std::vector<std::int64_t>& lines, std::int32_t limit, const char* what, const char* effect) {
  for (std::size_t i = 0; i < numbers.size() && i < lines.size(); ++i) {
    if (numbers[i] >= 1 && numbers[i] <= limit) continue;
    problems.push_back({lines[i], std::string(what) + " " + std::to_string(numbers[i]) +
                                      " is not in the model file, which holds 1 to " + std::to_string(limit) + ": " +
                                      effect});
  }
}

// An output file: its name as opened, and the line that names it.
struct Output {
  std::string name;
  // 0 when no line of the control file names it, as for the summary file.
  std::int64_t line;
};

// A file's identity: its device and inode once it exists, else its absolute
// path with links resolved. Two names of one file (a hard link) are one output.
struct Identity {
  bool exists = false;
  std::uint64_t device = 0, inode = 0;
  fs::path path;
  // Compares the members in their order, which also lets an Identity be a map key. An existing
  // file has an empty path and a missing one zero numbers, and `exists` keeps the two kinds apart.
  auto operator<=>(const Identity&) const = default;
};

Identity identityOf(const std::string& name) {
  Identity identity;
  zqx::platform::FileStatus status;
  if (zqx::platform::pathStatus(name.c_str(), status) == 0) {
    identity.exists = true;
    identity.device = status.device;
    identity.inode = status.inode;
    return identity;
  }
  // The file does not exist yet, so its path has to identify it. Resolving it makes "out.csv" and
  // "./out.csv" equal.
  std::error_code error;
  const fs::path named = zqx::platform::pathFromUtf8(name);
  const fs::path resolved = fs::weakly_canonical(fs::absolute(named, error), error);
  // When the path cannot be resolved, the name is normalised as text, so that equal spellings
  // still compare equal.
  identity.path = error ? named.lexically_normal() : resolved;
  return identity;
}

// Whether the real user (not the effective one, as a set-user-ID or root
// view would say) may create or replace the output.
std::optional<std::string> unwritable(const fs::path& path) {
  // A bare name has no parent path; its folder is the working folder.
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::error_code notFound;
  // An existing file needs write permission on itself, a new one on its folder. The form with an
  // error code keeps a missing file from throwing.
  if (fs::exists(fs::status(path, notFound))) {
    if (!zqx::platform::realUserMayWrite(path, false)) {
      return "the output '" + zqx::platform::utf8Name(path) + "' cannot be written by this user";
    }
    return std::nullopt;
  }
  if (!zqx::platform::realUserMayWrite(folder, true)) {
    return "the output '" + zqx::platform::utf8Name(path) +
           "' cannot be created: this user cannot write in the folder '" + zqx::platform::utf8Name(folder) + "'";
  }
  return std::nullopt;
}

// zqx2csv writes wherever an output's name leads; one that leads out of the
// working folder, or through a link, is noted so that it is not a surprise.
void noteWhereItGoes(std::vector<Problem>& problems, const Output& output) {
  const fs::path path = zqx::platform::pathFromUtf8(output.name);
  std::error_code error;
  // symlink_status looks at the link itself, where status would follow it to the target.
  if (fs::is_symlink(fs::symlink_status(path, error))) {
    const fs::path target = fs::read_symlink(path, error);
    problems.push_back({output.line,
                        "the output '" + output.name + "' is written through a link to '" +
                            zqx::platform::utf8Name(target) + "'",
                        false, true});
    // One note per output is enough: a link is not examined for leaving the folder as well.
    return;
  }
  // Both paths are resolved before they are compared, so links in the folder part do not make an
  // inside path look outside.
  const fs::path here = fs::weakly_canonical(fs::current_path(error), error);
  const fs::path where = fs::weakly_canonical(fs::absolute(path, error), error);
  if (error) return;
  // From /work, /work/out/a.csv becomes out/a.csv and is inside, while /data/a.csv becomes
  // ../data/a.csv and is noted. An empty result means that no relative path exists, as between two
  // Windows drives.
  const fs::path inside = where.lexically_relative(here);
  if (inside.empty() || *inside.begin() == "..") {
    problems.push_back({output.line,
                        "the output '" + output.name + "' is outside the working folder ('" +
                            zqx::platform::utf8Name(where) + "')",
                        false, true});
  }
}

// Lists the outputs first, each CSV file followed by its zone file and the summary last, then
// checks them in that order. Where two names clash, the later one is reported and the earlier one
// named.
void checkOutputs(std::vector<Problem>& problems, const zqx2csv::RunConfig& config,
                  const zqx2csv::ControlFileLines& lines, const std::string& controlPath, const std::string& modelPath) {
  const bool withZones = config.zonesDefined();
  std::vector<Output> outputs;
  for (std::size_t i = 0; i < config.csvFileNames.size(); ++i) {
    const std::int64_t line = i < lines.csvFileNames.size() ? lines.csvFileNames[i] : 0;
    const std::string name(zqx2csv::nameFieldFileName(config.csvFileNames[i]));
    outputs.push_back({name, line});
    if (!withZones) continue;
    const std::string zoneName(zqx2csv::nameFieldFileName(config.zoneCsvFileNames[i]));
    outputs.push_back({zoneName, line});
    // The configured zone name is compared with the prefix and the full CSV name; a difference
    // shows that it was cut to the field width. An empty CSV name is left to the check below.
    if (!name.empty() && zoneName != std::string(zqx2csv::ZoneFileNamePrefix) + name) {
      problems.push_back({line, "the zone file of '" + name + "' would be " + std::string(zqx2csv::ZoneFileNamePrefix) +
                                    " followed by it, more than " +
                                    std::to_string(zqx2csv::NameFieldWidth) + " characters: zqx2csv would use '" +
                                    zoneName + "'"});
    }
  }
  outputs.push_back({std::string(zqx2csv::SummaryFileName), 0});

  // Holds pointers into `outputs`, which must not grow from here on.
  std::map<Identity, const Output*> seen;
  const Identity model = identityOf(modelPath);
  const Identity control = identityOf(controlPath);
  for (const Output& output : outputs) {
    if (output.name.empty()) {
      problems.push_back({output.line, "the CSV file name is empty"});
      continue;
    }
#ifdef _WIN32
    if (const std::optional<std::string> problem = zqx::platform::windowsNameProblem(output.name)) {
      problems.push_back({output.line, "the output '" + output.name + "' is not a name Windows can give a file (" +
                                           *problem + "): the run would stop at its opening with \"" +
                                           std::string(zqx::platform::WindowsBadNameText) + "\""});
      continue;
    }
#endif
    const fs::path path = zqx::platform::pathFromUtf8(output.name);
    std::error_code error;
    // The remaining checks suppose that the folder exists, hence the `continue` after this
    // problem.
    if (path.has_parent_path() && !fs::is_directory(path.parent_path(), error)) {
      const bool zoneName = output.name.starts_with(zqx2csv::ZoneFileNamePrefix) && output.line != 0 && withZones &&
                            output.name.find('/') != std::string::npos;
      problems.push_back({output.line, "the output '" + output.name + "' is in a folder '" +
                                           zqx::platform::utf8Name(path.parent_path()) + "' that does not exist" +
                                           (zoneName ? " (a zone file is " + std::string(zqx2csv::ZoneFileNamePrefix) +
                                                           " followed by the CSV name, folder part included): the run "
                                                           "would stop there"
                                                     : std::string(": the run would stop there"))});
      continue;
    }
    if (fs::is_directory(path, error)) {
      problems.push_back({output.line, "the output '" + output.name + "' is a folder: the run would stop at its opening"});
      continue;
    }
    noteWhereItGoes(problems, output);
    const Identity identity = identityOf(output.name);
    // No `continue` here: an output that cannot be written may also be the model file or a
    // duplicate, and both are worth reporting.
    if (const std::optional<std::string> refused = unwritable(path)) {
      problems.push_back({output.line, *refused + ": the run would stop at its opening"});
    }
    // The model and control files are compared first; an output that is one of them does not enter
    // `seen`.
    if (identity == model) {
      problems.push_back({output.line, "the output '" + output.name + "' is the model file: the run would stop "
                                       "before writing"});
    } else if (identity == control) {
      problems.push_back({output.line, "the output '" + output.name + "' is the control file itself"});
    } else if (const auto [at, inserted] = seen.emplace(identity, &output); !inserted) {
      const Output& first = *at->second;
      problems.push_back({output.line, "the output '" + output.name + "' is the same file as '" + first.name + "'" +
                                           (first.line != 0 ? " (line " + std::to_string(first.line) + ")" : "") +
                                           ": the run would stop at its opening"});
    }
  }
}

// A count below 1 gives an empty list, so the run selects nothing there.
void checkCounts(std::vector<Problem>& problems, const zqx2csv::ControlFileLines& lines) {
  const auto negative = [&](const zqx2csv::ControlFileLines::Count& count, const std::string& what,
                            const char* effect) {
    // Zero is accepted as an empty list; only a negative count is reported.
    if (count.value >= 0) return;
    problems.push_back({count.line, "the " + what + " " + std::to_string(count.value) + " is negative: " + effect});
  };
  negative(lines.variableCount, "number of variables", "no variable would be extracted");
  negative(lines.segmentCount, "number of segments", "no segment would be extracted");
  negative(lines.zoneCount, "number of zones", "no zone would be averaged");
  for (std::size_t zone = 0; zone < lines.zoneSegmentCounts.size(); ++zone) {
    negative(lines.zoneSegmentCounts[zone], "number of segments of zone " + std::to_string(zone + 1),
             "the zone's averages would be NaN");
  }
}

// The text of line `number` (from 1) of `content`, CRs left out as zqx2csv
// leaves them out; empty past the content.
std::string lineOf(const std::string& content, std::int64_t number) {
  std::size_t start = 0;
  for (std::int64_t line = 1; line < number; ++line) {
    start = content.find('\n', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  // The last line may lack a newline; find then gives npos, and the minimum turns that into the
  // end of the content.
  const std::size_t end = std::min(content.find('\n', start), content.size());
  std::string text = content.substr(start, end - start);
  std::erase(text, '\r');
  return text;
}

// zqx2csv keeps the first 180 characters of a name line: a longer name is
// cut, and the run opens another file than the one named.
void checkNameLengths(std::vector<Problem>& problems, const std::string& content,
                      const zqx2csv::ControlFileLines& lines) {
  // A copy, so that the model file's line can be put in front of those of the CSV files.
  std::vector<std::int64_t> nameLines(lines.csvFileNames);
  if (lines.modelFileName > 0) nameLines.insert(nameLines.begin(), lines.modelFileName);
  for (const std::int64_t line : nameLines) {
    const std::string text = lineOf(content, line);
    const std::size_t last = text.find_last_not_of(' ');
    // `last` is an index from 0: a name of 180 characters ends at 179 and passes, one of 181 ends
    // at 180 and is reported. Trailing blanks do not count, and a line that is blank or past the
    // content is skipped.
    if (last == std::string::npos || last < static_cast<std::size_t>(zqx2csv::NameFieldWidth)) continue;
    // Builds the field from the line so that the message can show the name that is left after the
    // cut.
    const zqx2csv::NameField kept = zqx2csv::makeNameField(text);
    problems.push_back({line, "the name is " + std::to_string(last + 1) + " characters long: zqx2csv reads " +
                                  std::to_string(zqx2csv::NameFieldWidth) + " and would use '" +
                                  std::string(zqx2csv::nameFieldFileName(kept)) + "'"});
  }
}

// A CSV record holds the values of at most 200 segments on one line: the
// rest of the step's record continues on following lines.
void checkRecordWidth(std::vector<Problem>& problems, const zqx2csv::RunConfig& config,
                      const zqx2csv::ControlFileLines& lines) {
  constexpr std::size_t SegmentsPerLine = zqx2csv::DatedValuesRecord.perRecord;
  // 200 segments still fit on one line; 201 bring the warning, placed at the line of the first
  // segment.
  if (config.segmentNumbers.size() <= SegmentsPerLine) return;
  const std::int64_t line = lines.segmentNumbers.empty() ? 0 : lines.segmentNumbers.front();
  problems.push_back({line,
                      std::to_string(config.segmentNumbers.size()) + " segments are selected: a CSV line holds " +
                          std::to_string(SegmentsPerLine) +
                          ", so each step's record continues on following lines, which CSV readers count as rows "
                          "of their own",
                      true});
}

// The largest and smallest finite value of a set of series, and where.
struct Extremes {
  float largest = 0.0f;
  float smallest = 0.0f;
  bool any = false;
  void add(float value) {
    // A NaN taken as the first value would stay for good, since no comparison with it is true.
    if (!std::isfinite(value)) return;
    // The first finite value sets both ends, so the initial zeros do not take part: -5 and -2 give
    // a largest of -2, not 0.
    if (!any || value > largest) largest = value;
    if (!any || value < smallest) smallest = value;
    any = true;
  }
};

// Whether the value field of `record` shows `value` as asterisks.
bool showsAsterisks(const zqx2csv::ValuesRecordFormat& record, float value) {
  const zqx2csv::RecordLayout layout = zqx2csv::RecordLayout::parse("(" + std::string(record.valueEdit) + ")");
  char field[32];
  zqx2csv::formatToText(std::span<char>(field, sizeof field), layout, zqx2csv::OutputItem(value));
  return std::string_view(field, sizeof field).find('*') != std::string_view::npos;
}

// The value that shows how far out of its field a set of series goes.
float largestMagnitude(const Extremes& extremes) {
  // -1000 and 20 give -1000. The sign is kept for the message.
  return std::fabs(extremes.smallest) > std::fabs(extremes.largest) ? extremes.smallest : extremes.largest;
}

// Formats only the two extremes, which stand for the whole set. The smallest matters as much as
// the largest, because a minus sign takes a column of the field.
void reportFit(std::vector<Problem>& problems, std::int64_t line, std::int32_t variable, const Extremes& extremes,
               bool zones, bool percentiles) {
  if (!extremes.any) return;
  const zqx2csv::ValuesRecordFormat& csvRecord = zones ? zqx2csv::TimedValuesRecord : zqx2csv::DatedValuesRecord;
  const zqx2csv::ValuesRecordFormat& percentileRecord = zqx2csv::PercentileRowRecord;
  std::string fields;
  for (const float value : {extremes.largest, extremes.smallest}) {
    // The kind of field is named once, even when both extremes overflow it.
    if (showsAsterisks(csvRecord, value) && fields.empty()) {
      fields = std::string(zones ? "the zone CSV fields (" : "the CSV fields (") + std::string(csvRecord.valueEdit) + ")";
    }
  }
  bool percentileFault = false;
  // Percentile fields count only when percentiles are wanted. They have their own edit, so a value
  // may fit one kind of field and not the other.
  for (const float value : {extremes.largest, extremes.smallest})
    percentileFault = percentileFault || (percentiles && showsAsterisks(percentileRecord, value));
  if (percentileFault) {
    if (!fields.empty()) fields += " and ";
    fields += std::string(zones ? "the zone percentile fields (" : "the percentile fields (") +
              std::string(percentileRecord.valueEdit) + ")";
  }
  if (fields.empty()) return;
  char magnitude[64];
  // Nine significant digits are enough to tell any two floats apart.
  std::snprintf(magnitude, sizeof magnitude, "%.9g", static_cast<double>(largestMagnitude(extremes)));
  problems.push_back({line,
                      "variable " + std::to_string(variable) + (zones ? " in the zones" : "") + " reaches " +
                          magnitude + ": " + fields + " of such values show asterisks",
                      true});
}

// The scan of the selected values for checkValueFits reads at most this many
// values and this many steps, so a model of hundreds of millions of steps is
// checked in seconds; a longer one is checked in its first steps, and the
// check says so.
constexpr std::int64_t ScanValueBudget = std::int64_t{1} << 25;
// Limits models with few values per step: with 2 of them the value budget alone would allow
// 16,777,216 steps, and this stops at 4,194,304.
constexpr std::int64_t ScanStepBudget = std::int64_t{1} << 22;
// Steps read at once: a block of at most about 4 Mi values.
constexpr std::int64_t ScanBlockValues = std::int64_t{1} << 22;

// Reads the selected values in blocks of steps, keeps only the extremes of each variable,
// separately for segments and zones, and has reportFit try these in the output fields. Problems
// found in the numbers themselves are left to checkNumbers.
void checkValueFits(std::vector<Problem>& problems, const zqx2csv::RunConfig& config,
                    const zqx2csv::ControlFileLines& lines, const zqx::ModelFile& file) {
  // The selected values of each selected variable the file holds: its segments, then its zones' segments.
  std::vector<std::int32_t> variables;
  // Numbers the file does not hold are dropped, as they cannot be read; their extremes stay empty
  // and reportFit passes over them.
  for (const std::int32_t variable : config.variableIndices)
    if (file.holdsVariable(variable)) variables.push_back(variable);
  std::vector<std::int32_t> segments;
  for (const std::int32_t segment : config.segmentNumbers)
    if (file.holdsSegment(segment)) segments.push_back(segment);
  // Marks where the zones' segments begin. Segments 4, 9 with zones of 7, 4 and 7 give 4, 9, 4, 7
  // and a mark of 2: only the part after it is sorted and freed of repeats.
  const std::size_t plainSegments = segments.size();
  for (const auto& zone : config.zoneSegments)
    for (const std::int32_t segment : zone)
      if (file.holdsSegment(segment)) segments.push_back(segment);
  std::sort(segments.begin() + static_cast<std::ptrdiff_t>(plainSegments), segments.end());
  segments.erase(std::unique(segments.begin() + static_cast<std::ptrdiff_t>(plainSegments), segments.end()),
                 segments.end());
  // Without a variable or a segment there would be no values per step to divide by below, and
  // without steps nothing to read.
  if (variables.empty() || segments.empty() || file.stepCount() == 0) return;
  const zqx::SelectionPlan plan = file.planSelection(variables, segments);
  const auto perStep = static_cast<std::int64_t>(plan.valuesPerStep());
  // With 1000 values per step, 33,554,432 / 1000 allows 33,554 steps. At least one step is read,
  // even if it alone exceeds the budget.
  const std::int64_t steps =
      std::min<std::int64_t>({file.stepCount(), std::max<std::int64_t>(1, ScanValueBudget / perStep), ScanStepBudget});
  // The same 1000 values give blocks of 4,194 steps. clamp needs its lower bound not above its
  // upper one, which holds because `steps` is at least 1.
  const std::int64_t blockSteps = std::clamp<std::int64_t>(ScanBlockValues / perStep, 1, steps);
  std::vector<float> block(static_cast<std::size_t>(blockSteps * perStep));
  zqx::SelectionBuffer buffer;

  // Indexed by position in the configuration, not in `variables`, which may be shorter.
  std::vector<Extremes> segmentExtremes(config.variableIndices.size());
  std::vector<Extremes> zoneExtremes(config.variableIndices.size());
  std::vector<std::size_t> slot;  // the extremes of each of `variables`, by selection position
  for (const std::int32_t variable : variables) {
    // With 5, 99, 7 selected and 99 not in the file, `variables` is 5, 7 and their slots are 0 and
    // 2. find stops at the first match, so a repeated variable collects everything in one slot.
    slot.push_back(static_cast<std::size_t>(
        std::find(config.variableIndices.begin(), config.variableIndices.end(), variable) - config.variableIndices.begin()));
  }
  Progress progress("zqx check", static_cast<std::uint64_t>(steps));
  // The file's steps count from 1.
  for (std::int64_t first = 1; first <= steps; first += blockSteps) {
    // The last block may be shorter; `values` is cut to match it.
    const std::int64_t count = std::min(blockSteps, steps - first + 1);
    const auto values = std::span<float>(block).first(static_cast<std::size_t>(count * perStep));
    file.readSelection(plan, static_cast<std::int32_t>(first), static_cast<std::int32_t>(count), values, {}, &buffer);
    for (std::int64_t t = 0; t < count; ++t) {
      for (std::size_t i = 0; i < variables.size(); ++i) {
        // Within a block the values lie by step, then variable, then segment: with 2 variables of
        // 3 segments, the second variable of the second step starts at 6 + 3 = 9.
        const float* row = values.data() + static_cast<std::size_t>(t * perStep) + i * segments.size();
        for (std::size_t j = 0; j < plainSegments; ++j) segmentExtremes[slot[i]].add(row[j]);
        // The zones are judged by the values of their member segments, all zones together; the
        // averages are not computed here.
        for (std::size_t j = plainSegments; j < segments.size(); ++j) zoneExtremes[slot[i]].add(row[j]);
      }
    }
    progress.show(static_cast<std::uint64_t>(first + count - 1));
  }
  progress.finish();
  // A variable selected twice has its extremes in its first position.
  for (std::size_t i = 0; i < config.variableIndices.size(); ++i) {
    const std::int64_t line = i < lines.variableIndices.size() ? lines.variableIndices[i] : 0;
    // Looked up again for each selected position, so a variable selected twice is reported at both
    // of its lines.
    const auto first = static_cast<std::size_t>(
        std::find(config.variableIndices.begin(), config.variableIndices.end(), config.variableIndices[i]) -
        config.variableIndices.begin());
    reportFit(problems, line, config.variableIndices[i], segmentExtremes[first], false, config.percentilesWanted);
    if (config.zonesDefined()) {
      reportFit(problems, line, config.variableIndices[i], zoneExtremes[first], true, config.percentilesWanted);
    }
  }
  // Without this note a shortened scan would look like a full one.
  if (steps < file.stepCount()) {
    problems.push_back({lines.modelFileName,
                        "the values were checked against the CSV fields in the first " + std::to_string(steps) +
                            " of the model's " + std::to_string(file.stepCount()) +
                            " steps only; later steps may still show asterisks",
                        false, true});
  }
}

// The numbers are checked before the values are scanned. Should the scan fail to read the file,
// the problems already found stay in the list.
void checkAgainstModel(std::vector<Problem>& problems, const zqx2csv::RunConfig& config,
                       const zqx2csv::ControlFileLines& lines, const zqx::ModelFile& file) {
  const char* nanColumn = "its values would all be NaN";
  checkNumbers(problems, config.variableIndices, lines.variableIndices, file.variableCount(), "variable", nanColumn);
  if (config.zonesDefined()) {
    // One number and its line are wrapped as lists to pass through the same check; without zones
    // the volume variable does not matter.
    checkNumbers(problems, {config.volumeVariableIndex}, {lines.volumeVariableIndex}, file.variableCount(),
                 "the volume variable", "every zone average would be NaN");
  }
  checkNumbers(problems, config.segmentNumbers, lines.segmentNumbers, file.segmentCount(), "segment", nanColumn);
  for (std::size_t zone = 0; zone < config.zoneSegments.size() && zone < lines.zoneSegments.size(); ++zone) {
    checkNumbers(problems, config.zoneSegments[zone], lines.zoneSegments[zone], file.segmentCount(),
                 "zone segment", "the zone's averages would be NaN");
  }
  checkValueFits(problems, config, lines, file);
}

}  // namespace

std::string problemLine(const std::string& name, const Problem& problem) {
  std::string line = name + ":";
  if (problem.line > 0) line += std::to_string(problem.line) + ":";
  return line + (problem.note ? " note: " : problem.warning ? " warning: " : " ") + problem.text + "\n";
}

// Collects all problems instead of stopping at the first, except where the file cannot be read as
// a control file: the later checks need a complete configuration. Failures to open or read the
// model file become problems as well.
std::vector<Problem> checkControlFile(const std::string& path) {
  std::vector<Problem> problems;
  const std::string content = leadingBytes(path, std::size_t{1} << 20);
  // A CR without any LF in the content means that there are no lines to tell apart, so further
  // checks would only add misleading problems.
  if (content.find('\r') != std::string::npos && content.find('\n') == std::string::npos) {
    problems.push_back({1, "the lines end in CR only: zqx2csv reads the whole file as one line (end the lines "
                           "with LF or CR LF)"});
    return problems;
  }
  zqx2csv::RunConfig config;
  zqx2csv::ControlFileLines lines;
  if (auto failure = readControlFileAsTheProgramDoes(path, content, config, lines)) {
    problems.push_back({failure->line, std::move(failure->text)});
  } else {
    // First among the checks, while the channel still stands right behind the last value.
    checkNothingFollows(problems, lines.lastLine);
    checkCounts(problems, lines);
    checkNameLengths(problems, content, lines);
    const std::string modelPath(zqx2csv::nameFieldFileName(config.modelFileName));
    // Needs only the model file's name, so the outputs are checked even when the model cannot be
    // opened.
    checkOutputs(problems, config, lines, path, modelPath);
    checkRecordWidth(problems, config, lines);
    try {
      const zqx::ModelFile file(zqx::platform::pathFromUtf8(modelPath));
      checkAgainstModel(problems, config, lines, file);
    } catch (const zqx::OpenError& error) {
      problems.push_back({lines.modelFileName, "the model file '" + modelPath + "' cannot be opened (" +
                                                   error.what() + "): zqx2csv would stop with Could Not Open "
                                                   "ZQXFILE"});
    } catch (const zqx::ReadError& error) {
      problems.push_back({lines.modelFileName, "the model file '" + modelPath + "' cannot be read: " +
                                                   error.what()});
    }
  }
  // Reached after success and failure alike, so the channels do not stay open for whatever the
  // program does next.
  zqx2csv::closeAllChannels(true);
  // The stable sort keeps problems of one line in the order the checks found them; those without a
  // line, numbered 0, come first.
  std::stable_sort(problems.begin(), problems.end(),
                   [](const Problem& a, const Problem& b) { return a.line < b.line; });
  return problems;
}

}  // namespace zqxtool
