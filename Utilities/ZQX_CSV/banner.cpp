// SPDX-License-Identifier: MIT
// The banner: twelve 67-character lines and one empty free-form record.
#include "banner.h"

#include <array>
#include <string_view>

#include "records/channels.h"
#include "records/formatted-output.h"

namespace zqx2csv {

namespace {

// Holds the banner text and sends it to the console output channel, one free-form record per
// entry, in array order. The size 12 is spelled out, so a thirteenth literal does not compile,
// while a removed one leaves an empty view at the end that the loop still writes as a record.
constexpr std::array<std::string_view, 12> BannerLines = {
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

}  // namespace

void writeBanner() {
  for (std::string_view line : BannerLines) writeFreeForm(ConsoleOutputChannel, {line});
  // An empty item list still makes a record, so a line without text follows the last row of stars.
  writeFreeForm(ConsoleOutputChannel, {});
}

}  // namespace zqx2csv
