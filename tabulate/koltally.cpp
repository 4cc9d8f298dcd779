// koltally: the frequency table of one fixed-width field of the records on
// standard input, with each value's count and ratio.
#include <cstring>
#include <string_view>

#include "counters/error_exit.h"
#include "counters/field_value_counter.h"
#include "counters/separator.h"
#include "counters/total_format.h"
#include "platform/numbers.h"
#include "platform/textio.h"
#include "recordlib/lineio.h"
#include "recordlib/wholerecord.h"

using platform::err;
using platform::exitProcess;

namespace {

// Checks the start column, the length and the optional separator letter in that order, and hands
// the first bad one to errorExit before any record is read. One FieldValueCounter then receives
// the extracted field of each record until the input ends. The settings and the total go to
// standard error before the counter prints its table.
void usage()
{
    err().printf("Usage   : koltally  Startcolumn Length [SeparatorOption(t,s,or c)]\n");
    err().printf("Standard Input  : Input Data (Fixed formated) \n");
    err().printf("Standard Output : Value Frequency Ratio\n");
    err().printf("Compiled: %s %s\n", __DATE__, __TIME__);
    exitProcess(1);
}

}  // namespace

int main(int argc, char** argv)
{
    platform::out().setFailMessage("koltally: Standard output write error\n");
    if (argc < 3)
        usage();
    checkStandardOutputOrExit({0});

    // No record has a column before 1, so a start below 1 is refused too.
    int startColumn = platform::leadingInt(argv[1]);
    if (startColumn < 1)
        errorExit("column start error", argv[1]);
    int length = platform::leadingInt(argv[2]);
    if (length == 0)
        errorExit("column length error", argv[2]);
    char letter = 's';
    if (argc > 3) {
        letter = argv[3][0];
        if (!isSeparatorLetter(letter))
            errorExit("separator option error", argv[3]);
    }

    FieldValueCounter counter(startColumn, length, separatorFor(letter));
    std::string_view record;
    while (nextWholeRecord(platform::in(), standardInputMessages, record))
        counter.add(counter.extract(record));

    char total[32];
    counters::formatTotal(counter.total(), total);
    err().printf("*Values,Frequencies, and Ratios \n");
    err().printf("*StartCol %s\n", argv[1]);
    err().printf("*Length   %s\n", argv[2]);
    err().printf("*Separator %c\n", letter);
    err().printf("*Total %s\n", total);
    counter.print();
    exitProcess(0);
}
