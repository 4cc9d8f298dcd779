// kolwhere: copy the standard-input records whose field from a start column
// compares with a value as the operator word of the command line says.
#include <cstring>
#include <string>

#include "platform/numbers.h"
#include "platform/textio.h"
#include "recordlib/lineio.h"
#include "select/conditions.h"

using platform::err;
using platform::exitProcess;
using platform::InStream;
using platform::OutStream;

namespace {

// Maps the operator word to a numeric code once, before any input is read, then runs a single loop
// over the records. Each record lands in one shared buffer, is measured against the last column
// the comparison needs, and is judged by conditionHolds from the result of compareBytes. A record
// counts as either selected or skipped, so the two counts add up to inputRecords in the closing
// report.
struct OperatorWord {
    const char* word;
    int code;
};

// The lookup takes the first equal word, so the second "le" is never met.
const OperatorWord operatorWords[] = {
    {"eq", 0}, {"ne", 1}, {"gt", 2}, {"ge", 3}, {"lt", 4}, {"le", 5}, {"le", 6}};

char line[lineSize];

void usage()
{
    err().printf("Missing arguments\n");
    err().printf("Compiled: %s %s\n", __DATE__, __TIME__);
    err().printf("Usage: kolwhere  StartCol Operator Value(may be double quoted) \n");
    err().printf(" Operator must be one of eq, ne, gt, ge, lt, or le.\n");
    err().printf("    (Standard input must contain the data.)\n");
    err().printf("    (Standard output will contain the selected records.)\n");
    exitProcess(1);
}

}  // namespace

int main(int argc, char** argv)
{
    platform::out().setFailMessage("vekWriteLineNl: Error\n");
    if (argc != 4)
        usage();
    checkStandardOutputOrExit({0});
    int startCol = 0;
    // A start below 1 could never be compared inside a record.
    if (!platform::scanInt(argv[1], startCol) || startCol < 1) {
        err().printf("Start Column Error:  %s\n", argv[1]);
        exitProcess(1);
    }
    const OperatorWord* op = nullptr;
    for (const OperatorWord& w : operatorWords) {
        if (strcmp(argv[2], w.word) == 0) {
            op = &w;
            break;
        }
    }
    if (!op) {
        err().printf("Operator Error : %s\n", argv[2]);
        exitProcess(1);
    }
    const std::string value(argv[3]);
    const int valueLength = static_cast<int>(value.size());
    const long long needed = static_cast<long long>(startCol) + valueLength - 1;

    err().printf("*Condition    Column  Length Op Val\n");
    err().printf("%10d%10d%8d%3s %s\n", 1, startCol, valueLength, op->word, value.c_str());

    InStream* in = &platform::in();
    OutStream* out = &platform::out();
    const int code = op->code;
    long long inputRecords = 0;
    long long selected = 0;
    long long skipped = 0;
    for (;;) {
        int eofFlag = 0;
        int len = vekReadLine(in, lineSize, line, &eofFlag);
        if (len == 0 && eofFlag == -1)
            break;
        ++inputRecords;
        if (len < needed) {
            tooShortWarning(inputRecords, needed, line, len);
            ++skipped;
        } else if (conditionHolds(code, compareBytes(line + startCol - 1, value.data(),
                                                     valueLength))) {
            ++selected;
            vekWriteLineNl(out, line, len);
        } else {
            ++skipped;
        }
        if (eofFlag == -1)
            break;
    }

    selectionReport(inputRecords, selected, skipped);
    exitProcess(0);
}
