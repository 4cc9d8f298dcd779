// kolsubtally: the frequency table of one fixed-width field within each
// value of a second field, the layer, over the records on standard input.
#include <cstring>
#include <string_view>

#include "counters/layer_value_counter.h"
#include "counters/separator.h"
#include "counters/total_format.h"
#include "platform/numbers.h"
#include "platform/textio.h"
#include "recordlib/lineio.h"
#include "recordlib/wholerecord.h"

using platform::err;
using platform::exitProcess;

namespace {

void usage()
{
    err().printf("Usage : kolsubtally LayerColumn LayerLength StartColumn Length  "
                 "[SeparatorOption(t,s,or c)]\n");
    err().printf("Standard Input  : Input Data (Fixed Formated)\n");
    err().printf("Standard Output : Layer Value Frequency\n");
    err().printf("Compiled: %s %s\n", __DATE__, __TIME__);
    exitProcess(1);
}

// Every message of this program begins so.
constexpr std::string_view messagePrefix = "veksubtally:";

// The errors of the input take the form of those of the arguments.
constexpr RecordMessages inputMessages{
    .lastLine = "Error: Last line without EndOfLine code.",
    .readError = "Error: Read error on standard input.",
    .prefix = messagePrefix,
    .separator = ':',
};

// Every error of the arguments ends here.
[[noreturn]] void errorExitPrefixed(const char* message, std::string_view text)
{
    err().write(messagePrefix.data(), messagePrefix.size());
    err().write(message, strlen(message));
    err().put(':');
    err().write(text.data(), text.size());
    err().put('\n');
    exitProcess(1);
}

}  // namespace

int main(int argc, char** argv)
{
    platform::out().setFailMessage("kolsubtally: Standard output write error\n");
    if (argc < 5)
        usage();
    checkStandardOutputOrExit({0});

    // No record has a column before 1, so starts below 1 are refused too.
    int layerColumn = platform::leadingInt(argv[1]);
    if (layerColumn < 1)
        errorExitPrefixed("layer start error", argv[1]);
    int layerLength = platform::leadingInt(argv[2]);
    if (layerLength == 0)
        errorExitPrefixed("layer length error", argv[2]);
    int startColumn = platform::leadingInt(argv[3]);
    if (startColumn < 1)
        errorExitPrefixed("column start error", argv[3]);
    int length = platform::leadingInt(argv[4]);
    if (length == 0)
        errorExitPrefixed("column length error", argv[4]);
    char letter = 's';
    if (argc > 5) {
        letter = argv[5][0];
        if (!isSeparatorLetter(letter))
            errorExitPrefixed("separator option error", argv[5]);
    }

    LayerValueCounter counter(startColumn, length, layerColumn, layerLength,
                              separatorFor(letter));
    std::string_view record;
    while (nextWholeRecord(platform::in(), inputMessages, record))
        counter.add(counter.extractValue(record), counter.extractLayer(record));

    char total[32];
    counters::formatTotal(counter.total(), total);
    err().printf("*Layers, Values and Frequencies \n");
    err().printf("*LayerCol  %s\n", argv[1]);
    err().printf("*LayerLen  %s\n", argv[2]);
    err().printf("*StartCol  %s\n", argv[3]);
    err().printf("*Length    %s\n", argv[4]);
    err().printf("*Separator %c\n", letter);
    err().printf("*Total     %s\n", total);
    counter.print();
    exitProcess(0);
}
