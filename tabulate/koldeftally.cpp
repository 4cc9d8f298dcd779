// koldeftally: a frequency table with ratios for every field of a
// column-definition file, over the records on standard input.
#include <cstring>
#include <string_view>
#include <vector>

#include "counters/field_value_counter.h"
#include "platform/numbers.h"
#include "platform/textio.h"
#include "recordlib/fieldinfo.h"
#include "recordlib/lineio.h"
#include "recordlib/wholerecord.h"

using platform::err;
using platform::exitProcess;
using platform::InStream;

namespace {

// Loads the column definitions into parallel arrays that share one index, then builds one
// FieldValueCounter for each definition that passes the checks. Every record is offered to all
// counters in a single pass over the input, so standard input is read only once however many
// fields there are. The tables can be printed only after that pass, and they follow the order of
// the definitions.
int start[maxDefinitions];
int length[maxDefinitions];
int outPos[maxDefinitions];
char* name[maxDefinitions];

void usage()
{
    err().printf("Missing a column definition file name\n");
    err().printf("Compiled: %s %s\n", __DATE__, __TIME__);
    err().printf("Usage: koldeftally   ColumnInfoFileName [ColumnLengthThreshold]\n");
    err().printf("  If ColumnLengthThreshold was defined by an integer, \n");
    err().printf(" every field whose width exceeds the number will be ignored.\n");
    exitProcess(1);
}

}  // namespace

int main(int argc, char** argv)
{
    platform::out().setFailMessage("koldeftally: Standard output write error\n");
    if (argc < 2)
        usage();
    checkStandardOutputOrExit({0});

    InStream defFile(openColumnInfo(argv[1]));
    int threshold = argc > 2 ? platform::leadingInt(argv[2]) : 0;
    int requiredLength = 0;
    int n = vekSetFldInfoC(&defFile, &platform::out(), maxDefinitions, 1, &requiredLength, start,
                           length, outPos, name);

    std::vector<FieldValueCounter> fields;
    fields.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        if (start[i] <= 0 || (threshold > 0 && length[i] > threshold)) {
            err().printf("Line %d Column %d Legth %d was ignored. \n", i + 1, start[i], length[i]);
            continue;
        }
        fields.emplace_back(start[i], length[i], ' ');
        fields.back().setName(name[i]);
    }

    long long records = 0;
    std::string_view record;
    while (nextWholeRecord(platform::in(), standardInputMessages, record)) {
        for (FieldValueCounter& field : fields)
            field.add(field.extract(record));
        ++records;
    }

    err().printf("*Values,Frequencies, and Ratios \n");
    err().printf("*InputColumnInfo  %s\n", argv[1]);
    err().printf("*Nfields          %zu\n", fields.size());
    err().printf("*Separator        s\n");
    err().printf("*Total            %lld\n", records);
    err().printf("*LengthThreshold  %d\n", threshold);

    platform::OutStream& out = platform::out();
    for (size_t j = 0; j < fields.size(); ++j) {
        FieldValueCounter& field = fields[j];
        out.printf("*---+----+No.%zu Column %d Length %d ", j + 1, field.start(), field.length());
        out.write(field.getName());
        out.put('\n');
        field.print();
    }
    exitProcess(0);
}
