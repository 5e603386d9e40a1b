// SPDX-License-Identifier: MIT
// Interruptions: SIGINT, SIGTERM and SIGHUP, and on Windows the console's
// Ctrl-C, Ctrl-Break and close events; where they are caught, and which
// threads take them.
#pragma once

#include <filesystem>
#include <functional>

namespace zqx::platform {

// Catches the interruptions: the run is then interrupted, and a read or write
// waiting for the console or a pipe returns EINTR instead of being resumed
// (see writeAll and readSome in files.h).
void catchInterruptions();

// The signal that interrupted the run, 0 when none has.
int interruption();

// The run has reported the interruptions so far: writes that complete its
// records go on until another signal comes.
void answerInterruption();

// True while an interruption has come that the run has not answered.
[[nodiscard]] bool interruptionUnanswered();

// The count of interruptions so far, to tell whether one came since.
[[nodiscard]] unsigned interruptionsSoFar();

// The exit status customary for the interruption: 128 + the signal number.
int interruptedExitStatus();

// Tests only: as if `signal` had arrived (0: clears it).
void setInterruptionForTesting(int signal);

// Records an interruption by `signal`; called by the system's handler.
void noteInterruption(int signal) noexcept;

// Keeps the interruptions away from the calling thread (a worker), so that
// they reach the main thread and cut short the write it waits in.
void leaveInterruptionsToMainThread() noexcept;

// Runs `start`, which starts a thread, with the interruptions kept from the
// calling thread meanwhile: the new thread is born without them, so a signal
// never lands on a worker before it has turned them away (the main thread
// then takes it as soon as `start` returns).
void startWithoutInterruptions(const std::function<void()>& start);

// For the files the zqx tool writes, complete under a temporary name, then
// renamed: an interruption removes the temporary files registered below, then
// ends the process with status 128 + the signal number; on POSIX systems
// SIGPIPE is ignored, so a write to a reader that left fails with EPIPE and
// is reported.
void removeTemporariesOnInterruption();

// Registers a file that an interruption must remove; returns a slot for
// forgetTemporary (-1 when every slot is taken: the file is then removed only
// by a later writer's sweep). Not to be called from a signal handler.
[[nodiscard]] int rememberTemporary(const std::filesystem::path& path);
void forgetTemporary(int slot) noexcept;

}  // namespace zqx::platform
