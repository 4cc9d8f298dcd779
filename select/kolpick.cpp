// kolpick / koldrop (built with SELECT_DROP): copy the standard-input
// records whose key is / is not among the keys of a key file.
#include <climits>
#include <cstring>
#include <string_view>

#include "counters/error_exit.h"
#include "counters/field_value_counter.h"
#include "platform/numbers.h"
#include "platform/textio.h"
#include "recordlib/lineio.h"
#include "recordlib/wholerecord.h"

using platform::err;
using platform::exitProcess;
using platform::InStream;
using platform::OutStream;

namespace {

#ifdef SELECT_DROP
constexpr bool selectMembers = false;
const char* const usageLine =
    "Usage  : koldrop KeyFileName StartColInKeyFile(int) Length(int) StartColStdin(int)\n";
#else
constexpr bool selectMembers = true;
const char* const usageLine =
    "Usage  : kolpick KeyFileName StartColInKeyFile(int) Length(int) StartColStdin(int) \n";
#endif

void usage()
{
    err().printf("%s", usageLine);
    err().printf("Standard Input  : Input Data (Fixed formated) \n");
    err().printf("Standard Output : Selected records \n");
    err().printf("Compiled: %s %s\n", __DATE__, __TIME__);
    exitProcess(1);
}

constexpr RecordMessages keyFileMessages{
    .lastLine = "Error: Last line in Keyfile is not empty.",
    .readError = "Error: Read error of Keyfile.",
};
constexpr RecordMessages stdinMessages{
    .lastLine = "Error: Last line of stdin is not empty.",
    .readError = "Error: Read error of stdin.",
};

// The bytes a key record needs: through the end of the key field, and at
// least up to the key's start (a negative Length reaches no further). A
// negative end counts as more than any record has.
long long keyRecordNeeds(int start, int length)
{
    long long end = static_cast<long long>(start) + length - 1;
    if (end < 0)
        return LLONG_MAX;
    return end > start - 1 ? end : start - 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5)
        usage();
    OutStream& out = platform::out();
    out.setFailMessage("Error: Write error of stdout.\n");
    checkStandardOutputOrExit({0});

    int keyFd = platform::openRead(argv[1]);
    if (keyFd < 0) {
        err().printf("Error: KeyFile open error : %s\n", argv[1]);
        exitProcess(1);
    }
    int keyStart = platform::leadingInt(argv[2]);
    int length = platform::leadingInt(argv[3]);
    int stdinStart = platform::leadingInt(argv[4]);
    if (keyStart <= 0)
        errorExit("Error: key start column error", argv[2]);
    if (length == 0)
        errorExit("Error: field length error", argv[3]);
    if (stdinStart <= 0)
        errorExit("Error: Stdin start column error", argv[4]);

    FieldValueCounter keyField(keyStart, length);
    FieldValueCounter stdinField(stdinStart, length);

    long long inputKeys = 0;
    {
        InStream keyFile(keyFd);
        const long long needs = keyRecordNeeds(keyStart, length);
        std::string_view key;
        while (nextWholeRecord(keyFile, keyFileMessages, key)) {
            if (static_cast<long long>(key.size()) < needs) {
                // The message shows the record up to its first NUL byte.
                err().printf("Line size = %zu Line =%lld\n", key.size(), inputKeys + 1);
                errorExit("Error: Too short key record.", key.data(),
                          strnlen(key.data(), key.size()));
            }
            keyField.add(keyField.extract(key));
            ++inputKeys;
        }
    }

    // A record that does not reach the key's start has no key and matches
    // nothing.
    const size_t stdinKeyStart = static_cast<size_t>(stdinStart) - 1;
    InStream& in = platform::in();
    long long inputRecords = 0;
    long long outputRecords = 0;
    std::string_view record;
    while (nextWholeRecord(in, stdinMessages, record)) {
        ++inputRecords;
        bool member = record.size() >= stdinKeyStart &&
                      keyField.contains(stdinField.extract(record));
        if (member == selectMembers) {
            out.writeLineBytes(record.data(), record.size());
            out.endLine();
            ++outputRecords;
        }
    }

    err().printf("*Select or Delete by Keys\n");
    err().printf("*KeyFile       %s\n", argv[1]);
    err().printf("*KeyStartCol   %s\n", argv[2]);
    err().printf("*Length        %s\n", argv[3]);
    err().printf("*StdinStartCol %s\n", argv[4]);
    err().printf("*InputKeys     %lld\n", inputKeys);
    err().printf("*UniqueKeys    %zu\n", keyField.size());
    err().printf("*InputRecords  %lld\n", inputRecords);
    err().printf("*OutputRecords %lld\n", outputRecords);
    exitProcess(0);
}
