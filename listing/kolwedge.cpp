// kolwedge: insert a text into every line of standard input after its
// first Startcolumn bytes.
#include <cstring>

#include "counters/error_exit.h"
#include "platform/numbers.h"
#include "platform/textio.h"
#include "recordlib/lineio.h"
#include "recordlib/wholerecord.h"

using platform::err;
using platform::exitProcess;
using platform::InStream;
using platform::OutStream;

namespace {

void usage()
{
    err().printf("Usage : kolwedge Startcolumn InsertString \n");
    err().printf("StartColumn=0 means insertion into the head of the lines.\n");
    err().printf("Compiled: %s %s\n", __DATE__, __TIME__);
    exitProcess(1);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        usage();
    platform::out().setFailMessage("kolwedge: Standard output write error\n");
    checkStandardOutputOrExit({0});
    // A text without digits reads as 0, so the insertion then goes to the head of each line.
    int startColumn = platform::leadingInt(argv[1]);
    // Checked before the conversion to size_t, where -1 would become an enormous column.
    if (startColumn < 0)
        errorExit("Error: column start error", argv[1]);
    const char* insert = argv[2];
    size_t insertLength = strlen(insert);
    size_t column = static_cast<size_t>(startColumn);

    InStream& in = platform::in();
    OutStream& out = platform::out();
    long long records = 0;
    std::string_view record;
    while (nextWholeRecord(in, standardInputMessages, record)) {
        const char* data = record.data();
        size_t len = record.size();
        // With column 3 and the text XY, the line abcdef becomes abcXYdef, and the line a becomes
        // a, two blanks and XY.
        if (len >= column) {
            out.writeLineBytes(data, column);
        } else {
            // A short line is padded, so the text still stands at its column.
            out.writeLineBytes(data, len);
            out.fill(' ', column - len);
        }
        // The text comes from the command line and may hold an LF, which write turns into CR LF.
        out.write(insert, insertLength);
        // A line that ends at or before the column has no rest to write, and for a shorter one len
        // - column would wrap.
        if (len > column)
            out.writeLineBytes(data + column, len - column);
        out.endLine();
        ++records;
    }

    err().printf("*kolwedge:InsertPosition %d\n", startColumn);
    err().printf("*kolwedge:InsertString   %s\n", insert);
    err().printf("*kolwedge:InsertLength   %zu\n", insertLength);
    err().printf("*kolwedge:Records        %lld\n", records);
    exitProcess(0);
}
