// SPDX-License-Identifier: MIT
// The options that select a run's variables, segments and zones in a model
// file, parsed and checked in one place for every command that takes them:
// zqx ctl writes them into a control file, zqx report draws them, and zqx
// workbook (which reads a finished run) refuses them with the same words.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "command-line.h"
#include "config/run-config.h"
#include "zqxread/model-file.h"

namespace zqxtool {

// -m/--model, -v/--variables, -s/--segments, -z/--zones and --volume.
std::vector<KnownOption> withSelectionOptions(std::span<const KnownOption> own);

// True when the selection comes from the options rather than a control file:
// one of --model, --variables or --segments is given. --zones or --volume
// alone is refused (UsageError): a control file defines its own zones.
bool selectsByOptions(const CommandLine& commandLine);

// The model file the options select from: -m FILE, or the one operand.
// Throws UsageError when neither or both are given, or more operands, or when
// the options are not complete: --variables and --segments, and --zones and
// --volume each only with the other.
std::string selectedModelPath(const CommandLine& commandLine);

// The model file opened for the selection; CommandError when it cannot be.
zqx::ModelFile openSelectedModel(const std::string& path);

// The variables, segments, zones and volume variable of the options in
// `config`, each checked against `file` (UsageError for text that does not
// parse, or a number or name the file does not hold).
void selectFromOptions(const CommandLine& commandLine, const zqx::ModelFile& file, zqx2csv::RunConfig& config);

// For a command that reads its selection from a control file only: refuses
// every selection option with the reason.
void refuseSelectionOptions(const CommandLine& commandLine, std::string_view why);

}  // namespace zqxtool
