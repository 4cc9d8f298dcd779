// koltwins: list every record of a sorted standard input that equals the
// record before it, with its record number.
#include <cstring>
#include <string>

#include "platform/textio.h"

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

// Reads the next line; false at the end of the input. A last line without
// a line end gets its message and counts as the end.
bool nextRecord(InStream& in, const char*& data, size_t& len)
{
    switch (in.getLine(data, len)) {
    case InStream::Line:
        return true;
    case InStream::LastLine:
        err().printf("Error: Last line is not empty. ");
        err().write(data, len);
        err().put('\n');
        return false;
    case InStream::End:
        return false;
    case InStream::ReadError:
        break;
    }
    err().printf("Error: Read error of stdin. %s\n", strerror(in.error()));
    exitProcess(1);
}

// Writes "%12lld:" and the record without going through a format per line.
void writeDuplicate(OutStream& out, long long number, const char* data, size_t len)
{
    char digits[24];
    char* p = digits + sizeof digits;
    unsigned long long n = static_cast<unsigned long long>(number);
    do {
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    size_t width = static_cast<size_t>(digits + sizeof digits - p);
    if (width < 12)
        out.fill(' ', 12 - width);
    out.write(p, width);
    out.put(':');
    out.write(data, len);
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

    long long records = 0;
    long long duplicates = 0;
    std::string previous;
    const char* data = nullptr;
    size_t len = 0;
    bool more = nextRecord(in, data, len);
    if (more) {
        previous.assign(data, len);
        records = 1;
    }
    out.printf("%12s:DuplicatedRecord\n", "RecordNo");

    while (more && nextRecord(in, data, len)) {
        ++records;
        if (len == previous.size() && memcmp(data, previous.data(), len) == 0) {
            ++duplicates;
            writeDuplicate(out, records, data, len);
        } else {
            // assign keeps the capacity, so only a longer record allocates.
            previous.assign(data, len);
        }
    }

    err().printf("*InputRecords %lld\n", records);
    err().printf("*Duplication  %lld\n", duplicates);
    exitProcess(0);
}
