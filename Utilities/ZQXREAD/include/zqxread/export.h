// Marks the library's exported C++ classes and functions; everything else in
// the shared library stays hidden.
#pragma once

#if defined(ZQXREAD_BUILDING)
#define ZQXREAD_EXPORT __attribute__((visibility("default")))
#else
#define ZQXREAD_EXPORT
#endif
