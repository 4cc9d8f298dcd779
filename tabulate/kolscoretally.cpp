// kolscoretally: cross-tabulates answer fields against score fields, one
// table per definition of a layered column-definition file.
#include <climits>
#include <cstring>
#include <string_view>
#include <vector>

#include "counters/layer_value_counter.h"
#include "platform/numbers.h"
#include "platform/textio.h"
#include "recordlib/fieldinfo.h"
#include "recordlib/lineio.h"
#include "recordlib/wholerecord.h"

using platform::err;
using platform::exitProcess;
using platform::InStream;

namespace {

// Loads layered definitions into parallel arrays that share one index; each entry describes an
// answer field and the score field that forms its layer. Both starts are relative, so
// absoluteColumn turns them into record columns, from AnsTopColumn for the answer and from
// ScoreStartColumn for the layer. One LayerValueCounter per kept definition then collects value
// and layer pairs in a single pass over the records, and the tables are printed in definition
// order once the input has ended.
int start[maxDefinitions];
int length[maxDefinitions];
int outPos[maxDefinitions];
char* name[maxDefinitions];
int layerStart[maxDefinitions];
int layerLength[maxDefinitions];

void usage()
{
    err().printf("Missing parameters\n");
    err().printf("Compiled: %s %s\n", __DATE__, __TIME__);
    err().printf("Usage: kolscoretally   AnsScoreColumnInfoFileName AnsTopColumn ScoreStartColumn \n");
    exitProcess(1);
}

// A field column counted from a first column; one that no record can hold
// is refused before any record is read.
int absoluteColumn(int first, int offset, const char* firstName, int ordinal, const char* what)
{
    // Both numbers count from 1, hence the minus one: first 11 with offset 3 gives column 13. The
    // sum is formed in long long so that the range test sees the true value even when it exceeds
    // an int.
    long long column = static_cast<long long>(first) + offset - 1;
    if (column < 1 || column > INT_MAX) {
        err().printf("kolscoretally: ERROR parameter values %s=%d Line %d %s %d\n", firstName,
                     first, ordinal, what, offset);
        exitProcess(1);
    }
    // The range test above guarantees that this narrowing keeps the value.
    return static_cast<int>(column);
}

}  // namespace

int main(int argc, char** argv)
{
    platform::out().setFailMessage("kolscoretally: Standard output write error\n");
    if (argc < 4)
        usage();
    checkStandardOutputOrExit({0});

    InStream defFile(openColumnInfo(argv[1]));
    int ansTopColumn = platform::leadingInt(argv[2]);
    int scoreStartColumn = platform::leadingInt(argv[3]);
    if (scoreStartColumn <= 0) {
        err().printf("kolscoretally: ERROR parameter values ScoreStartColumn=%d\n",
                     scoreStartColumn);
        exitProcess(1);
    }
    int requiredLength = 0;
    int n = vekSetFldInfoD(&defFile, &platform::out(), maxDefinitions, 1, &requiredLength, start,
                           length, outPos, name, layerStart, layerLength);

    std::vector<LayerValueCounter> fields;
    fields.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        if (start[i] <= 0) {
            err().printf("Line %d Column %d Legth %d was ignored. \n", i + 1, start[i], length[i]);
            continue;
        }
        int column = absoluteColumn(ansTopColumn, start[i], "AnsTopColumn", i + 1, "Column");
        int layerColumn =
            absoluteColumn(scoreStartColumn, layerStart[i], "ScoreStartColumn", i + 1, "Layer");
        fields.emplace_back(column, length[i], layerColumn, layerLength[i], ' ');
        fields.back().setName(name[i]);
    }

    long long records = 0;
    std::string_view record;
    while (nextWholeRecord(platform::in(), standardInputMessages, record)) {
        for (LayerValueCounter& field : fields)
            field.add(field.extractValue(record), field.extractLayer(record));
        ++records;
    }

    err().printf("*Values,Layers, and Frequencies\n");
    err().printf("*InputColumnInfo  %s\n", argv[1]);
    err().printf("*Nfields          %zu\n", fields.size());
    err().printf("*Separator        s\n");
    err().printf("*Total            %lld\n", records);
    err().printf("*AnsTopColumn     %d\n", ansTopColumn);
    err().printf("*ScoreStartColumn %d\n", scoreStartColumn);

    platform::OutStream& out = platform::out();
    for (size_t j = 0; j < fields.size(); ++j) {
        LayerValueCounter& field = fields[j];
        out.printf("*---+----+No %zu Column: %d Length: %d  Layer: %d  LayerLen: %d  Field: ", j + 1,
                   field.start(), field.length(), field.layerStart(), field.layerLength());
        out.write(field.getName());
        out.put('\n');
        field.print();
    }
    exitProcess(0);
}
