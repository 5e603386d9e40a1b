// SPDX-License-Identifier: MIT
// A failed read of the model file as the run's system error report.
#include "model/model-read-error.h"

#include <cerrno>

#include "records/io-error.h"

namespace zqx2csv {

void raiseModelReadError(const zqx::ReadError& error) {
  const int errorNumber = error.systemError() != 0 ? error.systemError() : EIO;
  raiseSystemError(errorNumber, "", IoOperation::Read, ModelFileChannel);
}

}  // namespace zqx2csv
