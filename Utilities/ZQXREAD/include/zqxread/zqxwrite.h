/* SPDX-License-Identifier: MIT */
/* The ZQX writer for C and other languages that call C: create a file, set
 * its reference date and variables, append one step at a time, close.
 *
 * Every function but zqx_writer_create returns 0 on success and -1 when the
 * call is refused or a write fails; zqx_writer_create returns NULL on failure.
 * zqx_writer_last_error() then gives a one-line message (per thread, valid
 * until the next call). The file stays valid after every call: a program that
 * stops part-way leaves a file holding every step it appended.
 *
 * A new file is built under a temporary name beside `path` (".NAME.zqx-new")
 * and renamed over `path` at its first step or at its close, so `path` is
 * always either the old file, untouched, or a valid new one. A writer holds
 * an exclusive lock on its file until closed; a second writer (or appender)
 * of the same path is refused.
 *
 * Threads: different writers may be used from different threads at once;
 * one writer serves one thread at a time. zqx_writer_last_error() is the
 * same per-thread message as zqx_last_error(). A writer that is already
 * closed, or was never created, is refused with -1 at every call, a second
 * close included; calls made on one writer from several threads at once run
 * one after the other. */
#ifndef ZQXREAD_ZQXWRITE_H
#define ZQXREAD_ZQXWRITE_H

#include <stddef.h>
#include <stdint.h>

#include "zqxread/export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct zqx_writer zqx_writer;

/* Creates (or replaces) `path` with the given counts, blank variable names,
 * no steps. Every step is written and counted before its call returns.
 * Cost: one write of the header and the variable table. */
ZQXREAD_EXPORT zqx_writer* zqx_writer_create(const char* path, int32_t segment_count, int32_t variable_count);

/* The same, collecting steps up to buffer_bytes and writing them together
 * (at zqx_writer_flush, at close, or when the next would not fit): far fewer
 * writes for small steps, but a process that stops loses the steps collected.
 * buffer_bytes 0 is zqx_writer_create. */
ZQXREAD_EXPORT zqx_writer* zqx_writer_create_buffered(const char* path, int32_t segment_count,
                                                      int32_t variable_count, size_t buffer_bytes);

/* Opens an existing valid file to append steps after its last one (a
 * restarted run). Refused when its counts differ from those given; the steps
 * already there are never rewritten. buffer_bytes as above.
 * Cost: the checks of a reader's open plus two 8-byte reads. */
ZQXREAD_EXPORT zqx_writer* zqx_writer_open_append(const char* path, int32_t segment_count,
                                                  int32_t variable_count, size_t buffer_bytes);

/* Before the first step only. */
ZQXREAD_EXPORT int zqx_writer_set_reference_date(zqx_writer* writer, int32_t year, int32_t month, int32_t day,
                                                 int32_t hour, int32_t minute, int32_t second);

/* Before the first step only. `variable` counts from 1; name and description
 * are at most 30 bytes each (any bytes), padded with blanks. */
ZQXREAD_EXPORT int zqx_writer_set_variable(zqx_writer* writer, int32_t variable, const char* name,
                                           size_t name_length, const char* description,
                                           size_t description_length);

/* Optional, at any time; by default the times of the first and last steps. */
ZQXREAD_EXPORT int zqx_writer_set_start_time(zqx_writer* writer, double time);
ZQXREAD_EXPORT int zqx_writer_set_end_time(zqx_writer* writer, double time);

/* One step: its time in days since the reference date (finite, not earlier
 * than the step before) and variable_count x segment_count values,
 * variable-major (all segments of variable 1, then of variable 2, ...). */
ZQXREAD_EXPORT int zqx_writer_append_step(zqx_writer* writer, double time, const float* values,
                                          size_t value_count);

/* The same with double values, each stored as the nearest float. */
ZQXREAD_EXPORT int zqx_writer_append_step_f64(zqx_writer* writer, double time, const double* values,
                                              size_t value_count);

/* Writes the collected steps of a buffered writer and counts them. */
ZQXREAD_EXPORT int zqx_writer_flush(zqx_writer* writer);

/* As zqx_writer_flush, then waits until the file's bytes are on the disk
   (fsync), so that the steps counted survive a power loss. */
ZQXREAD_EXPORT int zqx_writer_sync(zqx_writer* writer);

/* Steps in the file so far, the collected ones included. */
ZQXREAD_EXPORT int zqx_writer_step_count(const zqx_writer* writer, int32_t* step_count);

/* Completes and closes the file and frees the writer, also when it fails. */
ZQXREAD_EXPORT int zqx_writer_close(zqx_writer* writer);

ZQXREAD_EXPORT const char* zqx_writer_last_error(void);

#ifdef __cplusplus
}
#endif

#endif
