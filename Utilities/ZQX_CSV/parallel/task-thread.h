// SPDX-License-Identifier: MIT
// One worker thread that runs the tasks the main thread hands it, one at a
// time: a phase that overlaps many short tasks with its writes starts one
// thread, not one per task.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace zqx2csv {

class TaskThread {
 public:
  TaskThread() = default;
  TaskThread(const TaskThread&) = delete;
  TaskThread& operator=(const TaskThread&) = delete;
  ~TaskThread() { stop(); }

  // Runs `task` on the worker, started at the first task; on the calling
  // thread when no thread can be had. The task before must have been waited for.
  void start(std::function<void()> task);
  // Waits for the last task started; throws again what it threw.
  void wait();
  // Waits for the last task and ends the worker.
  void stop() noexcept;

 private:
  void loop();

  std::mutex lock_;
  std::condition_variable changed_;
  std::function<void()> task_;
  bool pending_ = false;  // a task handed over and not yet done
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace zqx2csv
