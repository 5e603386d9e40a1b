/* SPDX-License-Identifier: MIT */
/* Marks the library's exported functions and classes; everything else in the
 * shared library stays hidden. Valid C89 and C++.
 * On Windows the library's own objects carry no dllexport: the same objects
 * also make the static C++ library, and the DLL's exports are exactly the
 * names of its .def file, made from the list that limits the ELF library's. */
#ifndef ZQXREAD_EXPORT_H
#define ZQXREAD_EXPORT_H

#if defined(_WIN32) && defined(ZQXREAD_BUILDING)
#define ZQXREAD_EXPORT
#elif defined(_WIN32) && !defined(ZQXREAD_STATIC)
#define ZQXREAD_EXPORT __declspec(dllimport)
#elif defined(ZQXREAD_BUILDING)
#define ZQXREAD_EXPORT __attribute__((visibility("default")))
#else
#define ZQXREAD_EXPORT
#endif

#endif
