// SPDX-License-Identifier: MIT
// Names and numbers from model and control files as HTML text: never markup.
#pragma once

#include <string>
#include <string_view>

namespace zqxreport {

// Appends `text` so that it shows as its own characters both as element
// content and inside a double- or single-quoted attribute value: & < > " '
// become character references; control bytes (below 0x20 and 0x7F) and bytes
// that are not part of a well-formed UTF-8 sequence become the four
// characters \xNN, so the page stays valid UTF-8 whatever the bytes.
void appendHtmlText(std::string& out, std::string_view text);
std::string htmlText(std::string_view text);

// Appends the shortest text that reads back to `value`; the specials as
// "nan", "-nan", "inf" and "-inf".
void appendShortest(std::string& out, float value);
void appendShortest(std::string& out, double value);

}  // namespace zqxreport
