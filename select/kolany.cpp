// kolany / kolall (built with SELECT_ALL): copy the standard-input records
// for which any / every condition of a control file holds.
#include <string>

#include "platform/textio.h"
#include "recordlib/lineio.h"
#include "select/conditions.h"

using platform::err;
using platform::exitProcess;
using platform::InStream;
using platform::OutStream;

namespace {

#ifdef SELECT_ALL
const char* const usageLine = "Usage: kolall  ControlFile \n";
#else
const char* const usageLine = "Usage: kolany   ControlFile \n";
#endif

// Holds the control file's lines first and the records afterwards, so readConditions must be
// finished before the first record is read.
char line[lineSize];
ConditionTable table;

void usage()
{
    err().printf("Missing control file name\n");
    err().printf("Compiled: %s %s\n", __DATE__, __TIME__);
    err().printf("%s", usageLine);
    err().printf("   (Standard input must contain the data.)\n");
    err().printf("   (Standard output will contain the selected records.)\n");
    err().printf("  Operators with ampersand specify comparisons between field1 and field2.\n");
    err().printf("  Control File Format1:   Column  Operator Value  \n");
    err().printf("  Control File Format2:   Column1 Operator Column2  Length\n");
    err().printf("  Operators ");
    for (const char* text : operatorText)
        err().printf(" %s", text);
    err().printf("\n");
    exitProcess(1);
}

[[noreturn]] void badCode(int code)
{
    err().printf("and_cmp: Condition Error, code=%d\n", code);
    exitProcess(1);
}

// Whether condition i holds for record, which is long enough for it.
inline bool holds(int i, const int* column, const int* code, const std::string* value,
                  const char* record, const int* column2, const int* length)
{
    // Columns count from 1: column 5 is record + 4. No bounds are checked here; main compares the
    // record's length with needed first.
    const char* left = record + column[i] - 1;
    const char* right = code[i] < firstFieldCode ? value[i].data() : record + column2[i] - 1;
    // With code 9, a left field "b" and a right field "a", compareBytes gives 1 and code 9 - 7 = 2
    // tests r > 0, so the condition holds.
    int result = conditionHolds(code[i], compareBytes(left, right, length[i]));
    // The -1 of an unknown code has to be caught here, because result != 0 would take it as true.
    if (result < 0)
        badCode(code[i]);
    return result != 0;
}

}  // namespace

// 1 when at least one of the n conditions holds; 0 with none.
int or_cmp(int n, const int* column, const int* code, const std::string* value,
           const char* record, const int* column2, const int* length)
{
    // The first condition that holds decides, so later ones are not evaluated.
    for (int i = 0; i < n; ++i) {
        if (holds(i, column, code, value, record, column2, length))
            return 1;
    }
    return 0;
}

// 1 when every one of the n conditions holds; 1 with none.
int and_cmp(int n, const int* column, const int* code, const std::string* value,
            const char* record, const int* column2, const int* length)
{
    // The first condition that does not hold decides.
    for (int i = 0; i < n; ++i) {
        if (!holds(i, column, code, value, record, column2, length))
            return 0;
    }
    return 1;
}

namespace {

// The selection rule this program is built with.
inline bool passes(int n, const char* record)
{
#ifdef SELECT_ALL
    return and_cmp(n, table.column, table.code, table.value, record, table.column2, table.length);
#else
    return or_cmp(n, table.column, table.code, table.value, record, table.column2, table.length);
#endif
}

}  // namespace

int main(int argc, char** argv)
{
    platform::out().setFailMessage("vekWriteLineNl: Error\n");
    if (argc != 2)
        usage();
    // Has to come before the control file is opened and before standard input is read.
    checkStandardOutputOrExit({0});
    InStream controlFile(openOrExit(argv[1], OpenFor::Reading, "Control file"));
    long long needed = 0;
    int n = readConditions(&controlFile, argv[1], line, table, &needed);

    InStream* in = &platform::in();
    OutStream* out = &platform::out();
    long long inputRecords = 0;
    long long selected = 0;
    long long skipped = 0;
    for (;;) {
        int eofFlag = 0;
        int len = vekReadLine(in, lineSize, line, &eofFlag);
        // Length 0 with the flag -1 means nothing was left to read. An empty line gives 0 with
        // flag 0 and counts as a record, and a last line without a line feed is still processed
        // before the test at the loop's end.
        if (len == 0 && eofFlag == -1)
            break;
        ++inputRecords;
        // One length serves all conditions: with needed 10, a record of 6 bytes is skipped even if
        // a condition on column 1 would hold. This keeps the comparisons inside the bytes just
        // read.
        if (len < needed) {
            tooShortWarning(inputRecords, needed, line, len);
            ++skipped;
        } else if (passes(n, line)) {
            ++selected;
            // len is at most lineSize - 1, so the NUL stored at line[len] stays within the buffer.
            vekWriteLineNl(out, line, len);
        } else {
            ++skipped;
        }
        if (eofFlag == -1)
            break;
    }

    // Each record raised exactly one of selected and skipped, so the two add up to inputRecords.
    selectionReport(inputRecords, selected, skipped);
    exitProcess(0);
}
