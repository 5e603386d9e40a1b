/* SPDX-License-Identifier: MIT */
/* Every public C header, compiled as C89 with -pedantic by the test suite. */
#include "zqxread/export.h"
#include "zqxread/version.h"
#include "zqxread/zqxread.h"
#include "zqxread/zqxreader.h"
#include "zqxread/zqxwrite.h"

int main(void) {
  zqx_reader* reader = 0;
  (void)reader;
  return ZQXREAD_VERSION_NUMBER > 0 ? 0 : 1;
}
