// koltwins: list every record of a sorted standard input that equals the
// record before it, with its record number.
#include <string>
#include <string_view>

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
    err().printf("Duplication check program 2006-05-30\n");
    err().printf("Usage: koltwins < SortedInfile > Outlog \n");
    exitProcess(1);
}

// A last line without a line end gets its message and counts as the end.
constexpr RecordMessages inputMessages{
    .lastLine = "Error: Last line is not empty.",
    .readError = "Error: Read error of stdin.",
    .unendedLastLine = UnendedLastLine::IsDropped,
};

// Writes "%12lld:" and the record without going through a format per line.
void writeDuplicate(OutStream& out, long long number, std::string_view record)
{
    char digits[40];
    out.write(digits, static_cast<size_t>(platform::putCount(digits, number, 12) - digits));
    out.put(':');
    out.write(record.data(), record.size());
    out.put('\n');
}

}  // namespace

int main(int argc, char**)
{
    if (argc > 1)
        usage();
    InStream& in = platform::in();
    OutStream& out = platform::out();
    out.setFailMessage("Error: Write error of stdout.\n");
    checkStandardOutputOrExit({0});

    long long records = 0;
    long long duplicates = 0;
    std::string previous;
    std::string_view record;
    bool more = nextWholeRecord(in, inputMessages, record);
    if (more) {
        previous.assign(record);
        records = 1;
    }
    out.printf("%12s:DuplicatedRecord\n", "RecordNo");

    while (more && nextWholeRecord(in, inputMessages, record)) {
        ++records;
        if (record == previous) {
            ++duplicates;
            writeDuplicate(out, records, record);
        } else {
            // assign keeps the capacity, so only a longer record allocates.
            previous.assign(record);
        }
    }

    err().printf("*InputRecords %lld\n", records);
    err().printf("*Duplication  %lld\n", duplicates);
    exitProcess(0);
}
