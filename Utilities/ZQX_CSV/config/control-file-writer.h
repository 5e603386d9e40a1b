// SPDX-License-Identifier: MIT
// Writing a control file: the lines the set-up dialogue writes, one value or
// comment each, and a whole configuration written the same way.
#pragma once

#include <cstdint>
#include <string_view>

#include "config/run-config.h"
#include "records/name-field.h"

namespace zqx2csv {

void writeCommentLine(int channel, std::string_view comment);
void writeIntegerLine(int channel, std::int32_t value);

// A name line, 180 characters wide from the first column, so a run reads
// back the same field, NUL included.
void writeNameLine(int channel, const NameField& name);

// The percentile answer. One that would not read back as itself (a blank, a
// comma, a slash, a quote mark) means no and is written as the null value ",".
void writeAnswerLine(int channel, char answer);

// The whole configuration, block by block, exactly as the dialogue writes it
// for the same answers: CSV names always follow (the flag is 1), and
// `percentileAnswer` is the answer character as typed.
void writeControlFile(int channel, const RunConfig& config, char percentileAnswer);

}  // namespace zqx2csv
