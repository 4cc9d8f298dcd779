/*
 * Reads field definitions, one per line, into parallel arrays that the caller owns, and returns
 * how many it stored. The three public readers are thin wrappers that pass a Reader value and a
 * Tables to readDefinitions, which runs the one shared loop. Reader B lists what it reads on
 * listFile, while C and D leave listFile alone and store the names, D with two layer numbers as
 * well. A bad definition doesn't return an error: it prints a message under the public reader's
 * name and goes to exitProcess.
 */
#include "recordlib/fieldinfo.h"

#include <climits>
#include <cstring>

#include "platform/numbers.h"

using platform::InStream;
using platform::OutStream;

namespace {

constexpr int lineSize = 8192;

enum class Reader { B, C, D };

// Entry i of each array describes field i, so each array in use needs room for maxFields entries.
// B passes null for name and the layer arrays, C for the layer arrays; the loop must check the
// reader before it touches those.
struct Tables {
    int* start;
    int* length;
    int* outPos;
    char** name;
    int* layerStart;
    int* layerLength;
};

// Sums are kept in long long and pinned to the int range only when stored, so a large total ends
// up as INT_MAX instead of wrapping.
int clampToInt(long long v)
{
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

// Parses "%d %d %s" (reader D: "%d %d %d %d %s"). The name is left as a view
// into the line.
bool parseDefinition(Reader reader, const char* line, int numbers[4], const char*& name,
                     size_t& nameLength)
{
    int wanted = reader == Reader::D ? 4 : 2;
    const char* p = line;
    for (int i = 0; i < wanted; ++i) {
        if (!platform::scanInt(p, numbers[i], &p))
            return false;
    }
    // The name ends at the next space, so "1 5 CUST id" gives CUST and the rest is ignored.
    // Numbers with no name behind them fail.
    while (platform::isScanSpace(static_cast<unsigned char>(*p)))
        ++p;
    name = p;
    while (*p != '\0' && !platform::isScanSpace(static_cast<unsigned char>(*p)))
        ++p;
    nameLength = static_cast<size_t>(p - name);
    return nameLength > 0;
}

int readDefinitions(Reader reader, const char* readerName, InStream* defFile,
                    OutStream* listFile, int maxFields, int firstOutPos, int* requiredLength,
                    const Tables& t)
{
    static char line[lineSize];
    // A read error shows what this file gave, never the last file's line.
    line[0] = '\0';
    // The headings line up with the "%10d%10d  " rows below: Out ends in column 10, Len in column
    // 20, and names start in column 23.
    if (reader == Reader::B)
        listFile->write("*      Out       Len  Varname\n", 30);

    int count = 0;
    long long lineNumber = 0;
    long long position = firstOutPos;
    long long required = 0;
    for (;;) {
        int eofFlag = 0;
        int len = vekReadLine(defFile, lineSize, line, &eofFlag);
        // Only an empty read at the end stops here. A last line that arrives together with the end
        // flag is still handled, and the check at the bottom of the loop then stops.
        if (len == 0 && eofFlag == -1)
            break;
        // Counted before the skips, so blank and comment lines are included in the number an error
        // message shows.
        ++lineNumber;
        if (len == 0)
            continue;
        bool comment = line[0] == '*';
        if (comment || isBlankLine(line, len)) {
            if (comment && reader == Reader::B) {
                listFile->put('*');
                listFile->write(line, static_cast<size_t>(len));
                listFile->put('\n');
            }
        } else {
            // Tested before anything is stored: exactly maxFields definitions fit, and comments
            // and blank lines don't count.
            if (count >= maxFields) {
                platform::err().printf("%s: Too many Fields maximum=%d\n", readerName, maxFields);
                platform::exitProcess(1);
            }
            int numbers[4] = {0, 0, 0, 0};
            const char* name = nullptr;
            size_t nameLength = 0;
            if (!parseDefinition(reader, line, numbers, name, nameLength)) {
                platform::err().printf("%s: Missing Field. Line=%lld: %s\n", readerName,
                                       lineNumber, line);
                platform::exitProcess(1);
            }
            int start = numbers[0];
            int length = numbers[1];
            if (start < -2) {
                platform::err().printf(
                    "%s: Field start must be -2,-1,0, or a positive integer.\n", readerName);
                platform::exitProcess(4);
            }
            t.start[count] = start;
            t.length[count] = length;
            // Fields are laid end to end: with firstOutPos 1 and lengths 5 and 3, the output
            // positions are 1 and 6.
            t.outPos[count] = clampToInt(position);
            position += length;
            // Last input position the field covers: start 10 with length 5 gives 14. The largest
            // one becomes requiredLength, which is 0 when there are no definitions.
            long long end = static_cast<long long>(start) + length - 1;
            if (end > required)
                required = end;
            if (reader == Reader::B) {
                listFile->printf("%10d%10d  ", t.outPos[count], length);
                listFile->write(name, nameLength);
                listFile->put('\n');
            } else {
                // The name points into line, which the next read overwrites, so it needs its own
                // copy. The new[] block passes to the caller through the name array.
                char* copy = new char[nameLength + 1];
                memcpy(copy, name, nameLength);
                copy[nameLength] = '\0';
                t.name[count] = copy;
                if (reader == Reader::D) {
                    t.layerStart[count] = numbers[2];
                    t.layerLength[count] = numbers[3];
                }
            }
            ++count;
        }
        if (eofFlag == -1)
            break;
    }
    *requiredLength = clampToInt(required);
    return count;
}

}  // namespace

int vekSetFldInfoB(InStream* defFile, OutStream* listFile, int maxFields, int firstOutPos,
                   int* requiredLength, int* start, int* length, int* outPos)
{
    return readDefinitions(Reader::B, "vekSetFldInfoB", defFile, listFile, maxFields,
                           firstOutPos, requiredLength,
                           Tables{start, length, outPos, nullptr, nullptr, nullptr});
}

int vekSetFldInfoC(InStream* defFile, OutStream* listFile, int maxFields, int firstOutPos,
                   int* requiredLength, int* start, int* length, int* outPos, char** name)
{
    return readDefinitions(Reader::C, "vekSetFldInfoC", defFile, listFile, maxFields,
                           firstOutPos, requiredLength,
                           Tables{start, length, outPos, name, nullptr, nullptr});
}

int vekSetFldInfoD(InStream* defFile, OutStream* listFile, int maxFields, int firstOutPos,
                   int* requiredLength, int* start, int* length, int* outPos, char** name,
                   int* layerStart, int* layerLength)
{
    return readDefinitions(Reader::D, "vekSetFldInfoD", defFile, listFile, maxFields,
                           firstOutPos, requiredLength,
                           Tables{start, length, outPos, name, layerStart, layerLength});
}

int openColumnInfo(const char* path)
{
    return openOrExit(path, OpenFor::Reading, "InputColumnInfo File");
}

// Each CR or LF becomes one '?', so the length is unchanged: "a\nb" gives "a?b".
std::string nameOnOneLine(const char* name)
{
    std::string line(name);
    for (char& c : line) {
        if (c == '\r' || c == '\n')
            c = '?';
    }
    return line;
}
