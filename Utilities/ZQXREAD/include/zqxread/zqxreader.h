/* SPDX-License-Identifier: MIT */
/* The ZQX reader for C and languages that call C: any number of open files,
 * each behind its own handle, read one value at a time or in blocks straight
 * into the caller's array.
 *
 * Conventions shared with the writer (zqxwrite.h): snake_case names with the
 * prefix zqx_, a handle as the first argument, paths as NUL-terminated
 * strings, array capacities as size_t counts of elements. Variable, segment
 * and step numbers count from 1.
 *
 * Every call but zqx_reader_open returns a status: ZQX_OK, or one of the
 * codes below, after which zqx_last_error() gives a one-line message. A call
 * refused for its arguments (ZQX_OUT_OF_RANGE, ZQX_BAD_ARGUMENT) writes
 * nothing into the caller's array. A read that fails once under way
 * (ZQX_READ_FAILED, ZQX_NO_MEMORY) leaves the quiet NaN in every element the
 * call was to fill: never a mix of values and old contents.
 *
 * Threads: every call may be made from several threads at once, on the same
 * handle or on different ones, except that zqx_reader_close must not run
 * while another call uses the same handle. zqx_last_error() is per thread.
 * Handles are checked at every call: one that is already closed, or was
 * never opened, gives ZQX_BAD_ARGUMENT (a second close does nothing but set
 * the message), and a close that breaks the rule above frees the file only
 * when the calls under way return. A mistake in a caller is refused, never
 * followed into freed memory.
 *
 * Costs: open reads the header and the variable table (60 bytes a variable)
 * and checks the file's size; counts, dates and names then cost no I/O. The
 * block reads go through one planner: the byte ranges wanted in a record,
 * joined where the gap between them is under 8 KiB, are read once per step,
 * many at a time in one batch where the system allows it (io_uring); a
 * record wanted nearly whole is read with its neighbours in one read. Their
 * memory follows the values asked for, never the distance between the first
 * and the last of them. */
#ifndef ZQXREAD_ZQXREADER_H
#define ZQXREAD_ZQXREADER_H

#include <stddef.h>
#include <stdint.h>

#include "zqxread/export.h"
#include "zqxread/version.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZQX_OK 0
#define ZQX_OUT_OF_RANGE 1  /* a number or range the file does not hold */
#define ZQX_READ_FAILED 2   /* an I/O error, or the file was cut or replaced since the open */
#define ZQX_BAD_ARGUMENT 3  /* a null handle or pointer, or an array too small */
#define ZQX_NO_MEMORY 4

/* Reasons zqx_reader_open gives in *open_status (the numbers of OpenModelFile). */
#define ZQX_OPEN_OK 0
#define ZQX_OPEN_CANNOT_OPEN 1        /* missing, unreadable, or not a regular file */
#define ZQX_OPEN_NOT_ZQX 2            /* shorter than a header, or the magic does not match */
#define ZQX_OPEN_UNSUPPORTED 3        /* format version or header size unknown */
#define ZQX_OPEN_SIZE_MISMATCH 4      /* counts negative, overflowing, or more than the file holds */

/* Bytes of a stored name or description; the calls that return one write
 * these bytes and a NUL, so their buffer holds ZQX_TEXT_BYTES + 1. */
#define ZQX_TEXT_BYTES 30

typedef struct zqx_reader zqx_reader;

/* Opens and checks a file. Returns a handle, or NULL with the reason in
 * *open_status (when not NULL) and the message in zqx_last_error(). */
ZQXREAD_EXPORT zqx_reader* zqx_reader_open(const char* path, int* open_status);

/* Closes the file and frees the handle; NULL is allowed, and so is a
 * handle already closed (nothing happens). */
ZQXREAD_EXPORT void zqx_reader_close(zqx_reader* reader);

/* The counts of the file as it was at the open. Any pointer may be NULL. Cost: none. */
ZQXREAD_EXPORT int zqx_reader_counts(const zqx_reader* reader, int32_t* segment_count, int32_t* variable_count,
                                     int32_t* step_count);

/* Reference date and the header's start and end times (days since 00:00 of
 * the reference date). Any pointer may be NULL. Cost: none. */
ZQXREAD_EXPORT int zqx_reader_reference_date(const zqx_reader* reader, int32_t* year, int32_t* month, int32_t* day,
                                             int32_t* hour, int32_t* minute, int32_t* second);
ZQXREAD_EXPORT int zqx_reader_time_span(const zqx_reader* reader, double* start_time, double* end_time);

/* The 30 stored bytes of a variable's name or description, whatever they
 * hold, then a NUL; `capacity` must be at least ZQX_TEXT_BYTES + 1.
 * Cost: none for a table read at the open, one small read otherwise. */
ZQXREAD_EXPORT int zqx_reader_variable_name(const zqx_reader* reader, int32_t variable, char* name, size_t capacity);
ZQXREAD_EXPORT int zqx_reader_variable_description(const zqx_reader* reader, int32_t variable, char* description,
                                                   size_t capacity);

/* The times of steps first_step .. first_step + step_count - 1.
 * Cost: one 8-byte read per step, sent in batches; one read for small records. */
ZQXREAD_EXPORT int zqx_reader_step_times(const zqx_reader* reader, int32_t first_step, int32_t step_count,
                                         double* times, size_t capacity);

/* One value. Cost: at most one 4 KiB read, through a cache shared by the threads. */
ZQXREAD_EXPORT int zqx_reader_value(const zqx_reader* reader, int32_t variable, int32_t segment, int32_t step,
                                    float* value);

/* One variable over segments first_segment .. + segment_count - 1 and steps
 * first_step .. + step_count - 1, step-major:
 *   values[(t - first_step) * segment_count + (s - first_segment)].
 * Cost: one read of segment_count values per step, sent in batches. */
ZQXREAD_EXPORT int zqx_reader_read_block(const zqx_reader* reader, int32_t variable, int32_t first_segment,
                                         int32_t segment_count, int32_t first_step, int32_t step_count,
                                         float* values, size_t capacity);

/* The block over steps x variables x segments, the variables and the
 * segments given as lists (any order, repeats allowed):
 *   values[((t - first_step) * variable_count + i) * segment_count + j]
 * for variables[i] at segments[j]. A variable, segment or step the file does
 * not hold gives ZQX_OUT_OF_RANGE before anything is read; `capacity` must be
 * at least step_count * variable_count * segment_count.
 * Cost: planning takes time and memory in proportion to the lists and their
 * values per step; then the ranges of each record that hold the wanted values,
 * read as described above, through a buffer of about 4 MiB (or one step's
 * ranges, when more). */
ZQXREAD_EXPORT int zqx_reader_read_selection(const zqx_reader* reader, const int32_t* variables,
                                             size_t variable_count, const int32_t* segments, size_t segment_count,
                                             int32_t first_step, int32_t step_count, float* values, size_t capacity);

/* One segment of one variable over a range of steps: values[t - first_step].
 * Cost: one 4-byte read per step, sent in batches. */
ZQXREAD_EXPORT int zqx_reader_read_series(const zqx_reader* reader, int32_t variable, int32_t segment,
                                          int32_t first_step, int32_t step_count, float* values, size_t capacity);

/* Every value of one step, variable-major:
 *   values[(v - 1) * segment_count + (s - 1)].
 * Cost: one read of the whole record. */
ZQXREAD_EXPORT int zqx_reader_read_step(const zqx_reader* reader, int32_t step, float* values, size_t capacity);

/* ZQX_OK while the file still holds what the open found (it may have grown by
 * appended steps); ZQX_READ_FAILED when it was cut, replaced, or rewritten in
 * place. The path must still name the open file; the header may differ only
 * by a larger step count and new start and end times; and once the file's
 * change time or size moved, samples of the variable table and of the first
 * and last records the open found must read as they did then.
 * Cost: one fstat, one stat and one 128-byte read; after a write, up to three
 * reads of 4 KiB. */
ZQXREAD_EXPORT int zqx_reader_verify_unchanged(const zqx_reader* reader);

/* The message of this thread's last failed call of the reader or the writer;
 * valid until its next call. */
ZQXREAD_EXPORT const char* zqx_last_error(void);

#ifdef __cplusplus
}
#endif

#endif
