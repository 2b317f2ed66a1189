// blank.h - what counts as a blank character, for the reader and the card writer alike.
#pragma once

// A byte is blank when its unsigned value is at most 32: the space and the control
// characters. Bytes 0x80-0xFF are letters of the directory's code page.
inline bool isblk(char c) { return static_cast<unsigned char>(c) <= 32; }
