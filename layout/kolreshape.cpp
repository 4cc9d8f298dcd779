// kolreshape: rebuild every record of standard input field by field from a
// column-definition file, and write a column-definition file of the result.
#include <cstring>
#include <string>

#include "platform/textio.h"
#include "recordlib/fieldinfo.h"
#include "recordlib/lineio.h"

using platform::err;
using platform::exitProcess;
using platform::InStream;
using platform::OutStream;

namespace {

constexpr int recordSize = 8192;

// Entry i of these arrays describes definition i. start holds a column counted from 1, or 0, -1 or
// -2 for characters to insert.
int start[maxDefinitions];
int length[maxDefinitions];
int outPos[maxDefinitions];
char record[recordSize];

void usage()
{
    err().printf("Missing file names\n");
    err().printf("Compiled: %s %s\n", __DATE__, __TIME__);
    err().printf("Usage: kolreshape InputColumnInfoFile OutputColumInfoFile\n");
    err().printf("   Standard input must contain the data.\n");
    err().printf("   Standard output will contain the edited records.\n\n");
    err().printf("  The lines of InputColumnInfoFile must contain triples of \n");
    err().printf(" input start-colum position, column length, and the field \n");
    err().printf(" name. Zero in start-column position specifies space \n");
    err().printf(" insertion. Minus one (-1) specifies comma(,) insersion.\n");
    err().printf(" Minus two (-2) specifies TAB insersion.\n");
    exitProcess(1);
}

// Writes the fields of one record in definition order. Source columns
// beyond the end of a short record come out as blanks.
void composeRecord(OutStream& out, const char* rec, int recLength, int n)
{
    // Indexed by start + 2, so the order matters: -2 gives TAB, -1 a comma and 0 a blank.
    static const char inserted[] = {'\t', ',', ' '};
    for (int i = 0; i < n; ++i) {
        size_t len = static_cast<size_t>(length[i]);
        if (start[i] <= 0) {
            // The length is a repeat count here: start -1 with length 3 writes three commas.
            out.fill(inserted[start[i] + 2], len);
            continue;
        }
        size_t from = static_cast<size_t>(start[i]) - 1;
        // The comparison comes before the subtraction, which would wrap to a huge size_t for a
        // field past the end of the record. With recLength 10, start 8 and length 5, from is 7 and
        // have is 3, so three bytes and two blanks are written.
        size_t have = from < static_cast<size_t>(recLength) ? recLength - from : 0;
        size_t copy = have < len ? have : len;
        out.writeLineBytes(rec + from, copy);
        out.fill(' ', len - copy);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    platform::out().setFailMessage("vekWriteLineNl: Error\n");
    if (argc < 3)
        usage();
    checkStandardOutputOrExit({0});

    int defFd = openColumnInfo(argv[1]);
    InStream defFile(defFd);
    int listFd = openOutputOrExit(argv[2], "OutputColumnInfo File", {defFd, 0});
    OutStream listFile(listFd, std::string("OutputColumnInfo File write error ") + argv[2] + "\n");

    listFile.printf("*InputColumnInfo  %s\n", nameOnOneLine(argv[1]).c_str());
    listFile.printf("*OutputColumnInfo %s\n", nameOnOneLine(argv[2]).c_str());
    int requiredLength = 0;
    int n = vekSetFldInfoB(&defFile, &listFile, maxDefinitions, 1, &requiredLength, start,
                           length, outPos);
    // composeRecord converts the lengths to size_t, where -1 would become an enormous count, so a
    // negative one ends the run before any record is read.
    for (int i = 0; i < n; ++i) {
        if (length[i] < 0) {
            err().printf("Field length must be 0 or a positive integer. Field No %d, Length %d\n",
                         i + 1, length[i]);
            exitProcess(1);
        }
    }

    OutStream& out = platform::out();
    long long records = 0;
    for (;;) {
        int eofFlag = 0;
        int len = vekReadLine(&platform::in(), recordSize, record, &eofFlag);
        // An empty line has length 0 too, so the end needs both signs. Text that arrives together
        // with eofFlag -1 is still a record: it is processed, and the test at the bottom stops the
        // loop.
        if (len == 0 && eofFlag == -1)
            break;
        ++records;
        // A short record is reported and shown on standard error but still written, with blanks
        // for its missing columns.
        if (len < requiredLength) {
            err().printf("Too short record. No %lld, Required %d, Length %d\n", records,
                         requiredLength, len);
            vekWriteLineNl(&err(), record, len);
        }
        composeRecord(out, record, len, n);
        out.endLine();
        if (eofFlag == -1)
            break;
    }

    // The definition file must hold every byte before the report claims
    // success.
    listFile.close();
    // Writing to err() first flushes the buffered output streams, so a failed write to standard
    // output ends the run before this count appears.
    err().printf("*kolreshape:InputRecords %lld\n", records);
    exitProcess(0);
}
