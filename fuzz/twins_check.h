// twins_check.h - every fast routine of the program against its plain twin, on the bytes of one fuzzing
// input: the word and vector scans of the line reader, the blank trimming of fields (a word and 32 bytes
// at a time), the decoder's ASCII scan, the address scans, the export formats' marks and the CRC-32 of the
// workbook's archive. A disagreement aborts with a report on stderr.
#pragma once

#include <cstddef>
#include <cstdint>

void check_twins(const uint8_t* data, std::size_t size);
