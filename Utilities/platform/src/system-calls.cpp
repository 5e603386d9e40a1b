// SPDX-License-Identifier: MIT
// The table of calls in force.
#include "platform/system-calls.h"

namespace zqx::platform {

namespace {

SystemCalls& callsInForce() {
  static SystemCalls calls = defaultSystemCalls();
  return calls;
}

}  // namespace

const SystemCalls& systemCalls() { return callsInForce(); }
void setSystemCalls(const SystemCalls& calls) { callsInForce() = calls; }

}  // namespace zqx::platform
