// SPDX-License-Identifier: MIT
#include "workbook/package-parts.h"

#include "workbook/xml-text.h"

namespace zqxworkbook {

namespace {

// Builds the package's XML parts, other than the sheets themselves, as strings. The parts find
// each other by number: the sheet at index i is sheet i + 1 in its file name, its sheetId and its
// relationship id. contentTypesXml, workbookXml and workbookRelationshipsXml must therefore be
// given the same sheets, in the same order as the sheet parts are written. Nothing but the
// arguments goes into the text, so equal arguments give equal bytes.
constexpr const char* XmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr const char* MainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* RelationshipKinds = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A sheet name inside a formula: quoted, its quotes doubled.
std::string quotedSheetName(const std::string& name) {
  // The sheet name Bob's becomes 'Bob''s', quotes included.
  std::string out = "'";
  for (char c : name) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

// "A1:D49" as an absolute reference: "$A$1:$D$49".
std::string absoluteRange(const std::string& range) {
  // A dollar sign goes before the first letter and the first digit of each reference. In "AB12"
  // the A and the 1 get one while B and 2 follow a character of their own kind, giving "$AB$12".
  // Column letters must be upper case to be seen as letters.
  std::string out;
  bool inLetters = false;
  for (char c : range) {
    const bool letter = c >= 'A' && c <= 'Z';
    if (letter && !inLetters) out += '$';
    // The colon is left out so that a range of whole columns, "A:D", becomes "$A:$D".
    if (!letter && inLetters && c != ':') out += '$';
    out += c;
    inLetters = letter;
  }
  return out;
}

}  // namespace

// The index counts from 0 and the file names from 1. There is no leading slash, as in an archive
// entry's name; contentTypesXml adds the one its part names need.
std::string sheetPartName(std::size_t index) { return "xl/worksheets/sheet" + std::to_string(index + 1) + ".xml"; }

std::string contentTypesXml(std::size_t sheets) {
  std::string out = XmlDeclaration;
  out += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
         "<Override PartName=\"/xl/styles.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
  // Each sheet needs an entry of its own, since the default for the xml extension names only plain
  // XML.
  for (std::size_t i = 0; i < sheets; ++i) {
    out += "<Override PartName=\"/" + sheetPartName(i) +
           "\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
  }
  out += "</Types>";
  return out;
}

std::string packageRelationshipsXml() {
  std::string out = XmlDeclaration;
  out += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"";
  out += RelationshipKinds;
  out += "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
  return out;
}

std::string workbookXml(const std::vector<SheetEntry>& sheets) {
  std::string out = XmlDeclaration;
  out += "<workbook xmlns=\"";
  out += MainNamespace;
  out += "\" xmlns:r=\"";
  out += RelationshipKinds;
  out += "\"><bookViews><workbookView activeTab=\"0\"/></bookViews><sheets>";
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    out += "<sheet name=\"";
    appendXmlText(out, sheets[i].name, false);
    // The r:id is looked up in the text of workbookRelationshipsXml, which must give the same
    // number to the same sheet.
    out += "\" sheetId=\"" + std::to_string(i + 1) + "\" r:id=\"rId" + std::to_string(i + 1) + "\"/>";
  }
  out += "</sheets>";
  // Collected apart from `out`, so that the definedNames element is left out altogether when no
  // sheet has a filter.
  std::string names;
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    // A sheet without a filter is skipped but still counts: localSheetId is the position among all
    // sheets, from 0, unlike sheetId, which starts at 1.
    if (sheets[i].filterRange.empty()) continue;
    // The range an autofilter covers, as spreadsheets name it.
    names += "<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"" + std::to_string(i) + "\" hidden=\"1\">";
    // The name is first quoted for the formula and only then added as XML text, since the doubled
    // quotes belong to the formula.
    appendXmlText(names, quotedSheetName(sheets[i].name) + "!" + absoluteRange(sheets[i].filterRange), false);
    names += "</definedName>";
  }
  if (!names.empty()) out += "<definedNames>" + names + "</definedNames>";
  out += "</workbook>";
  return out;
}

std::string workbookRelationshipsXml(std::size_t sheets) {
  std::string out = XmlDeclaration;
  out += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (std::size_t i = 0; i < sheets; ++i) {
    // The target is relative to the folder of workbook.xml, so "worksheets/sheet1.xml" is the part
    // that sheetPartName(0) calls "xl/worksheets/sheet1.xml".
    out += "<Relationship Id=\"rId" + std::to_string(i + 1) + "\" Type=\"" + RelationshipKinds +
           "/worksheet\" Target=\"worksheets/sheet" + std::to_string(i + 1) + ".xml\"/>";
  }
  // The styles take the first id after the sheets, rId4 for three sheets, so it cannot clash with
  // one of theirs.
  out += "<Relationship Id=\"rId" + std::to_string(sheets + 1) + "\" Type=\"" + RelationshipKinds +
         "/styles\" Target=\"styles.xml\"/></Relationships>";
  return out;
}

std::string stylesXml() {
  // The cell formats in the order of CellStyle.
  std::string out = XmlDeclaration;
  out += "<styleSheet xmlns=\"";
  out += MainNamespace;
  // Cells name a format by its position in cellXfs, from 0, so a format inserted in the middle
  // shifts those after it, and the count must be kept in step. Position 1 is the date format, 2
  // five decimals, 3 text, 4 to 6 the bold general, text and whole-number forms, 7 the plain whole
  // number. Ids 164 and 165 are custom because lower ones are kept for built-in formats such as
  // 49, text. Spreadsheets expect the first two fills to be none and gray125, so both stay
  // although the formats use only fill 0.
  out += "\">"
         "<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"yyyy\\-mm\\-dd hh:mm:ss\"/>"
         "<numFmt numFmtId=\"165\" formatCode=\"0.00000\"/></numFmts>"
         "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
         "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
         "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
         "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
         "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
         "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
         "<cellXfs count=\"8\">"
         "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
         "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
         "<xf numFmtId=\"165\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
         "<xf numFmtId=\"49\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\" quotePrefix=\"1\"/>"
         "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
         "<xf numFmtId=\"49\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\" applyNumberFormat=\"1\" quotePrefix=\"1\"/>"
         "<xf numFmtId=\"1\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\" applyNumberFormat=\"1\"/>"
         "<xf numFmtId=\"1\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
         "</cellXfs>"
         "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
         "<dxfs count=\"0\"/><tableStyles count=\"0\"/></styleSheet>";
  return out;
}

}  // namespace zqxworkbook
