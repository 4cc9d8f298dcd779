// The line reader and writer of the record programs.
#pragma once

#include "platform/textio.h"

// Reads one line into buf (size bytes, NUL included). Returns its length
// without the removed line feed; *eofFlag is -1 when the input ended during
// this read, else 0. A line longer than size - 1 bytes comes in pieces. A
// read error ends the process.
int vekReadLine(platform::InStream* fp, int size, char* buf, int* eofFlag);

// True when the len bytes of a line, which vekReadLine leaves free of NUL
// bytes, are all blanks, TABs and carriage returns; so is an empty line.
bool isBlankLine(const char* line, int len);

enum class OpenFor { Reading, Writing };

// Opens a named file; a failure writes "WHAT open error NAME errno=N" and
// ends the run with status 1.
int openOrExit(const char* path, OpenFor mode, const char* what);

// Opens a named output file as openOrExit does, before anything is
// truncated, after refusing a file that one of the input descriptors reads,
// a pipe or FIFO as much as a regular file: "WHAT open error NAME is an
// input file"; and then the regular file of standard output, which the two
// streams would write over each other: "WHAT open error NAME is standard
// output". Status 1.
int openOutputOrExit(const char* path, const char* what, std::initializer_list<int> inputs);

// Refuses a standard output that is one of the input descriptors with bytes
// still to read: appending to it would feed the run its own output, writing
// over it would spoil what is still to be read. "Standard output is an input
// file", status 1. Such an input with nothing left to read (as after
// "< f > f") is read as empty. To be called before anything is read,
// written or opened for writing.
void checkStandardOutputOrExit(std::initializer_list<int> inputs);

// Writes buf up to len bytes (or its first NUL) and a line end. Stores a NUL
// at buf[len].
int vekWriteLineNl(platform::OutStream* fp, char* buf, int len);
