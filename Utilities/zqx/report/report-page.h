// SPDX-License-Identifier: MIT
// The report as one self-contained HTML page: inline CSS, inline SVG, and one
// short inline script of our own; nothing is fetched.
#pragma once

#include <string>
#include <string_view>

#include "report/report-content.h"

namespace zqxreport {

// The whole page. `madeAt` is the time the report was made, as text;
// `extraSections` (HTML of escaped text and SVG) follows the variables.
std::string renderReportPage(const ReportContent& content, std::string_view madeAt,
                             std::string_view extraSections = {});

// The page's one script, and the Content-Security-Policy source that lets it,
// and nothing else, run ('sha256-...').
std::string_view pageScript();
std::string pageScriptSource();

}  // namespace zqxreport
