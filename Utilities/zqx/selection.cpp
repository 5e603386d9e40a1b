// SPDX-License-Identifier: MIT
// Subset options: lists of numbers, ranges and names, merged into sorted ranges.
#include "selection.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "common/civil-days.h"
#include "common/number-text.h"
#include "reference-date.h"

namespace zqxtool {

namespace {

// Turns the text of the subset options into ranges of variables, segments and steps that lie
// within the open model file. Each list is split at commas, its items are read as numbers or
// ranges, checked against the file's count, then sorted and joined, so the order typed and
// repeated items don't matter. Steps stay one contiguous range, given by number or found from
// times by binary search. An absent option selects everything.
std::optional<std::int32_t> wholeNumber(std::string_view text) {
  std::int32_t value = 0;
  // The digit test keeps out a minus sign, which from_chars would accept for a signed type.
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Refuses trailing text such as "12a" and numbers beyond 32 bits, such as 2147483648.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "N" or "A-B" with both numbers written; nothing when the text is not of that form.
std::optional<NumberRange> numberRange(std::string_view item) {
  // Splits at the first dash, so "1-2-3" leaves "2-3" as the second number and fails. Names
  // holding a dash fail too, which lets selectVariables try them as names.
  const std::size_t dash = item.find('-');
  if (dash == std::string_view::npos) {
    const std::optional<std::int32_t> n = wholeNumber(item);
    if (!n) return std::nullopt;
    return NumberRange{*n, *n};
  }
  const std::optional<std::int32_t> first = wholeNumber(item.substr(0, dash));
  const std::optional<std::int32_t> last = wholeNumber(item.substr(dash + 1));
  if (!first || !last) return std::nullopt;
  return NumberRange{*first, *last};
}

void checkInside(const NumberRange& range, std::int32_t count, const std::string& what) {
  if (range.first > range.last) {
    throw UsageError("the " + what + " range " + std::to_string(range.first) + "-" + std::to_string(range.last) +
                     " runs backwards");
  }
  // The order is already known to be right, so testing the two ends covers the whole range. With
  // 10 segments, 0-5 reports 0 and 8-12 reports 12.
  if (range.first < 1 || range.last > count) {
    const std::int32_t outside = range.first < 1 ? range.first : range.last;
    throw CommandError(what + " " + std::to_string(outside) + " is not in the file, which holds " + what + "s 1 to " +
                       std::to_string(count));
  }
}

// Sorted, with overlapping and adjacent ranges joined.
std::vector<NumberRange> merged(std::vector<NumberRange> ranges) {
  std::sort(ranges.begin(), ranges.end(), [](const NumberRange& a, const NumberRange& b) { return a.first < b.first; });
  std::vector<NumberRange> result;
  for (const NumberRange& range : ranges) {
    // Widening to 64 bits keeps the +1 from overflowing when a range ends at the largest 32-bit
    // number. The +1 joins neighbours: 1-3, 4-6 and 5 become 1-6.
    if (!result.empty() && std::int64_t{range.first} <= std::int64_t{result.back().last} + 1) {
      // The maximum matters when a range lies inside the previous one: 2-3 after 1-10 must leave
      // the end at 10.
      result.back().last = std::max(result.back().last, range.last);
    } else {
      result.push_back(range);
    }
  }
  return result;
}

std::vector<NumberRange> allOf(std::int32_t count) {
  // No range at all, rather than 1-0, keeps empty ranges out of the lists.
  if (count == 0) return {};
  return {NumberRange{1, count}};
}

std::vector<NumberRange> selectVariables(const zqx::ModelFile& file, const std::string& text) {
  std::vector<NumberRange> ranges;
  for (const std::string_view item : splitAt(text, ',')) {
    if (item.empty()) throw UsageError("--variables has an empty item in '" + text + "'");
    // Numbers win over names: an item that reads as a number or range is never looked up as a
    // name.
    if (const std::optional<NumberRange> range = numberRange(item)) {
      checkInside(*range, file.variableCount(), "variable");
      ranges.push_back(*range);
      continue;
    }
    // "=NAME" is a name even when it is all digits or looks like a range.
    std::string_view name = item;
    // One sign is removed, so a stored name that itself begins with "=" is written with two.
    if (name.starts_with('=')) name.remove_prefix(1);
    bool found = false;
    // Runs through all variables without stopping at a match, so every variable sharing the name
    // is selected. The 64-bit counter can step past the largest 32-bit count.
    for (std::int64_t v = 1; v <= file.variableCount(); ++v) {
      const auto number = static_cast<std::int32_t>(v);
      if (trimmedVariableName(file, number) == name) {
        ranges.push_back({number, number});
        found = true;
      }
    }
    if (!found) throw CommandError("no variable is named '" + std::string(name) + "' (see 'zqx info')");
  }
  return merged(std::move(ranges));
}

std::vector<NumberRange> selectSegments(const zqx::ModelFile& file, const std::string& text) {
  std::vector<NumberRange> ranges;
  for (const std::string_view item : splitAt(text, ',')) {
    const std::optional<NumberRange> range = numberRange(item);
    // Empty items end here too, because numberRange finds no number in them.
    if (!range) throw UsageError("--segments takes numbers and ranges such as 1-50,70, not '" + std::string(item) + "'");
    checkInside(*range, file.segmentCount(), "segment");
    ranges.push_back(*range);
  }
  return merged(std::move(ranges));
}

NumberRange selectSteps(const zqx::ModelFile& file, const std::string& text) {
  const std::size_t dash = text.find('-');
  std::optional<std::int32_t> first, last;
  if (dash == std::string::npos) {
    first = last = wholeNumber(text);
  } else {
    // A missing side takes the file's end: "-7" means 1 to 7, "5-" means 5 to the last step, and
    // "-" alone means all steps.
    first = dash == 0 ? std::optional<std::int32_t>(1) : wholeNumber(std::string_view(text).substr(0, dash));
    last = dash + 1 == text.size() ? std::optional<std::int32_t>(file.stepCount())
                                   : wholeNumber(std::string_view(text).substr(dash + 1));
  }
  if (!first || !last) throw UsageError("--steps takes N, FROM-TO, FROM- or -TO, not '" + text + "'");
  const NumberRange range{*first, *last};
  checkInside(range, file.stepCount(), "step");
  return range;
}

// A --time bound in days since 00:00 of the reference date: a number, or a date.
std::optional<double> timeBound(const zqx::ModelFile& file, std::string_view text) {
  // NaN is turned away because its comparisons are all false, which would make the searches in
  // selectTime meaningless.
  if (const std::optional<double> days = parseDouble(text); days && !std::isnan(*days)) return days;
  const std::optional<zqx::DateTime> date = parseDateTime(text);
  if (!date) return std::nullopt;
  const zqx::DateTime& reference = file.referenceDate();
  const std::int64_t wholeDays =
      daysFromCivil(date->year, date->month, date->day) - daysFromCivil(reference.year, reference.month, reference.day);
  // The reference's own time of day is ignored. With reference 2020-01-01, 2020-01-03T06:00:00
  // gives 2 + 21600 / 86400 = 2.25.
  const std::int32_t seconds = date->hour * 3600 + date->minute * 60 + date->second;
  return static_cast<double>(wholeDays) + seconds / 86400.0;
}

NumberRange selectTime(const zqx::ModelFile& file, const std::string& text) {
  // A date-time holds colons itself: take the split whose two sides both read.
  for (std::size_t colon = text.find(':'); colon != std::string::npos; colon = text.find(':', colon + 1)) {
    const std::string_view fromText = std::string_view(text).substr(0, colon);
    const std::string_view toText = std::string_view(text).substr(colon + 1);
    // An empty side becomes an infinity, so it sets no limit in the search.
    const std::optional<double> from = fromText.empty() ? std::optional<double>(-INFINITY) : timeBound(file, fromText);
    const std::optional<double> to = toText.empty() ? std::optional<double>(INFINITY) : timeBound(file, toText);
    if (!from || !to) continue;
    // Steps come in time order, so the range is found by two binary searches.
    std::int64_t low = 1, high = std::int64_t{file.stepCount()} + 1;
    while (low < high) {
      const std::int64_t middle = low + (high - low) / 2;
      if (file.stepTime(static_cast<std::int32_t>(middle)) < *from) low = middle + 1;
      else high = middle;
    }
    const std::int64_t first = low;
    // The second search starts from the first step found and looks for the first one past the
    // upper bound. In the same example it stops at step 4, so the last step is 3.
    high = std::int64_t{file.stepCount()} + 1;
    while (low < high) {
      const std::int64_t middle = low + (high - low) / 2;
      if (file.stepTime(static_cast<std::int32_t>(middle)) <= *to) low = middle + 1;
      else high = middle;
    }
    const std::int64_t last = low - 1;
    // Catches bounds that fall between two steps, bounds in reverse order and a file without
    // steps, all of which leave last at first - 1.
    if (last < first) throw CommandError("no step has a time in " + text);
    return {static_cast<std::int32_t>(first), static_cast<std::int32_t>(last)};
  }
  // Reached when no colon gives two readable sides, or the text has no colon.
  throw UsageError("--time takes FROM:TO, each a number of days or a date YYYY-MM-DD[THH:MM:SS], not '" + text + "'");
}

std::int64_t totalSize(const std::vector<NumberRange>& ranges) {
  std::int64_t total = 0;
  for (const NumberRange& range : ranges) total += range.size();
  return total;
}

}  // namespace

// Adding sizes gives the right count because merged ranges never overlap.
std::int64_t Selection::variableCount() const { return totalSize(variables); }
std::int64_t Selection::segmentCount() const { return totalSize(segments); }

std::string trimmedVariableName(const zqx::ModelFile& file, std::int32_t variable) {
  std::string name = file.variableName(variable).str();
  // For a name of blanks alone the search returns npos, and npos + 1 wraps to 0, so the whole name
  // is erased.
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

Selection selectFrom(const zqx::ModelFile& file, const CommandLine& commandLine) {
  Selection selection;
  const std::optional<std::string> variables = commandLine.option("variables");
  const std::optional<std::string> segments = commandLine.option("segments");
  const std::optional<std::string> steps = commandLine.option("steps");
  const std::optional<std::string> time = commandLine.option("time");
  if (steps && time) throw UsageError("--steps and --time both choose steps: give one of them");
  selection.variables = variables ? selectVariables(file, *variables) : allOf(file.variableCount());
  selection.segments = segments ? selectSegments(file, *segments) : allOf(file.segmentCount());
  // The default range skips checkInside, so a file without steps yields the empty range 1 to 0
  // instead of an error.
  if (steps) selection.steps = selectSteps(file, *steps);
  else if (time) selection.steps = selectTime(file, *time);
  else selection.steps = {1, file.stepCount()};
  return selection;
}

// The pieces are views into the caller's text, which must outlive them. Empty pieces are kept:
// "1," gives "1" and "", and empty text gives one empty piece.
std::vector<std::string_view> splitAt(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    // Must come before the prefix is removed, since npos + 1 is 0 and the loop would never end.
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

}  // namespace zqxtool
