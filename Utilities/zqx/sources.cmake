# SPDX-License-Identifier: MIT
# The zqx tool's sources, read by the tool's build and by the fuzz targets that
# run its commands.

# The commands and what they share, without main.cpp, the CSV reading and
# number texts (ZQX_TEXT_SOURCES) and the netCDF files.
set(ZQX_COMMAND_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/check-command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/classic-header-check.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command-line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/compare-command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/control-file-check.cpp
  ${CMAKE_CURRENT_LIST_DIR}/control-file-reading.cpp
  ${CMAKE_CURRENT_LIST_DIR}/control-run.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ctl-command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/export-command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/import-command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/info-command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pending-output.cpp
  ${CMAKE_CURRENT_LIST_DIR}/process-end.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reference-date.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report-command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report-comparison.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run-selection-options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/selection-lists.cpp
  ${CMAKE_CURRENT_LIST_DIR}/selection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/synth-command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/time-units.cpp
  ${CMAKE_CURRENT_LIST_DIR}/workbook-command.cpp)

# The CSV reading and number texts that the commands, the comparison and the
# workbook share.
set(ZQX_TEXT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/common/csv-reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/common/number-text.cpp)

# netCDF export and import when the library is built in; netcdf-library.cpp
# loads it at run time, netcdf-unavailable.cpp stands in without it.
set(ZQX_NETCDF_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/netcdf-export.cpp
  ${CMAKE_CURRENT_LIST_DIR}/netcdf-import.cpp)

# The report's pieces, the comparison with measurements and between runs, and
# the workbook writer.
set(ZQX_REPORT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/report/html-text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report/report-content.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report/report-page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report/series-downsampling.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report/sha256.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report/svg-charts.cpp)
set(ZQX_COMPARE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/compare/comparison-pictures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/compare/fit-statistics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/compare/measured-run.cpp
  ${CMAKE_CURRENT_LIST_DIR}/compare/measurements.cpp
  ${CMAKE_CURRENT_LIST_DIR}/compare/model-pairing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/compare/run-difference.cpp
  ${CMAKE_CURRENT_LIST_DIR}/compare/station-table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/compare/tidy-csv.cpp)
set(ZQX_WORKBOOK_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/workbook/deflate-chunk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/workbook/ordered-pieces.cpp
  ${CMAKE_CURRENT_LIST_DIR}/workbook/package-parts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/workbook/run-inputs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/workbook/series-records.cpp
  ${CMAKE_CURRENT_LIST_DIR}/workbook/sheet-xml.cpp
  ${CMAKE_CURRENT_LIST_DIR}/workbook/workbook-writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/workbook/xml-text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/workbook/zip-writer.cpp)
