// SPDX-License-Identifier: MIT
// Command-line parsing shared by every command.
#include "command-line.h"

#include <charconv>
#include <limits>

namespace zqxtool {

// Sorts a command's arguments into operands, options and a request for help in one pass, guided by
// the table of options the command supplies, and turns option values into numbers. Long and short
// spellings are both stored under the long name, so lookups need just that key. Input that does
// not fit ends in UsageError.
std::optional<std::string> CommandLine::option(std::string_view name) const {
  const auto found = options.find(name);
  if (found == options.end()) return std::nullopt;
  return found->second;
}

namespace {

const KnownOption* findLong(std::span<const KnownOption> options, std::string_view name) {
  for (const KnownOption& known : options) {
    if (known.longName == name) return &known;
  }
  return nullptr;
}

const KnownOption* findShort(std::span<const KnownOption> options, char name) {
  for (const KnownOption& known : options) {
    // A shortName of 0 means none, so it must not match even a NUL character.
    if (known.shortName != 0 && known.shortName == name) return &known;
  }
  return nullptr;
}

}  // namespace

CommandLine parseCommandLine(std::span<const std::string> arguments, std::span<const KnownOption> options) {
  CommandLine result;
  bool operandsOnly = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
#ifdef _WIN32
    if (!operandsOnly && argument == "/?") {  // Windows' own way to ask for help
      result.helpWanted = true;
      continue;
    }
#endif
    // A lone "-" is shorter than 2 and so becomes an operand, which CsvReader takes as standard
    // input.
    if (operandsOnly || argument.size() < 2 || argument[0] != '-') {
      result.operands.push_back(argument);
      continue;
    }
    if (argument == "--") {
      operandsOnly = true;
      continue;
    }
    if (argument == "--help" || argument == "-h") {
      result.helpWanted = true;
      continue;
    }
    const KnownOption* known = nullptr;
    std::optional<std::string> inlineValue;
    if (argument.starts_with("--")) {
      std::string_view name = std::string_view(argument).substr(2);
      // The first '=' splits, so "--name=a=b" gives the value "a=b", and "--name=" gives an empty
      // one that still counts as given.
      if (const std::size_t equals = name.find('='); equals != std::string_view::npos) {
        inlineValue = std::string(name.substr(equals + 1));
        name = name.substr(0, equals);
      }
      known = findLong(options, name);
    } else if (argument.size() == 2) {
      // Short options cannot be joined: "-xy" matches nothing, leaves known null and is refused
      // below.
      known = findShort(options, argument[1]);
    }
    if (known == nullptr) throw UsageError("unknown option '" + argument + "'");
    const std::string name(known->longName);
    // The key is the long name, so giving an option once in each spelling is caught as a repeat
    // too.
    if (result.options.contains(name)) throw UsageError("option --" + name + " given twice");
    if (known->isFlag) {
      if (inlineValue) throw UsageError("option --" + name + " takes no value");
      result.options[name] = "";
    } else if (inlineValue) {
      result.options[name] = *inlineValue;
    } else if (i + 1 < arguments.size()) {
      // The next argument is taken whatever it looks like, even "--" or "-5"; advancing i keeps
      // the loop from parsing it a second time.
      result.options[name] = arguments[++i];
    } else {
      throw UsageError("option " + argument + " needs a value");
    }
  }
  return result;
}

std::int32_t parseCountOption(std::string_view optionName, std::string_view text) {
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so "12x" leaves end short of the text,
  // and 2147483648 sets error. The sign is checked apart because "-3" parses well.
  if (error != std::errc() || end != text.data() + text.size() || value < 0) {
    throw UsageError("--" + std::string(optionName) + " takes a whole number from 0 to " +
                     std::to_string(std::numeric_limits<std::int32_t>::max()) + ", not '" + std::string(text) + "'");
  }
  return value;
}

std::uint64_t parseSeedOption(std::string_view optionName, std::string_view text) {
  std::uint64_t value = 0;
  // With an unsigned type from_chars accepts no minus sign, so "-1" fails here without a check of
  // its own.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    throw UsageError("--" + std::string(optionName) + " takes a whole number from 0 to " +
                     std::to_string(std::numeric_limits<std::uint64_t>::max()) + ", not '" + std::string(text) + "'");
  }
  return value;
}

}  // namespace zqxtool
