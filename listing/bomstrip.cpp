// bomstrip: copy a file to standard output without the UTF-8 byte-order
// mark at its start.
#include <cstring>

#include "platform/textio.h"
#include "recordlib/lineio.h"

using platform::err;
using platform::exitProcess;
using platform::InStream;
using platform::OutStream;

namespace {

constexpr size_t blockSize = 256 * 1024;

char block[blockSize];

[[noreturn]] void readError()
{
    err().printf("bomstrip: Error. file read error.\n");
    exitProcess(2);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        err().printf("Usage: bomstrip Filename >Outfile\n");
        exitProcess(1);
    }
    OutStream& out = platform::out();
    out.setFailMessage("bomstrip: Error. file write error.\n");
    // A failed write then ends with status 2, as open and read failures do; status 1 stays with
    // wrong usage.
    out.setFailStatus(2);

    int fd = platform::openRead(argv[1]);
    if (fd < 0) {
        err().printf("bomstrip: Error. file open error.\n");
        exitProcess(2);
    }
    checkStandardOutputOrExit({fd});
    // Bytes as they are in the file; only the output translates LF.
    InStream file(fd);

    char head[3];
    size_t got = 0;
    // One read may bring fewer bytes than asked for, from a pipe for example, so reading goes on
    // until three bytes are there or the input ends.
    while (got < sizeof head) {
        long n = file.readRaw(head + got, sizeof head - got);
        if (n < 0)
            readError();
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    // Not fatal: a two-byte file gets this message and the warning below, and its two bytes are
    // still copied.
    if (got < sizeof head)
        err().printf("bomstrip: Error. Too short file.\n");
    // The length test comes first so that memcmp sees only bytes that were read.
    if (got == sizeof head && memcmp(head, "\xEF\xBB\xBF", 3) == 0) {
        // The mark is dropped.
    } else {
        err().printf("bomstrip: Warning. File top is not 0xEF,0xBB,0xBF.\n");
        out.write(head, got);
    }

    for (;;) {
        // Reading goes on right behind the bytes taken for the head, so none is repeated or lost.
        long n = file.readRaw(block, blockSize);
        if (n < 0)
            readError();
        if (n == 0)
            break;
        out.write(block, static_cast<size_t>(n));
    }
    exitProcess(0);
}
