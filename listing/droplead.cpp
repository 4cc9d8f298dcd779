// droplead: copy standard input to standard output without its first
// NumberOfRecords records.
#include "platform/numbers.h"
#include "platform/textio.h"
#include "recordlib/lineio.h"

using platform::err;
using platform::exitProcess;
using platform::InStream;
using platform::OutStream;

namespace {

constexpr int recordSize = 4096;

char record[recordSize];

void usage()
{
    err().printf("Compiled: %s %s\n", __DATE__, __TIME__);
    err().printf("Usage: droplead  NumberOfRecords < Infile > Outfile\n");
    exitProcess(1);
}

}  // namespace

int main(int argc, char** argv)
{
    platform::out().setFailMessage("vekWriteLineNl: Error\n");
    if (argc != 2)
        usage();
    checkStandardOutputOrExit({0});
    int dropCount = 0;
    // Text behind the digits is accepted, since no end pointer is asked for: 12abc counts as 12. A
    // text that begins with no integer ends the run.
    if (!platform::scanInt(argv[1], dropCount)) {
        err().printf("droplead: Argument Error %s\n", argv[1]);
        exitProcess(1);
    }

    InStream& in = platform::in();
    OutStream& out = platform::out();
    long long inputRecords = 0;
    long long selectedRecords = 0;
    long long skippedRecords = 0;
    for (;;) {
        int eofFlag = 0;
        int len = vekReadLine(&in, recordSize, record, &eofFlag);
        if (len == 0 && eofFlag == -1)
            break;
        ++inputRecords;
        // The counter is already raised, so a dropCount of 2 skips records 1 and 2 and copies from
        // 3 on; 0 or a negative count skips nothing.
        if (inputRecords <= dropCount) {
            ++skippedRecords;
        } else {
            ++selectedRecords;
            // What vekWriteLineNl does, without its second look for a NUL:
            // the length already stops at the first one.
            out.writeLineBytes(record, static_cast<size_t>(len));
            out.endLine();
        }
        // Stops after a last record that came together with the end of the input, so no further
        // read is made.
        if (eofFlag == -1)
            break;
    }

    // Each record read raises exactly one of the other two counters, so they add up to this one.
    err().printf("*InputRecords     %lld\n", inputRecords);
    err().printf("*SelectedRecords  %lld\n", selectedRecords);
    err().printf("*SkippedRecords   %lld\n", skippedRecords);
    exitProcess(0);
}
