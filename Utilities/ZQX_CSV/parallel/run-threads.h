// SPDX-License-Identifier: MIT
// How many threads the run's parallel phases use, and how a worker is started.
#pragma once

#include <functional>
#include <thread>

namespace zqx2csv {

// The threads of the run: the count set by setRunThreads, else every processor
// the process may run on. 1 means everything runs on the main thread.
int runThreads();

// Fixes the count (a build that pins it, or a test); 0 returns to the default.
void setRunThreads(int threads);

// A worker thread of the run: the interruption signals are left to the main
// thread and the floating-point environment is the run's. Throws
// std::system_error when the system has no thread to give.
std::thread startWorker(std::function<void()> work);

// Runs work(worker) for worker = 0 .. threads - 1, worker 0 on the calling
// thread, and waits for all of them. Workers that cannot be started are
// left out (the work is to be shared through a counter, not by number). The
// first exception a worker threw is thrown again here, after all have ended.
void runOnThreads(int threads, const std::function<void(int worker)>& work);

}  // namespace zqx2csv
