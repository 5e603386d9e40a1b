// SPDX-License-Identifier: MIT
// Test support: starting a program, one implementation per operating system.
#pragma once

#include "support/run-program.h"

namespace zqxtest {

// Runs `executable` as runProgram does; with `errorOnTerminal`, standard error
// is a pseudo-terminal (only where terminalsAvailable()).
ProgramResult runProcess(const std::string& executable, const std::vector<std::string>& arguments,
                         const std::filesystem::path& workingDirectory, const std::string& input,
                         int timeoutSeconds, bool errorOnTerminal);

// This process's id, to make names no other test process uses.
int processId();

// The command that starts `executable` with `arguments`: under a cross build's
// emulator (ZQX_TEST_EMULATOR, words separated by blanks) when the file is a
// program of the target, as is; a script or a program of the build machine
// (a shell, strace) runs as it is. For a program that another starts.
std::vector<std::string> commandWords(const std::string& executable, const std::vector<std::string>& arguments);

#ifdef _WIN32
// Standard input that cannot be read: an invalid handle, or a file opened
// for writing only.
enum class UnreadableInput { Invalid, WriteOnly };
ProgramResult runWithoutReadableInput(const std::string& executable, const std::vector<std::string>& arguments,
                                      const std::filesystem::path& workingDirectory, UnreadableInput kind);
#endif

#ifndef _WIN32

// Whether the programs a test starts run under a cross build's emulator,
// which needs an address space of its own far beyond what the program uses.
bool programsRunUnderEmulator();

// The shell's words for the command that commandWords gives, each in single
// quotes, for a `sh -c` line that adds redirections or a pipeline.
std::string shellCommand(const std::string& executable, const std::vector<std::string>& arguments = {});

// In a child after fork: becomes `executable` with `arguments` (through the
// emulator where commandWords says so), or exits with 127.
[[noreturn]] void execProgram(const std::string& executable, const std::vector<std::string>& arguments = {});

// Starts zqx2csv-like `executable` in `directory` without waiting for it: no
// standard input, standard error to `directory`/stderr, standard output to
// `standardOutput` (-1: to `directory`/stdout), and no other file of the test
// held open in it. With `defaultBrokenPipe`, SIGPIPE is at its default action,
// as a shell leaves it. The process id, for waitpid or wait4.
int startInBackground(const std::string& executable, const std::filesystem::path& directory,
                      int standardOutput = -1, bool defaultBrokenPipe = false);

// A copy of `executable` in `folder`, which becomes readable and searchable by
// every user, as is the copy: a test that runs a program as another user must
// not depend on that user reaching the build folder (a checkout under a
// folder of mode 0700 is out of its reach, and an emulator must read the
// program as that user). The copy's path.
std::string copyForEveryUser(const std::string& executable, const std::filesystem::path& folder);
#endif

}  // namespace zqxtest
