// SPDX-License-Identifier: MIT
// The public C headers compile as C++17: a C++17 program can use the C interface.
#include "zqxread/version.h"
#include "zqxread/zqxread.h"
#include "zqxread/zqxreader.h"
#include "zqxread/zqxwrite.h"
