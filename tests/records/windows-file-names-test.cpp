// SPDX-License-Identifier: MIT
// The names Windows cannot give a file, told by the last part of a path.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/windows-file-names.h"

namespace {

// A device name counts in any letter case and with any extension, and blanks before the dot do not
// hide it: "nul .csv" is refused. It must be the whole text before the first dot, so "console.csv"
// and "Zone-nul.csv" pass, and com and lpt need one digit from 1 to 9. Both slash and backslash
// separate the parts of a path.
TEST(WindowsFileNames, TheLastPartOfAPathSaysWhetherWindowsCanGiveAFileThatName) {
  // An empty optional means Windows can give the name; otherwise the text is the exact reason
  // expected. The entry ".." passes although a trailing dot is otherwise refused.
  const struct {
    std::string path;
    std::optional<std::string> problem;
  } cases[] = {
      {"a.csv", std::nullopt},
      {"out/a.csv", std::nullopt},
      {"nul/a.csv", std::nullopt},  // a folder's part is the opening's to judge
      {"Zone-nul.csv", std::nullopt},
      {"console.csv", std::nullopt},
      {"com10.csv", std::nullopt},
      {"com0.csv", std::nullopt},
      {"lpt.csv", std::nullopt},
      {".hidden", std::nullopt},
      {"..", std::nullopt},
      {"a b.csv", std::nullopt},
      {"mod\xC3\xA8le.csv", std::nullopt},
      {"nul.csv", "a reserved device name"},
      {"NUL", "a reserved device name"},
      {"aux.csv", "a reserved device name"},
      {"Con.txt.csv", "a reserved device name"},
      {"prn", "a reserved device name"},
      {"com1.csv", "a reserved device name"},
      {"COM9", "a reserved device name"},
      {"lpt1.csv", "a reserved device name"},
      {"out\\lpt9.csv", "a reserved device name"},
      {"out/nul .csv", "a reserved device name"},
      {"a\"b.csv", "the character '\"'"},
      {"a*b.csv", "the character '*'"},
      {"a:b.csv", "the character ':'"},
      {"a<b.csv", "the character '<'"},
      {"a>b.csv", "the character '>'"},
      {"a?b.csv", "the character '?'"},
      {"a|b.csv", "the character '|'"},
      {"a\x01z.csv", "a control character"},
      {"a\tb.csv", "a control character"},
      {"trail.", "a trailing dot"},
      {"trail ", "a trailing blank"},
  };
  for (const auto& c : cases) EXPECT_EQ(zqx::platform::windowsNameProblem(c.path), c.problem) << c.path;
}

}  // namespace
