// SPDX-License-Identifier: MIT
// The HTML page around the charts: the run's facts, one section per variable,
// the tables of means and percentiles, the style sheet and the script.
#include "report/report-page.h"

#include <algorithm>
#include <cstdio>
#include <span>

#include "common/spreadsheet-cell.h"
#include "model/step-texts.h"
#include "records/csv-file-format.h"
#include "report/html-text.h"
#include "report/sha256.h"
#include "report/svg-charts.h"

namespace zqxreport {

namespace {

// Builds the whole report as one HTML string. renderReportPage writes the head with its script
// policy, then the facts, a section per variable, the caller's extra sections and last the script;
// the helpers append to the same string, so the order of calls is the order on the page. The style
// sheet and the script are bound to the chart code by class names and data attributes, and the
// script turns pointer positions back into times and values with the plot's measures, 64 and 12
// for its corner, 720 by 240 for its size. Change both sides together.
constexpr std::string_view StyleSheet = R"(
body{font:14px/1.45 system-ui,sans-serif;color:#1d2430;margin:24px auto;max-width:860px;padding:0 16px}
h1{font-size:22px;margin:0 0 8px}h2{font-size:18px;margin:28px 0 2px;border-top:2px solid #d6dbe3;padding-top:14px}
h3{font-size:14px;margin:14px 0 4px;color:#3b4657}
dl.facts{display:grid;grid-template-columns:max-content 1fr;gap:2px 14px;margin:0}dl.facts dt{color:#5b6678}dl.facts dd{margin:0}
.desc{color:#4a5566;margin:0}.note{color:#5b6678;font-size:12px;margin:2px 0}
figure{margin:6px 0 10px}svg.plot{display:block;width:100%;height:auto;font-size:11px}
.frame{fill:#fff;stroke:#aab3c0}.grid{stroke:#e6e9ee}.tick{stroke:#aab3c0}.ax text,.pl{fill:#4a5566}
.empty{fill:#8a94a3;font-size:14px}.divide{stroke:#8a94a3;stroke-dasharray:4 3}
.ln{fill:none;stroke-width:1.3;vector-effect:non-scaling-stroke;stroke-linejoin:round}.ln.off,.inf.off{display:none}
.pm path{fill:#c9dcf2;stroke:#27507f;stroke-width:1}.pm circle{fill:#d2452c}
.c0{stroke:#2f6db5}.c1{stroke:#e07b12}.c2{stroke:#2e9a47}.c3{stroke:#cf3434}.c4{stroke:#8056b8}
.c5{stroke:#8c5a3c}.c6{stroke:#d45fb0}.c7{stroke:#6f7782}.c8{stroke:#a6a919}.c9{stroke:#1aa8bd}
.f0,.k0{fill:#2f6db5;background:#2f6db5}.f1,.k1{fill:#e07b12;background:#e07b12}.f2,.k2{fill:#2e9a47;background:#2e9a47}
.f3,.k3{fill:#cf3434;background:#cf3434}.f4,.k4{fill:#8056b8;background:#8056b8}.f5,.k5{fill:#8c5a3c;background:#8c5a3c}
.f6,.k6{fill:#d45fb0;background:#d45fb0}.f7,.k7{fill:#6f7782;background:#6f7782}.f8,.k8{fill:#a6a919;background:#a6a919}
.f9,.k9{fill:#1aa8bd;background:#1aa8bd}
.band{fill:#8a94a3;fill-opacity:.22;stroke:#8a94a3;stroke-opacity:.5;stroke-width:1;vector-effect:non-scaling-stroke}
.band.q{fill-opacity:.4}.bandmed{fill:none;stroke:#4a5566;stroke-width:1.2;stroke-dasharray:4 3;vector-effect:non-scaling-stroke}
.band.off,.bandmed.off{display:none}.kb{background:#b8c0cc}
ul.legend{list-style:none;margin:2px 0 0 64px;padding:0;display:flex;flex-wrap:wrap;gap:2px 12px;font-size:12px}
ul.legend li{cursor:pointer;user-select:none}ul.legend li.off{opacity:.35}ul.legend li.none{color:#8a94a3}
ul.legend i{display:inline-block;width:14px;height:3px;margin:0 5px 3px 0;vertical-align:middle}
table.stats{border-collapse:collapse;font-size:11px;font-variant-numeric:tabular-nums;margin:4px 0 8px}
.stats th,.stats td{border:1px solid #d6dbe3;padding:1px 4px;text-align:right;white-space:nowrap}
.stats thead th{background:#eef1f5}.stats tbody th{text-align:left;background:#f7f8fa}
div.table{overflow-x:auto}
#tip{position:fixed;display:none;pointer-events:none;background:#1d2430;color:#fff;font-size:12px;padding:3px 7px;border-radius:3px;white-space:pre}
@media print{@page{size:A4;margin:12mm}body{max-width:none;margin:0;padding:0;font-size:11px}
.block{break-inside:avoid;page-break-inside:avoid}h2{break-after:avoid;page-break-after:avoid}#tip{display:none}
.stats{font-size:8px}div.table{overflow:visible}}
)";

// Hovering a line shows its label, the date under the pointer (dated as the
// CSV files date their records) and the value there; a legend entry hides or
// shows its line. Errors are recorded on the page, so a test can see them.
constexpr std::string_view Script = R"(
(function(){
var body=document.body;
window.addEventListener('error',function(e){body.setAttribute('data-script-error',String(e.message));});
var ref=body.getAttribute('data-reference').split('-').map(Number);
var tip=document.getElementById('tip');
function two(n){return (n<10?'0':'')+n;}
function dated(days){var d=new Date(Date.UTC(ref[0],ref[1]-1,ref[2])+Math.floor(days*86400)*1000);
return two(d.getUTCMonth()+1)+'/'+two(d.getUTCDate())+'/'+d.getUTCFullYear()+' '+two(d.getUTCHours())+':'+two(d.getUTCMinutes());}
function show(e,text){tip.textContent=text;tip.style.display='block';tip.style.left=(e.clientX+14)+'px';tip.style.top=(e.clientY+10)+'px';}
function hide(){tip.style.display='none';}
function at(svg,e){var p=svg.createSVGPoint();p.x=e.clientX;p.y=e.clientY;return p.matrixTransform(svg.getScreenCTM().inverse());}
Array.prototype.forEach.call(document.querySelectorAll('figure.chart'),function(fig){
var svg=fig.querySelector('svg');
var labels={};Array.prototype.forEach.call(fig.querySelectorAll('ul.legend li'),function(li){
labels[li.getAttribute('data-line')]=li.textContent;
li.addEventListener('click',function(){var k=li.getAttribute('data-line');var off=li.classList.toggle('off');
Array.prototype.forEach.call(fig.querySelectorAll('path[data-line="'+k+'"]'),function(p){p.classList.toggle('off',off);});});});
Array.prototype.forEach.call(fig.querySelectorAll('path.ln'),function(path){
path.addEventListener('mousemove',function(e){var p=at(svg,e);
var t0=+fig.getAttribute('data-t0'),t1=+fig.getAttribute('data-t1'),lo=+fig.getAttribute('data-lo'),hi=+fig.getAttribute('data-hi');
var t=t0+Math.min(Math.max((p.x-64)/720,0),1)*(t1-t0),v=hi-Math.min(Math.max((p.y-12)/240,0),1)*(hi-lo);
show(e,labels[path.getAttribute('data-line')]+'\n'+dated(t)+'\n\u2248 '+v.toPrecision(5));});
path.addEventListener('mouseleave',hide);});
Array.prototype.forEach.call(fig.querySelectorAll('g.pm'),function(g){
g.addEventListener('mousemove',function(e){var a=function(n){return g.getAttribute('data-'+n);};
show(e,(a('kind')==='zone'?'Zone ':'Segment ')+a('place')+'\nmean '+a('mean')+'\n95 % '+a('p95')+'\n75 % '+a('p75')+'\nmedian '+a('p50')+'\n25 % '+a('p25')+'\n5 % '+a('p5'));});
g.addEventListener('mouseleave',hide);});
if(location.hash==='#boxes'){var r=fig.getBoundingClientRect();
fig.setAttribute('data-box',[r.left+scrollX,r.top+scrollY,r.width,svg.getBoundingClientRect().height].map(Math.round).join(' '));}
});
if(location.hash==='#boxes')body.setAttribute('data-height',document.documentElement.scrollHeight);
body.setAttribute('data-script-ran','yes');
})();
)";

// Both texts go in as they are, so a value from the model or the user must have been through
// htmlText first. Values made here of digits and fixed words can skip that.
void appendFact(std::string& out, std::string_view term, std::string_view escapedValue) {
  out += "<dt>";
  out += term;
  out += "</dt><dd>";
  out += escapedValue;
  out += "</dd>";
}

// The time is counted in days from the reference day. The result is a string of its own, so it
// outlives the local texts it is put together from.
std::string stepDateText(const ReportContent& content, double time) {
  const zqx2csv::StepTexts texts = zqx2csv::makeStepTexts(time, content.referenceDayNumber);
  return std::string(texts.dateText()) + " " + std::string(texts.clockText());
}

// Only a count of exactly 1 takes the singular: 1 gives "1 zone", 0 gives "0 zones".
std::string countOf(std::int64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// The segment numbers as short ranges: "1-50, 70"; after `most` ranges the
// rest is "...", so a scattered selection of any size stays a short text.
std::string numberRanges(const std::vector<std::int32_t>& numbers, std::size_t most = 40) {
  // The numbers are taken in the order given, not sorted: 1, 2, 3, 7, 9, 10 gives "1-3, 7, 9-10",
  // while a repeated or falling number starts a new range.
  std::string text;
  std::size_t ranges = 0;
  for (std::size_t i = 0; i < numbers.size();) {
    // The count is compared before it is raised, so with the default of 40 the start of range 41
    // writes the dots and ends the loop.
    if (ranges++ == most) {
      text += ", ...";
      break;
    }
    // j moves on to the last number of the run that starts at i. The comparison is made in 64
    // bits, because adding 1 to the largest 32-bit number would overflow.
    std::size_t j = i;
    while (j + 1 < numbers.size() && std::int64_t{numbers[j + 1]} == std::int64_t{numbers[j]} + 1) ++j;
    if (!text.empty()) text += ", ";
    text += std::to_string(numbers[i]);
    if (j > i) text += "-" + std::to_string(numbers[j]);
    i = j + 1;
  }
  return text;
}

// Writes the header block as a list of terms and values, followed by up to two notes. Rows that
// would have nothing to say, such as the control file, the time span or the zones, are left out
// instead of being shown empty.
void appendFacts(std::string& out, const ReportContent& content, std::string_view madeAt) {
  out += "<header class=\"block\"><h1>Model results report</h1><dl class=\"facts\">";
  appendFact(out, "Model file", htmlText(content.modelPath));
  if (!content.controlPath.empty()) appendFact(out, "Control file", htmlText(content.controlPath));
  appendFact(out, "The file holds",
             countOf(content.fileSegments, "segment", "segments") + ", " +
                 countOf(content.fileVariables, "variable", "variables") + ", " + countOf(content.steps, "step", "steps"));
  // Six numbers of at most 11 characters, five separators and the closing null need 72 characters,
  // so odd date fields still fit.
  char reference[96];
  std::snprintf(reference, sizeof reference, "%04d-%02d-%02d %02d:%02d:%02d", content.referenceDate.year,
                content.referenceDate.month, content.referenceDate.day, content.referenceDate.hour,
                content.referenceDate.minute, content.referenceDate.second);
  appendFact(out, "Reference date", reference);
  // Without steps there is no first or last time to turn into a date.
  if (content.steps > 0) {
    appendFact(out, "Time span",
               htmlText(stepDateText(content, content.firstTime) + " to " + stepDateText(content, content.lastTime)));
  }
  std::string selected = countOf(static_cast<std::int64_t>(content.variables.size()), "variable", "variables") +
                         " at " + countOf(static_cast<std::int64_t>(content.segmentNumbers.size()), "segment", "segments");
  if (!content.segmentNumbers.empty()) selected += " (" + numberRanges(content.segmentNumbers) + ")";
  appendFact(out, "Selected", htmlText(selected));
  if (!content.zoneSizes.empty()) {
    appendFact(out, "Zones",
               htmlText(countOf(static_cast<std::int64_t>(content.zoneSizes.size()), "zone", "zones") +
                        ", averages weighted by variable " + std::to_string(content.volumeVariable) + " " +
                        content.volumeName));
  }
  appendFact(out, "Report made", htmlText(madeAt));
  out += "</dl>";
  // Both conditions must hold: a chart narrower than the full width gets no note as long as it has
  // at least as many columns as the file has steps.
  if (content.columns < FullWidthColumns && content.steps > content.columns) {
    out += "<p class=\"note\">Each line is drawn from the lowest and the highest value of each of " +
           std::to_string(content.columns) +
           " equal parts of the time span, so the page stays light; the tables hold the exact statistics.</p>";
  }
  // The variables were already cut to a limit when the content was made; here the larger count of
  // the selection is only compared with what is left.
  if (content.selectedVariables > static_cast<std::int64_t>(content.variables.size())) {
    out += "<p class=\"note\">The page shows the first " + std::to_string(content.variables.size()) + " of the " +
           std::to_string(content.selectedVariables) +
           " selected variables, so that it stays light; zqx2csv writes the files of them all.</p>";
  }
  out += "</header>";
}

// "Segments 11-2000 (1990 series)": the places of a band.
std::string bandLabel(std::string_view kind, const std::vector<std::int32_t>& numbers, const DrawnBand& band) {
  std::string label = std::string(kind) + " ";
  // The numbers are spelt out only for a selection of at most 64 places. The first test also keeps
  // begin() + LinesPerChart within the vector. With no more places than lines the other text
  // results, but appendTimeChart writes the label only for a band that has series.
  if (numbers.size() > static_cast<std::size_t>(LinesPerChart) && numbers.size() <= 64) {
    label += numberRanges(std::vector<std::int32_t>(numbers.begin() + LinesPerChart, numbers.end()));
  } else {
    label += "beyond the first " + std::to_string(LinesPerChart);
  }
  label += ": " + std::to_string(band.series) + " series, lowest to highest, 25 % to 75 % and median of their " +
           "column means";
  // Fewer sampled series than series means the band was worked out from a part of them, and the
  // label says so.
  if (band.sampled < band.series) label += " (" + std::to_string(band.sampled) + " sampled evenly)";
  return label;
}

// The places a table or a spread chart leaves out, said under it.
void appendLeftOut(std::string& out, std::string_view what, std::size_t segmentsShown, std::size_t segments,
                   std::size_t zonesShown, std::size_t zones) {
  // Nothing is written when both kinds are shown in full. If only zones are cut, the sentence
  // still names the segments, for instance "the first 5 of 5 segments".
  if (segmentsShown >= segments && zonesShown >= zones) return;
  out += "<p class=\"note\">";
  out += what;
  out += " the first " + std::to_string(segmentsShown) + " of " + std::to_string(segments) + " segments";
  // A zone count of 0 stands for a variable without zone results and keeps zones out of the
  // sentence.
  if (zones > 0) out += " and the first " + std::to_string(zonesShown) + " of " + std::to_string(zones) + " zones";
  out += "; " + std::string(zqx2csv::SummaryFileName) + " of a zqx2csv run holds them all.</p>";
}

// Row i pairs numbers[i] with statistics[i], so numbers must be at least as long as statistics.
// The caller shortens the statistics to limit the rows and passes the numbers whole.
void appendStatisticsRows(std::string& out, std::string_view kind, const std::vector<std::int32_t>& numbers,
                          std::span<const PlaceStatistics> statistics) {
  for (std::size_t i = 0; i < statistics.size(); ++i) {
    out += "<tr><th>";
    out += kind;
    out += ' ';
    out += std::to_string(numbers[i]);
    // HTML lets the end tags of th, td and tr be left out; the next cell or row closes the one
    // before, which saves many bytes in a long table.
    out += "<td>";
    appendShortest(out, statistics[i].mean);
    for (const float value : statistics[i].percentiles) {
      out += "<td>";
      appendShortest(out, value);
    }
  }
}

// Writes one section: heading, segment chart, zone chart if there are zone lines, spread chart and
// table. The index gives the section its id, and the number in the heading is the variable's own
// number in the model file.
void appendVariable(std::string& out, const ReportContent& content, const VariableReport& variable, std::size_t index) {
  // The ids count from 1 and must match the "#v1" style links that renderReportPage writes; the
  // chart ids are built on them too, as in "v1-segments".
  const std::string id = "v" + std::to_string(index + 1);
  // Names and descriptions are text cells when the page is pasted into a
  // spreadsheet: one that would run as a formula shows with its quote.
  out += "<section id=\"" + id + "\"><h2>" + htmlText(zqxtool::neutralisedCell(variable.name)) + " <small>(variable " +
         std::to_string(variable.number) + ")</small></h2>";
  if (!variable.description.empty())
    out += "<p class=\"desc\">" + htmlText(zqxtool::neutralisedCell(variable.description)) + "</p>";
  if (!variable.csvName.empty()) out += "<p class=\"note\">CSV file: " + htmlText(variable.csvName) + "</p>";

  // Each entry points into the variable's own lines and takes its label from the segment number at
  // the same index, so the two lists must run in parallel.
  std::vector<ChartLine> lines;
  for (std::size_t k = 0; k < variable.segmentLines.size(); ++k)
    lines.push_back({&variable.segmentLines[k], "Segment " + std::to_string(content.segmentNumbers[k])});
  out += "<h3>At the selected segments</h3>";
  appendTimeChart(out, content, lines, id + "-segments", &variable.segmentBand,
                  bandLabel("Segments", content.segmentNumbers, variable.segmentBand));

  // Zones are numbered from 1 by their position, and the same numbers serve the band label and the
  // table rows.
  std::vector<std::int32_t> zoneNumbers;
  for (std::size_t z = 0; z < content.zoneSizes.size(); ++z) zoneNumbers.push_back(static_cast<std::int32_t>(z + 1));
  if (!variable.zoneLines.empty()) {
    // The segment chart is already written out as text, so the list can be used again for the
    // zones.
    lines.clear();
    // The last member sets exactValues, so zone lines also carry their steps and values as
    // attributes, which the segment lines do not.
    for (std::size_t z = 0; z < variable.zoneLines.size(); ++z)
      lines.push_back({&variable.zoneLines[z], "Zone " + std::to_string(z + 1), true});
    out += "<h3>Zone averages, weighted by volume</h3>";
    appendTimeChart(out, content, lines, id + "-zones", &variable.zoneBand,
                    bandLabel("Zones", zoneNumbers, variable.zoneBand));
  }

  // The spread chart and the table show the first places of each kind.
  const auto first = [](std::size_t held, std::int32_t most) {
    // A negative limit is raised to 0 before the conversion, since as an unsigned number it would
    // become huge and limit nothing. 200 held with a limit of 60 gives 60; a limit of -1 gives 0.
    return std::min(held, static_cast<std::size_t>(std::max(most, 0)));
  };
  const std::size_t segmentMarks = first(variable.segmentStatistics.size(), content.spreadMarks);
  const std::size_t zoneMarks = first(variable.zoneStatistics.size(), content.spreadMarks);
  // Segments come before zones, so the kind changes at most once along the chart and one dividing
  // line is enough.
  std::vector<ChartPlace> places;
  for (std::size_t k = 0; k < segmentMarks; ++k)
    places.push_back({"segment", content.segmentNumbers[k], &variable.segmentStatistics[k]});
  for (std::size_t z = 0; z < zoneMarks; ++z)
    places.push_back({"zone", static_cast<std::int32_t>(z + 1), &variable.zoneStatistics[z]});
  out += "<h3>Spread: 5 % to 95 % (whisker), 25 % to 75 % (box), median (line), mean (dot)</h3>";
  appendPercentileChart(out, places);
  // Zones may exist in the content while this variable has no results for them; 0 then keeps them
  // out of both notes below.
  const std::size_t zonesHeld = variable.zoneLines.empty() && variable.zoneStatistics.empty() ? 0 : zoneNumbers.size();
  appendLeftOut(out, "The chart shows", segmentMarks, content.segmentNumbers.size(), zoneMarks, zonesHeld);

  // The table has a limit of its own, so it can hold more or fewer places than the chart above it.
  const std::size_t segmentRows = first(variable.segmentStatistics.size(), content.tableRows);
  const std::size_t zoneRows = first(variable.zoneStatistics.size(), content.tableRows);
  out += "<div class=\"block table\"><table class=\"stats\"><thead><tr><th>Place</th><th>Mean</th>";
  // Column k stands for 5 times k percent, from 5 % upwards. appendStatisticsRows writes a cell
  // per stored percentile, so the header and the rows line up only while both have PercentileCount
  // entries.
  for (int k = 1; k <= zqx2csv::PercentileCount; ++k) out += "<th>" + std::to_string(5 * k) + " %</th>";
  out += "</tr></thead><tbody>";
  // Taking the first rows of a span requires a count no larger than its size, which the limiting
  // function above ensures.
  appendStatisticsRows(out, "Segment", content.segmentNumbers,
                       std::span<const PlaceStatistics>(variable.segmentStatistics).first(segmentRows));
  appendStatisticsRows(out, "Zone", zoneNumbers, std::span<const PlaceStatistics>(variable.zoneStatistics).first(zoneRows));
  out += "</tbody></table></div>";
  appendLeftOut(out, "The table holds", segmentRows, content.segmentNumbers.size(), zoneRows, zonesHeld);
  out += "</section>";
}

}  // namespace

std::string_view pageScript() { return Script; }

// The single quotes are part of the policy syntax. The hash is taken from the same constant that
// is written into the page, so an edit to the script needs no hash updated by hand.
std::string pageScriptSource() { return "'sha256-" + sha256Base64(Script) + "'"; }

// The time of making and the extra sections are handed in. madeAt is escaped on the way, while
// extraSections is inserted as it is and must already be valid, escaped HTML.
std::string renderReportPage(const ReportContent& content, std::string_view madeAt, std::string_view extraSections) {
  std::string out;
  // One mebibyte up front spares the many small appends most of the early reallocations; a longer
  // page still grows as needed.
  out.reserve(1 << 20);
  out += "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">";
  // Nothing may be fetched, and no script runs but the page's own.
  out += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
         "script-src " + pageScriptSource() + "\">";
  out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">";
  out += "<title>Report: " + htmlText(content.modelPath) + "</title><style>";
  // The text of a style element is not unescaped by the browser, so the sheet goes in raw and must
  // never contain its own closing tag.
  out += StyleSheet;
  // The script splits this at the hyphens into three numbers, so 2024-3-7 needs no leading zeros.
  // The clock time is left out because hover dates are counted from midnight of the reference day.
  char reference[48];
  std::snprintf(reference, sizeof reference, "%d-%d-%d", content.referenceDate.year, content.referenceDate.month,
                content.referenceDate.day);
  out += "</style></head><body data-reference=\"";
  out += reference;
  out += "\">";
  appendFacts(out, content, madeAt);
  // A single variable needs no list of links. The names go through the same two steps as in the
  // headings: neutralised as a cell, then escaped.
  if (content.variables.size() > 1) {
    out += "<nav class=\"note\">Variables: ";
    for (std::size_t i = 0; i < content.variables.size(); ++i) {
      if (i > 0) out += " · ";
      out += "<a href=\"#v" + std::to_string(i + 1) + "\">" + htmlText(zqxtool::neutralisedCell(content.variables[i].name)) + "</a>";
    }
    out += "</nav>";
  }
  for (std::size_t i = 0; i < content.variables.size(); ++i) appendVariable(out, content, content.variables[i], i);
  if (content.variables.empty()) out += "<p>No variable is selected.</p>";
  // Placed before the script, so a chart figure in these sections is found and given its hover and
  // legend handlers as well.
  out += extraSections;
  // The script runs as soon as it is read and looks up the tip and the figures at once, so both
  // must come before it.
  out += "<div id=\"tip\"></div><script>";
  // Must be written byte for byte: even a space or newline added between the tags would change the
  // hash, and the browser would refuse to run the script.
  out += Script;
  out += "</script></body></html>\n";
  return out;
}

}  // namespace zqxreport
