// SPDX-License-Identifier: MIT
// The program's arguments, the standard streams and C streams on files.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zqx::platform {

// The program's arguments after its name, in UTF-8: argv as it is on POSIX
// systems; on Windows from the wide command line, because argv holds them in
// the system's code page, which loses a name such as "水質" on the way.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// The standard streams as the program needs them: a closed pipe gives a
// write error instead of ending the process, and on Windows no byte is
// translated (every record ends in exactly CR LF). Called once at start.
void prepareStandardStreams() noexcept;

// Every byte to standard error, past interruptions and short writes; false
// when it refuses them. Needs no memory, so a report can use it.
bool writeToStandardError(std::string_view bytes) noexcept;

[[nodiscard]] bool standardErrorIsTerminal() noexcept;

// True unless a write to `fd` (a pipe, FIFO or terminal) would wait for its
// reader; a write of up to PipeRoomWhenWritable bytes then goes in at once.
[[nodiscard]] bool writableWithoutWaiting(int fd) noexcept;
inline constexpr std::size_t PipeRoomWhenWritable = 512;

// A C stream on a named file (mode as for fopen); null with errno set.
std::FILE* openStream(const std::filesystem::path& path, const char* mode);

// A C stream (mode as for fdopen) on a second descriptor of the open file
// `fd`, so that closing the stream leaves `fd` open; null with errno set.
std::FILE* openStreamOnCopy(int fd, const char* mode);

}  // namespace zqx::platform
