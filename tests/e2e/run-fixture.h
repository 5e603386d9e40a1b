// End-to-end helpers: control files as the dialogue writes them, the console
// texts the program always shows, and the exact error-report bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zqxtest {

struct ControlSettings {
  std::string modelFileName = "model.zqx";
  std::vector<std::int32_t> variables;
  std::int32_t volumeVariable = 1;
  std::vector<std::int32_t> segments;
  std::vector<std::vector<std::int32_t>> zones;
  std::optional<std::vector<std::string>> csvFileNames;  // nothing: flag 0, default names
  char percentileAnswer = 'N';
};

// A control file laid out exactly as the set-up dialogue writes one: free-form
// comment and value records, name lines 180 characters wide with their NUL.
std::string controlFileText(const ControlSettings& settings);

// A 180-character name field: the name, one NUL, blanks.
std::string nameField(const std::string& name);

// The twelve banner lines and the empty record that begin every run.
std::string bannerText();

// The three lines of the run-time error report on standard error.
std::string runtimeErrorReport(const std::string& message, const std::string& operation, int unit);
std::string systemErrorReport(const std::string& message, const std::string& operation, int unit);

// One free-form console record holding the given text.
std::string consoleLine(const std::string& text);

}  // namespace zqxtest
