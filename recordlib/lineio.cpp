/*
 * Moves lines between streams and a caller's buffer and opens the files behind them. vekReadLine
 * leaves a NUL-terminated line in the buffer, which the caller can test and pass with its length
 * to vekWriteLineNl. The checks for an output that clashes with an input come before that output
 * is opened or written. Failures detected here are reported on standard error and end the run.
 */
#include "recordlib/lineio.h"

#include <cerrno>
#include <cstring>

using platform::InStream;
using platform::OutStream;

int vekReadLine(InStream* fp, int size, char* buf, int* eofFlag)
{
    bool endReached = false;
    bool holdsNul = false;
    // One byte is held back for the NUL stored at buf[got], so size must be at least 2.
    long got = fp->readPiece(buf, static_cast<size_t>(size - 1), endReached, &holdsNul);
    if (got < 0 || (got == 0 && !endReached)) {
        int err = fp->error();
        int held = static_cast<int>(strnlen(buf, static_cast<size_t>(size - 1)));
        platform::err().printf("vekReadLine: Error strerr: %s\n", strerror(err));
        platform::err().printf("vekReadLine: Error length:line  =%d: %.*s\n", held, held, buf);
        platform::exitProcess(1);
    }
    if (got == 0) {
        // The input has ended; the buffer keeps the line read before.
        *eofFlag = -1;
        return 0;
    }
    buf[got] = '\0';
    // The length stops at the first NUL: "ab\0cd\n" gives got 6 but len 2, and the line feed stays
    // behind the NUL.
    int len = static_cast<int>(holdsNul ? strnlen(buf, static_cast<size_t>(got)) : got);
    if (len > 0 && buf[len - 1] == '\n')
        buf[--len] = '\0';
    *eofFlag = endReached ? -1 : 0;
    // A last line without a line feed returns its bytes together with the flag -1, so callers must
    // use the line before they stop.
    return len;
}

bool isBlankLine(const char* line, int len)
{
    for (int i = 0; i < len; ++i) {
        if (line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            return false;
    }
    return true;
}

int openOrExit(const char* path, OpenFor mode, const char* what)
{
    int fd = mode == OpenFor::Writing ? platform::openWrite(path) : platform::openRead(path);
    if (fd < 0) {
        platform::err().printf("%s open error %s errno=%d\n", what, path, errno);
        platform::exitProcess(1);
    }
    return fd;
}

int openOutputOrExit(const char* path, const char* what, std::initializer_list<int> inputs)
{
    // Writing into an input would read back what was just written; a pipe
    // that we write ourselves would never come to its end.
    platform::NamedOutput clash = platform::classifyNamedOutput(path, inputs);
    if (clash != platform::NamedOutput::Apart) {
        platform::err().printf("%s open error %s is %s\n", what, path,
                               clash == platform::NamedOutput::Input ? "an input file"
                                                                     : "standard output");
        platform::exitProcess(1);
    }
    return openOrExit(path, OpenFor::Writing, what);
}

void checkStandardOutputOrExit(std::initializer_list<int> inputs)
{
    if (!platform::separateOutputFromInputs(1, inputs)) {
        platform::err().write("Standard output is an input file\n");
        platform::exitProcess(1);
    }
}

int vekWriteLineNl(OutStream* fp, char* buf, int len)
{
    // buf needs room for len + 1 bytes.
    buf[len] = '\0';
    // A line read by vekReadLine holds no LF before its NUL.
    fp->writeLineBytes(buf, strnlen(buf, static_cast<size_t>(len)));
    fp->endLine();
    return 0;
}
