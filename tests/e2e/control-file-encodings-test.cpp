// SPDX-License-Identifier: MIT
// Control files in the encodings an editor saves them in: UTF-8 with or
// without its byte-order mark, UTF-16 ("Unicode" in Windows' editors) in
// either byte order behind its mark, and on Windows the system's code page.
// Each names a model and CSV files outside ASCII; zqx2csv writes the bytes
// of the UTF-8 run, and zqx check reads the names by the same rule.
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "extraction-fixture.h"
#include "support/program-under-test.h"

namespace zqxtest {
namespace {

namespace fs = std::filesystem;

fs::path utf8Path(std::string_view name) { return fs::path(std::u8string(name.begin(), name.end())); }

std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// UTF-8 text of the Basic Multilingual Plane in UTF-16, in either byte order.
std::string utf16(std::string_view text, bool bigEndian) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    unsigned code = lead;
    std::size_t length = 1;
    if (lead >= 0xE0) {
      code = lead & 0x0Fu, length = 3;
    } else if (lead >= 0xC0) {
      code = lead & 0x1Fu, length = 2;
    }
    for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    i += length;
    const char high = static_cast<char>(code >> 8);
    const char low = static_cast<char>(code & 0xFF);
    out += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return out;
}

// The UTF-8 text with é and è as Windows-1252 bytes.
std::string windows1252(std::string text) {
  for (const auto& [from, to] : {std::pair{utf8(u8"é"), std::string("\xE9")}, {utf8(u8"è"), std::string("\xE8")}}) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  }
  return text;
}

bool systemCodePageIs1252() {
#ifdef _WIN32
  return GetACP() == 1252;
#else
  return false;
#endif
}

TEST(ControlFileEncodings, EveryEncodingOfTheNamesGivesTheBytesOfTheUtf8Run) {
  const std::string model = utf8(u8"modèle.zqx");
  const std::string csv = utf8(u8"température.csv");
  const std::string zone = utf8(u8"Zone-température.csv");
  ModelFileSpec spec;
  spec.segmentCount = 3;
  spec.names = {"Volume", "Temperature"};
  spec.times = {0.0, 0.25, 0.5};
  spec.value = [](int v, int s, int t) { return static_cast<float>(100 * v + 10 * s + t) + 0.125f; };
  ControlSpec control;
  control.modelFile = model;
  control.variables = {2};
  control.segments = {3, 1};
  control.zones = {{1, 2}};
  control.csvNames = {csv};
  control.percentiles = true;
  const std::string text = controlFile(control);

  struct Encoding {
    const char* description;
    std::string bytes;
  };
  std::vector<Encoding> encodings = {
      {"UTF-8", text},
      {"UTF-8 behind its byte-order mark", "\xEF\xBB\xBF" + text},
      {"UTF-16 little-endian behind its byte-order mark", "\xFF\xFE" + utf16(text, false)},
      {"UTF-16 big-endian behind its byte-order mark", "\xFE\xFF" + utf16(text, true)},
  };
  if (systemCodePageIs1252()) encodings.push_back({"the system's code page, Windows-1252", windows1252(text)});

  TempDir root;
  std::string expected[4];
  for (std::size_t e = 0; e < encodings.size(); ++e) {
    SCOPED_TRACE(encodings[e].description);
    const fs::path folder = root.path() / ("run" + std::to_string(e));
    fs::create_directories(folder);
    writeModelFile(folder / utf8Path(model), spec);
    writeFile(folder / "ZQX2CSV.CTL", encodings[e].bytes);

    const ProgramResult check = runProgram(ZQX_TOOL_EXE, {"check"}, folder);
    EXPECT_EQ(check.exitStatus, 0) << check.out << check.err;

    const ProgramResult run = runExtraction(folder);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string got[4] = {consoleAfterControlFile(run.out), readFile(folder / utf8Path(csv)),
                                readFile(folder / utf8Path(zone)), readFile(folder / "SummaryStats.csv")};
    for (int k = 0; k < 4; ++k) {
      if (e == 0) {
        expected[k] = got[k];
      } else {
        EXPECT_EQ(got[k], expected[k]) << k;
      }
    }
    // Nothing else was created: every name reached the file it names.
    std::vector<std::string> listing;
    for (const auto& entry : fs::directory_iterator(folder)) listing.push_back(entry.path().filename().string());
    EXPECT_EQ(listing.size(), 5u);
  }
  EXPECT_NE(expected[1].find("Temperature"), std::string::npos);
}

}  // namespace
}  // namespace zqxtest
