// SPDX-License-Identifier: MIT
// Test support: the texts a run writes before and while it is configured.
#pragma once

#include <string>
#include <string_view>

namespace zqxtest {

// A name line as the set-up dialogue writes it: the name, one NUL, then blanks
// to 180 characters (no NUL when the name fills them). No terminator.
inline std::string nameLine(std::string_view name) {
  std::string line(name.substr(0, 180));
  if (line.size() < 180) line.push_back('\0');
  line.resize(180, ' ');
  return line;
}

// One free-form console record holding the given text.
inline std::string consoleLine(std::string_view text) { return " " + std::string(text) + "\r\n"; }

// The console output of the banner: twelve free-form records and an empty one.
inline std::string bannerOutput() {
  static constexpr std::string_view lines[] = {
      "*******************************************************************",
      "* ZZZZZZZ  QQQQQQQQ  XX   XX 222222222 CCCCCCCC SSSSSSSS VV    VV *",
      "*      ZZ QQ      QQ XX   XX        22 CC       SS       VV    VV *",
      "*     ZZ  QQ      QQ  XX XX         22 CC       SS       VV    VV *",
      "*    ZZ   QQ      QQ   XXX   2222222   CC       SSSSSSSS VV    VV *",
      "*   ZZ    QQ   QQ QQ  XX XX  22        CC              S VV    VV *",
      "*  ZZ     QQ    QQQ  XX   XX 22        CC              S  VV  VV  *",
      "* ZZZZZZZ  QQQQQQ QQ XX   XX 222222222 CCCCCCCC SSSSSSSS    VV    *",
      "*******************************************************************",
      "* Version: 1.0                               Build Date: 11/29/11 *",
      "* See Interface Users Document Utilities Section for Instructions *",
      "*******************************************************************",
  };
  std::string text;
  for (std::string_view line : lines) text += consoleLine(line);
  return text + consoleLine("");
}

}  // namespace zqxtest
