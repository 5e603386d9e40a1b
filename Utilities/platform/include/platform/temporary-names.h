// SPDX-License-Identifier: MIT
// The names a file carries while it is built beside its target, made here
// only: the writer that makes one and the writer that later removes a killed
// writer's leftovers must agree on them.
#pragma once

#include <filesystem>

namespace zqx::platform {

// ".NAME.zqx-new" beside `target`: where the reader library's model writer
// builds a new model file NAME, and the file whose lock claims that name.
std::filesystem::path modelWriterTemporaryPath(const std::filesystem::path& target);

// ".NAME.partial-PID" beside `target`: where process PID builds an output NAME
// that it renames to NAME when complete.
std::filesystem::path partialOutputPath(const std::filesystem::path& target, long processId);

// Whether `entry` (a file name, no folder) is a temporary file of the output
// named `targetName`: a partial output of any process, or the model writer's
// temporary of one (a partial output that is itself a model file).
bool isTemporaryNameOf(const std::filesystem::path& entry, const std::filesystem::path& targetName);

}  // namespace zqx::platform
