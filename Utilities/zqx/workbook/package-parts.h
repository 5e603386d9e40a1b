// SPDX-License-Identifier: MIT
// The small parts of a workbook package: content types, relationships, the
// workbook with its sheet list, and the style sheet of the cell formats.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zqxworkbook {

struct SheetEntry {
  std::string name;             // as shown on its tab
  std::string filterRange;      // "A1:D49", empty for a sheet without an autofilter
};

// The part name of sheet `index` (from 0): "xl/worksheets/sheet1.xml", ...
std::string sheetPartName(std::size_t index);

std::string contentTypesXml(std::size_t sheets);
std::string packageRelationshipsXml();
std::string workbookXml(const std::vector<SheetEntry>& sheets);
std::string workbookRelationshipsXml(std::size_t sheets);
std::string stylesXml();

}  // namespace zqxworkbook
