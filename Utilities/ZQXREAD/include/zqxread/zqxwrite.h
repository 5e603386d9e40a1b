/* The ZQX writer for C and other languages that call C: create a file, set
 * its reference date and variables, append one step at a time, close.
 *
 * Every function but zqx_writer_create returns 0 on success and -1 when the
 * call is refused or a write fails; zqx_writer_create returns NULL on failure.
 * zqx_writer_last_error() then gives a one-line message (per thread, valid
 * until the next call). The file stays valid after every call: a program that
 * stops part-way leaves a file holding every step it appended. */
#ifndef ZQXREAD_ZQXWRITE_H
#define ZQXREAD_ZQXWRITE_H

#include <stddef.h>
#include <stdint.h>

#include "zqxread/export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct zqx_writer zqx_writer;

/* Creates (or replaces) `path` with the given counts, blank variable names, no steps. */
ZQXREAD_EXPORT zqx_writer* zqx_writer_create(const char* path, int32_t segment_count, int32_t variable_count);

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

/* Completes and closes the file and frees the writer, also when it fails. */
ZQXREAD_EXPORT int zqx_writer_close(zqx_writer* writer);

ZQXREAD_EXPORT const char* zqx_writer_last_error(void);

#ifdef __cplusplus
}
#endif

#endif
