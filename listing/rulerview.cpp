// rulerview: list a range of the records of standard input under a column
// ruler, each record cut into lines of a fixed width, checking the
// double-byte characters of every line but a record's last.
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/locale.h"
#include "platform/numbers.h"
#include "platform/textio.h"
#include "recordlib/lineio.h"

using platform::err;
using platform::exitProcess;
using platform::InStream;
using platform::OutStream;

#ifndef RULER_WIDTH
#define RULER_WIDTH 70
#endif

namespace {

constexpr int width = RULER_WIDTH;
static_assert(width > 0 && width <= 100, "the ruler has 100 columns");
constexpr char ruler[] =
    "----+----1----+----2----+----3----+----4----+----5----+----6----+----7----+----8----+----9"
    "----+----0";
constexpr int recordSize = 8192;

char record[recordSize];

void usage()
{
    err().printf("rulerview ver.1.1 (2005-06-19)\n");
    err().printf("Compiled: %s %s\n", __DATE__, __TIME__);
    err().printf("Usage: rulerview [StartLine [EndLine [Increment]]] <Infile >Outfile\n");
    exitProcess(1);
}

// Reads argument place (1 to 3) as "%d" and takes it as unsigned. An
// Increment of 0 would step nowhere, so it is refused like a non-number.
uint32_t argument(char** argv, int place)
{
    int value = 0;
    if (!platform::scanInt(argv[place], value) || (place == 3 && value == 0)) {
        err().printf("rulerview: Error line argument %d %s\n", place, argv[place]);
        exitProcess(1);
    }
    return static_cast<uint32_t>(value);
}

// The record number right-aligned in 7 columns and a blank.
void writeNumber(OutStream& out, unsigned long long n)
{
    char text[32];
    char* end = text + sizeof text;
    char* p = end;
    *--p = ' ';
    do {
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (end - p < 8)
        *--p = ' ';
    out.writeLineBytes(p, static_cast<size_t>(end - p));
}

[[noreturn]] void doubleByteError(OutStream& out, unsigned long long recordNumber, int column,
                                  int length)
{
    static const char format[] =
        "rulerview: ERROR in multi byte char. nrec=%llu column=%d bytelen=%d\n";
    err().printf(format, recordNumber, column, length);
    out.printf(format, recordNumber, column, length);
    exitProcess(-1);
}

// Whether the eight bytes at p are all ASCII other than NUL, so each is a
// character of one byte.
inline bool plainAscii8(const char* p)
{
    uint64_t w;
    memcpy(&w, p, sizeof w);
    constexpr uint64_t ones = 0x0101010101010101u;
    constexpr uint64_t highs = 0x8080808080808080u;
    return ((w | ((w - ones) & ~w)) & highs) == 0;
}

// Writes one record in lines of width bytes. A double-byte character that
// starts in a line's last column is written whole there, and the next line
// marks the byte it carried over with ">".
void printRecord(OutStream& out, unsigned long long recordNumber, int len, const char* rec)
{
    writeNumber(out, recordNumber);
    int p = 0;
    for (int segStart = 0; segStart < len; segStart += width) {
        int carry = p - segStart;
        if (segStart > 0) {
            if (carry == 0) {
                out.writeLineBytes("        ", 8);
            } else {
                out.writeLineBytes("      --", 8);
                out.fill('>', static_cast<size_t>(carry));
            }
        }
        int segEnd = segStart + width - 1;
        int from = p;
        if (segEnd < len - 1) {
            while (p <= segEnd) {
                while (segEnd + 1 - p >= 8 && plainAscii8(rec + p))
                    p += 8;
                if (p > segEnd)
                    break;
                int n = platform::mbCharLength(rec + p, 2);
                if (n != 1 && n != 2) {
                    out.writeLineBytes(rec + from, static_cast<size_t>(p - from));
                    doubleByteError(out, recordNumber, p, n);
                }
                p += n;
            }
        } else {
            // A record's last line is written as it is.
            p = len;
        }
        // Records hold no LF: vekReadLine has taken it off.
        out.writeLineBytes(rec + from, static_cast<size_t>(p - from));
        out.endLine();
    }
    if (len == 0)
        out.endLine();
}

}  // namespace

int main(int argc, char** argv)
{
    // Code page 932 needs no locale switch here: the length test is our own.
    if (argc > 4 || (argc > 1 && (strcmp(argv[1], "-h") == 0 || strcmp(argv[1], "--help") == 0)))
        usage();
    platform::out().setFailMessage("rulerview: Standard output write error\n");
    checkStandardOutputOrExit({0});

    uint32_t startLine = 1;
    uint32_t endLine = 4294967295u;
    uint32_t increment = 1;
    if (argc > 1)
        startLine = argument(argv, 1);
    if (argc > 2)
        endLine = argument(argv, 2);
    if (argc > 3)
        increment = argument(argv, 3);

    InStream& in = platform::in();
    OutStream& out = platform::out();
    out.printf("Rulerview: %s\n", platform::localTimeText().c_str());
    out.write(" RecNo. ", 8);
    out.write(ruler, width);
    out.put('\n');

    // 64 bits: the count may pass 2^32 when EndLine is the largest value.
    unsigned long long recordNumber = 0;
    unsigned long long printed = 0;
    for (;;) {
        int eofFlag = 0;
        int len = vekReadLine(&in, recordSize, record, &eofFlag);
        if (len == 0 && eofFlag == -1)
            break;
        ++recordNumber;
        if (recordNumber > endLine)
            break;
        if (recordNumber >= startLine && (recordNumber - startLine) % increment == 0) {
            printRecord(out, recordNumber, len, record);
            ++printed;
        }
        if (eofFlag == -1)
            break;
    }

    err().printf("*Start          %u\n", startLine);
    err().printf("*End            %u\n", endLine);
    err().printf("*Increment      %u\n", increment);
    err().printf("*PrintedLines   %llu\n", printed);
    exitProcess(0);
}
