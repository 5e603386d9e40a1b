// SPDX-License-Identifier: MIT
#include "workbook/sheet-xml.h"

#include <cstdio>

#include "common/number-text.h"
#include "workbook/xml-text.h"

namespace zqxworkbook {

namespace {

// Two decimals are written, so 28 becomes "28.00"; snprintf cuts a text too long for the buffer
// instead of running past it.
void appendWidth(std::string& out, double width) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", width);
  out += text;
}

}  // namespace

// `count` must not be negative, as it becomes the size of the vector. Entry i holds the letters of
// column i counted from 0: a count of 3 gives "A", "B", "C".
std::vector<std::string> columnNames(std::int64_t count) {
  std::vector<std::string> names(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) appendColumnName(names[static_cast<std::size_t>(i)], i);
  return names;
}

// cellReference counts columns from 0 and rows from 1, so only the column is lowered: 49 rows of 4
// columns give "A1:D49". An empty table still gets a range, "A1:A1".
std::string tableRange(std::int64_t rows, std::int64_t columns) {
  return "A1:" + cellReference(columns > 0 ? columns - 1 : 0, rows > 0 ? rows : 1);
}

// The worksheet schema fixes the order of these elements, so a new one must go in at its place.
// sheetData is left open for the rows; appendSheetEnd closes it.
void appendSheetStart(std::string& out, const SheetShape& shape) {
  out +=
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
  if (shape.printOnePageWide) out += "<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr>";
  out += "<dimension ref=\"" + tableRange(shape.rows, shape.columns) + "\"/>";
  out += "<sheetViews><sheetView workbookViewId=\"0\">";
  const std::int64_t frozenRows = shape.frozenHeader && shape.rows > 1 ? 1 : 0;
  // Columns are frozen only when at least one more is left to scroll, just as the header is frozen
  // only when a row follows it.
  const std::int64_t frozenColumns = shape.columns > shape.frozenColumns ? shape.frozenColumns : 0;
  if (frozenRows > 0 || frozenColumns > 0) {
    // The first cell that scrolls: with one frozen column and a frozen header it is "B2", in the
    // pane "bottomRight".
    const std::string topLeft = cellReference(frozenColumns, frozenRows + 1);
    const char* pane = frozenRows > 0 && frozenColumns > 0 ? "bottomRight" : frozenRows > 0 ? "bottomLeft" : "topRight";
    out += "<pane";
    if (frozenColumns > 0) out += " xSplit=\"" + std::to_string(frozenColumns) + "\"";
    if (frozenRows > 0) out += " ySplit=\"" + std::to_string(frozenRows) + "\"";
    out += " topLeftCell=\"" + topLeft + "\" activePane=\"" + pane + "\" state=\"frozen\"/>";
    out += "<selection pane=\"" + std::string(pane) + "\" activeCell=\"" + topLeft + "\" sqref=\"" + topLeft + "\"/>";
  }
  out += "</sheetView></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>";
  if (!shape.widths.empty()) {
    out += "<cols>";
    for (const ColumnWidth& width : shape.widths) {
      // ColumnWidth counts columns from 0, the file from 1: {1, 3, 12} becomes min 2, max 4.
      out += "<col min=\"" + std::to_string(width.first + 1) + "\" max=\"" + std::to_string(width.last + 1) +
             "\" width=\"";
      appendWidth(out, width.width);
      out += "\" customWidth=\"1\"/>";
    }
    out += "</cols>";
  }
  out += "<sheetData>";
}

void appendSheetEnd(std::string& out, const SheetShape& shape) {
  out += "</sheetData>";
  // The schema wants autoFilter after sheetData and before pageMargins.
  if (shape.filter && shape.rows > 0 && shape.columns > 0) {
    out += "<autoFilter ref=\"" + tableRange(shape.rows, shape.columns) + "\"/>";
  }
  out += "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>";
  // A height of 0 leaves the number of pages downwards open. The element works together with the
  // fitToPage that appendSheetStart writes under the same flag.
  if (shape.printOnePageWide) out += "<pageSetup fitToWidth=\"1\" fitToHeight=\"0\"/>";
  out += "</worksheet>";
}

// The writer keeps references to `out` and `columnNames`, so both must outlive it. Room for the
// row's end is made here too, for a row that gets no cells.
RowWriter::RowWriter(std::string& out, const std::vector<std::string>& columnNames, std::int64_t row)
    : out_(out), columnNames_(columnNames), rowText_(std::to_string(row)) {
  out_ += "<row r=\"";
  out_ += rowText_;
  out_ += "\">";
  keepRoomForEnd();
}

void RowWriter::begin(std::string_view type, CellStyle style) {
  // A cell after a skipped one names its place; the others follow in order.
  out_ += "<c";
  if (skipped_) {
    out_ += " r=\"";
    // column_ is still the index of this cell here; it moves on only after the reference is
    // written.
    out_ += columnNames_[static_cast<std::size_t>(column_)];
    out_ += rowText_;
    out_ += '"';
    skipped_ = false;
  }
  ++column_;
  if (style != CellStyle::General) {
    out_ += " s=\"";
    // The index is written as one digit, which holds only while the styles stay below 10.
    out_ += static_cast<char>('0' + static_cast<int>(style));
    out_ += '"';
  }
  if (!type.empty()) {
    out_ += " t=\"";
    out_ += type;
    out_ += '"';
  }
  out_ += '>';
}

void RowWriter::text(std::string_view text, bool header) {
  const bool quoted = looksLikeFormula(text);
  begin("inlineStr", header ? (quoted ? CellStyle::QuotedHeader : CellStyle::Header)
                            : (quoted ? CellStyle::QuotedText : CellStyle::General));
  // Without xml:space a reader may drop white space at either end of the text.
  const bool spaced = !text.empty() && (text.front() == ' ' || text.back() == ' ' || text.front() == '\t' ||
                                        text.back() == '\t' || text.front() == '\n' || text.back() == '\n');
  out_ += spaced ? "<is><t xml:space=\"preserve\">" : "<is><t>";
  appendXmlText(out_, text);
  out_ += "</t></is></c>";
  keepRoomForEnd();
}

void RowWriter::number(std::string_view decimal, CellStyle style) {
  begin({}, style);
  out_ += "<v>";
  // ".5" and "-.5" are numbers to a spreadsheet too, but not every reader takes them.
  if (decimal.starts_with('.')) {
    out_ += '0';
  } else if (decimal.starts_with("-.")) {
    // For "-.5" this writes "-0", drops the sign from the view and lets ".5" follow, giving
    // "-0.5".
    out_ += "-0";
    decimal.remove_prefix(1);
  }
  out_ += decimal;
  out_ += "</v></c>";
  keepRoomForEnd();
}

void RowWriter::wholeNumber(std::int64_t value, CellStyle style) {
  begin({}, style);
  out_ += "<v>";
  out_ += std::to_string(value);
  out_ += "</v></c>";
  keepRoomForEnd();
}

void RowWriter::date(double serial) {
  begin({}, CellStyle::DateTime);
  out_ += "<v>";
  zqxtool::appendNumber(out_, serial);
  out_ += "</v></c>";
  keepRoomForEnd();
}

// The code goes out unescaped, so it must hold no markup characters.
void RowWriter::error(std::string_view code) {
  begin("e", CellStyle::General);
  out_ += "<v>";
  out_ += code;
  out_ += "</v></c>";
  keepRoomForEnd();
}

}  // namespace zqxworkbook
