// kolfieldview: list every record of standard input field by field, one
// line per field of a column-definition file: ordinal, name and text.
#include <cstring>
#include <string>
#include <vector>

#include "counters/field_value_counter.h"
#include "counters/separator.h"
#include "platform/numbers.h"
#include "platform/textio.h"
#include "recordlib/fieldinfo.h"
#include "recordlib/lineio.h"
#include "recordlib/wholerecord.h"

using platform::err;
using platform::exitProcess;
using platform::InStream;
using platform::OutStream;

namespace {

int start[maxDefinitions];
int length[maxDefinitions];
int outPos[maxDefinitions];
char* name[maxDefinitions];

const char separatorLine[] = "*---+----+----+----+----+----+----+----+----+----+\n";

void usage()
{
    err().printf("Missing a column definition file name\n");
    err().printf("Compiled: %s %s\n", __DATE__, __TIME__);
    err().printf("Usage: kolfieldview   ColumnInfoFileName [ColumnLengthThreshold [SeparatorOp]]\n");
    err().printf("  If ColumnLengthThreshold was defined by an integer, \n");
    err().printf(" every field whose width exceeds the number will be ignored.\n");
    exitProcess(1);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        usage();
    platform::out().setFailMessage("kolfieldview: Standard output write error\n");
    checkStandardOutputOrExit({0});

    InStream defFile(openColumnInfo(argv[1]));
    // A text without digits gives 0, the same as no argument, and 0 or less switches the width
    // limit off.
    int threshold = argc > 2 ? platform::leadingInt(argv[2]) : 0;
    int requiredLength = 0;
    int n = vekSetFldInfoC(&defFile, &platform::out(), maxDefinitions, 1, &requiredLength, start,
                           length, outPos, name);
    // An empty third argument gives a NUL here, as its first byte is then the terminator.
    char letter = argc > 3 ? argv[3][0] : 't';
    char separator = separatorFor(letter);

    std::vector<FieldValueCounter> fields;
    fields.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Insertions (start 0 or below) have no source text to show, so they are left out. With a
        // threshold of 10, a length of 10 is kept and 11 is ignored.
        if (start[i] > 0 && (threshold <= 0 || length[i] <= threshold)) {
            fields.emplace_back(start[i], length[i], separator);
            fields.back().setName(name[i]);
        } else {
            // The number here counts definitions, while the listing numbers the kept fields: if
            // definition 2 is ignored, definition 3 is listed as field 2.
            err().printf("Line %d Column %d Legth %d was ignored. \n", i + 1, start[i],
                         length[i]);
        }
    }
    // What comes before each field's text is the same for every record.
    std::vector<std::string> heads;
    heads.reserve(fields.size());
    // Built once the selection is finished, so heads[j] belongs to fields[j] and the record loop
    // can use one index for both.
    for (size_t j = 0; j < fields.size(); ++j)
        heads.push_back(std::to_string(j + 1) + separator + fields[j].getName() + separator);

    InStream& in = platform::in();
    OutStream& out = platform::out();
    long long records = 0;
    std::string_view record;
    while (nextWholeRecord(in, standardInputMessages, record)) {
        // sizeof counts the closing NUL, so one is taken off; write turns the LF into CR LF.
        out.write(separatorLine, sizeof separatorLine - 1);
        for (size_t j = 0; j < fields.size(); ++j) {
            // The text is written before the next extract or read, so no view has to outlive the
            // call that follows.
            std::string_view text = fields[j].extract(record);
            out.writeLineBytes(heads[j].data(), heads[j].size());
            out.write(text.data(), text.size());
            out.endLine();
        }
        ++records;
    }

    err().printf("*kolfieldview  standard error output \n");
    err().printf("*InputColumnInfo  %s\n", argv[1]);
    err().printf("*Nfields          %zu\n", fields.size());
    // Shows the letter given, not the separator it selected; 18 is the length of the label.
    err().write("*Separator        ", 18);
    err().write(&letter, 1);
    err().write("\n", 1);
    err().printf("*Total            %lld\n", records);
    err().printf("*LengthThreshold  %d\n", threshold);
    for (size_t j = 0; j < fields.size(); ++j)
        err().printf("No.%zu Column %d Length %d %s\n", j + 1, fields[j].start(), fields[j].length(),
                     fields[j].getName().c_str());
    // This also closes standard output, and a failed write or close replaces the 0 given here.
    exitProcess(0);
}
