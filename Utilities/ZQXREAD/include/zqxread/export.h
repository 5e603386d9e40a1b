/* SPDX-License-Identifier: MIT */
/* Marks the library's exported functions and classes; everything else in the
 * shared library stays hidden. Valid C89 and C++. */
#ifndef ZQXREAD_EXPORT_H
#define ZQXREAD_EXPORT_H

#if defined(_WIN32) && defined(ZQXREAD_BUILDING)
#define ZQXREAD_EXPORT __declspec(dllexport)
#elif defined(_WIN32) && !defined(ZQXREAD_STATIC)
#define ZQXREAD_EXPORT __declspec(dllimport)
#elif defined(ZQXREAD_BUILDING)
#define ZQXREAD_EXPORT __attribute__((visibility("default")))
#else
#define ZQXREAD_EXPORT
#endif

#endif
