/* SPDX-License-Identifier: MIT */
/* The model-output reader interface: C linkage, every argument by reference,
 * the length of each text argument appended as a value argument after all
 * others. One current file per process.
 *
 * Operation numbers (kept for reference; ELF exports by name):
 *   1 OpenModelFile     25 GetReferenceDate   3 GetSegmentCount
 *   4 GetStepCount       5 GetVariableCount    6 GetStartTime
 *   7 GetEndTime        12 GetVariableName    13 GetVariableText2
 *  14 ReadStepTime      17 ReadValue
 *
 * OpenModelFile status: 0 opened; 1 the file cannot be opened; 2 not a ZQX file
 * (size or magic); 3 unsupported version or header size; 4 counts inconsistent
 * with the file's size.
 * ReadValue for a variable, segment or step the file does not hold gives a quiet
 * NaN with the sign bit clear and status 1; ReadStepTime for a step it does not
 * hold gives the same NaN. GetVariableName and GetVariableText2 for a number it
 * does not hold leave the field as the caller preset it. A read that fails (an
 * I/O error, or a file cut shorter while open) gives the same NaNs, with status 2
 * from ReadValue. With no current file (before an open, or after a failed one)
 * the counts are 0 and the times NaN.
 *
 * Threads: every call may be made from several threads at once. The current
 * file is shared: an open in one thread changes it for all, and a read that
 * started before the open finishes on the file it started with. For several
 * files, or a status from the step time, use the handles of zqxreader.h. */
#ifndef ZQXREAD_ZQXREAD_H
#define ZQXREAD_ZQXREAD_H

#include <stdint.h>

#include "zqxread/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* name: a fixed-width field; the file name is its text before the first NUL,
 * without leading and trailing blanks. mode: always 1 (read). */
ZQXREAD_EXPORT void OpenModelFile(const char* name, const int32_t* mode, int32_t* status,
                               int32_t nameLength);
ZQXREAD_EXPORT void GetReferenceDate(int32_t* year, int32_t* month, int32_t* day, int32_t* hour,
                                  int32_t* minute, int32_t* second);
ZQXREAD_EXPORT void GetSegmentCount(int32_t* count);
ZQXREAD_EXPORT void GetStepCount(int32_t* count);
ZQXREAD_EXPORT void GetVariableCount(int32_t* count);
ZQXREAD_EXPORT void GetStartTime(double* time);
ZQXREAD_EXPORT void GetEndTime(double* time);
ZQXREAD_EXPORT void GetVariableName(const int32_t* variable, char* name, int32_t nameLength);
ZQXREAD_EXPORT void GetVariableText2(const int32_t* variable, char* text, int32_t textLength);
ZQXREAD_EXPORT void ReadStepTime(const int32_t* step, double* time);
ZQXREAD_EXPORT void ReadValue(const int32_t* variable, const int32_t* segment, const int32_t* step,
                           float* value, int32_t* status);

#ifdef __cplusplus
}
#endif

#endif
