// koljoin, koljoinall: match-merge two record files on a key and write each
// record of the first file followed by its partner of the second.
// koljoinall (built with KOLJOIN_ALL) also writes every record that found no
// partner, the missing side filled with dots; koljoin only counts those.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/numbers.h"
#include "platform/textio.h"
#include "recordlib/fieldinfo.h"
#include "recordlib/lineio.h"

using platform::err;
using platform::exitProcess;
using platform::InStream;
using platform::OutStream;

namespace {

#ifdef KOLJOIN_ALL
constexpr bool writeUnmatched = true;
constexpr const char* programName = "koljoinall";
#else
constexpr bool writeUnmatched = false;
constexpr const char* programName = "koljoin";
#endif

constexpr int recordSize = 8192;
constexpr int outputSize = 2 * recordSize;

int start1[maxDefinitions];
int length1[maxDefinitions];
int start2[maxDefinitions];
int length2[maxDefinitions];
int outPos[2 * maxDefinitions];
char output[outputSize];

// One input file and the record it holds.
struct Input {
    const char* name;
    const char* label;  // "File1" or "File2" in warnings
    InStream* stream;
    char record[recordSize];
    int length = 0;
    int firstLength = 0;
    bool held = false;
    bool ended = false;  // the last read reached the end of the input
    long long records = 0;
    long long unmatched = 0;
};

Input input1;
Input input2;

void usage()
{
    err().printf("Compiled: %s %s\n", __DATE__, __TIME__);
    err().printf("Usage: %s Infile1 ColInfoFile1 Infile2 ColInfoFile2 OutColInfoFile "
                 "[ KeyStart1 KeyStart2 KeyLength ] \n",
                 programName);
    err().printf("  Standard output will contain the merged data.\n");
    exitProcess(1);
}

// Reads the first record of a file; an empty file or a record too short for
// its definitions ends the run.
void readFirst(Input& in, int requiredLength)
{
    int eofFlag = 0;
    int len = vekReadLine(in.stream, recordSize, in.record, &eofFlag);
    if (len == 0 && eofFlag == -1) {
        err().printf("No records in %s. Stopped. \n", in.name);
        exitProcess(1);
    }
    if (len < requiredLength) {
        err().printf("Too short record in %s. No %d, Required %d, Length %d\n", in.name, 1,
                     requiredLength, len);
        vekWriteLineNl(&err(), in.record, len);
        exitProcess(1);
    }
    in.length = in.firstLength = len;
    in.held = true;
    in.ended = eofFlag == -1;
    in.records = 1;
}

// Reads the next record of a file, or notes that it holds none any more.
void advance(Input& in)
{
    in.held = false;
    if (in.ended)
        return;
    int eofFlag = 0;
    int len = vekReadLine(in.stream, recordSize, in.record, &eofFlag);
    in.ended = eofFlag == -1;
    if (len == 0 && eofFlag == -1)
        return;
    in.length = len;
    in.held = true;
    ++in.records;
    if (len != in.firstLength) {
        // One write: standard error is unbuffered.
        static char warning[recordSize + 128];
        int n = snprintf(warning, sizeof warning,
                         "Warning: different record length %d in %s No=%lld, ", len, in.label,
                         in.records);
        memcpy(warning + n, in.record, static_cast<size_t>(len));
        warning[n + len] = '\n';
        err().write(warning, static_cast<size_t>(n + len + 1));
    }
}

// Compares the keys of the held records as unsigned bytes. A record that
// ends inside the key compares on the bytes it has, so a shorter key sorts
// before a longer one it begins.
int compareKeys(int keyStart1, int keyStart2, int keyLength)
{
    if (keyLength <= 0)
        return 0;
    int from1 = keyStart1 - 1;
    int from2 = keyStart2 - 1;
    int have1 = input1.length > from1 ? input1.length - from1 : 0;
    int have2 = input2.length > from2 ? input2.length - from2 : 0;
    if (have1 > keyLength)
        have1 = keyLength;
    if (have2 > keyLength)
        have2 = keyLength;
    int common = have1 < have2 ? have1 : have2;
    if (common > 0) {
        int c = memcmp(input1.record + from1, input2.record + from2, static_cast<size_t>(common));
        if (c != 0)
            return c;
    }
    return have1 - have2;
}

// Writes one merged line of outLength bytes: dots, then record 1 from
// column 1 and record 2 from column recordLength1 + 1, as present.
void writeMerged(OutStream& out, bool with1, bool with2, int recordLength1, int outLength)
{
    memset(output, '.', static_cast<size_t>(outLength));
    if (with1)
        memcpy(output, input1.record, static_cast<size_t>(input1.length));
    if (with2)
        memcpy(output + recordLength1, input2.record, static_cast<size_t>(input2.length));
    vekWriteLineNl(&out, output, outLength);
}

void parseKey(const char* text, int argNumber, int& value)
{
    if (platform::scanInt(text, value))
        return;
    err().printf("Argument Error: arg[%d] %s must be an integer.\n", argNumber, text);
    exitProcess(1);
}

}  // namespace

int main(int argc, char** argv)
{
    platform::out().setFailMessage("vekWriteLineNl: Error\n");
    if (argc < 6)
        usage();

    input1.name = argv[1];
    input1.label = "File1";
    input2.name = argv[3];
    input2.label = "File2";
    int fd1 = openOrExit(argv[1], OpenFor::Reading, "Infile1");
    int defFd1 = openOrExit(argv[2], OpenFor::Reading, "ColInfoFile1");
    int fd2 = openOrExit(argv[3], OpenFor::Reading, "Infile2");
    int defFd2 = openOrExit(argv[4], OpenFor::Reading, "ColInfoFile2");
    checkStandardOutputOrExit({fd1, fd2});
    InStream file1(fd1);
    InStream defFile1(defFd1);
    InStream file2(fd2);
    InStream defFile2(defFd2);
    OutStream listFile(openOutputOrExit(argv[5], "OutColInfoFile", {fd1, defFd1, fd2, defFd2}),
                       std::string("OutColInfoFile write error ") + argv[5] + "\n");
    input1.stream = &file1;
    input2.stream = &file2;

    listFile.printf("*Infile1        %s\n", nameOnOneLine(argv[1]).c_str());
    listFile.printf("*ColInfoFile1   %s\n", nameOnOneLine(argv[2]).c_str());
    listFile.printf("*Infile2        %s\n", nameOnOneLine(argv[3]).c_str());
    listFile.printf("*ColInfoFile2   %s\n", nameOnOneLine(argv[4]).c_str());
    listFile.printf("*Outfile        %s\n", "stdout");
    listFile.printf("*OutColInfoFile %s\n", nameOnOneLine(argv[5]).c_str());

    int requiredLength1 = 0;
    int n1 = vekSetFldInfoB(&defFile1, &listFile, maxDefinitions, 1, &requiredLength1, start1,
                            length1, outPos);
    readFirst(input1, requiredLength1);
    int recordLength1 = input1.firstLength;

    int requiredLength2 = 0;
    vekSetFldInfoB(&defFile2, &listFile, maxDefinitions, recordLength1 + 1, &requiredLength2,
                   start2, length2, outPos + n1);
    readFirst(input2, requiredLength2);
    int recordLength2 = input2.firstLength;
    int outLength = recordLength1 + recordLength2;

    int keyStart1 = 0;
    int keyStart2 = 0;
    int keyLength = 0;
    if (argc == 9) {
        parseKey(argv[6], 6, keyStart1);
        parseKey(argv[7], 7, keyStart2);
        parseKey(argv[8], 8, keyLength);
        // A key cannot begin before column 1.
        if (keyLength > 0 && (keyStart1 < 1 || keyStart2 < 1)) {
            int bad = keyStart1 < 1 ? 6 : 7;
            err().printf("Argument Error: arg[%d] %s must be a positive integer.\n", bad,
                         argv[bad]);
            exitProcess(1);
        }
    } else if (argc != 6) {
        err().printf("Insufficient arguments\n");
        exitProcess(1);
    }

    listFile.printf("*KeyStart1        %d\n", keyStart1);
    listFile.printf("*KeyStart2        %lld\n", static_cast<long long>(recordLength1) + keyStart2);
    listFile.printf("*KeyLength        %d\n", keyLength);

    if (static_cast<long long>(keyStart1) + keyLength - 1 > recordLength1) {
        err().printf("Too short record in %s .\n", input1.name);
        exitProcess(1);
    }
    if (static_cast<long long>(keyStart2) + keyLength - 1 > recordLength2) {
        err().printf("Too short record in %s .\n", input2.name);
        exitProcess(1);
    }

    OutStream& out = platform::out();
    long long matched = 0;
    while (input1.held && input2.held) {
        int c = compareKeys(keyStart1, keyStart2, keyLength);
        if (c < 0) {
            if (writeUnmatched)
                writeMerged(out, true, false, recordLength1, outLength);
            ++input1.unmatched;
            advance(input1);
        } else if (c > 0) {
            if (writeUnmatched)
                writeMerged(out, false, true, recordLength1, outLength);
            ++input2.unmatched;
            advance(input2);
        } else {
            writeMerged(out, true, true, recordLength1, outLength);
            ++matched;
            advance(input1);
            advance(input2);
        }
    }
    while (input1.held) {
        if (writeUnmatched)
            writeMerged(out, true, false, recordLength1, outLength);
        ++input1.unmatched;
        advance(input1);
    }
    while (input2.held) {
        if (writeUnmatched)
            writeMerged(out, false, true, recordLength1, outLength);
        ++input2.unmatched;
        advance(input2);
    }

    listFile.printf("*RecordLength1    %d\n", recordLength1);
    listFile.printf("*RecordLength2    %d\n", recordLength2);
    listFile.printf("*OutRecordLength  %d\n", outLength);
    // The definition file must hold every byte before the report claims
    // success; the report's first write flushes standard output.
    listFile.close();
    err().printf("*InputRecords1    %lld\n", input1.records);
    err().printf("*Unmatched1       %lld\n", input1.unmatched);
    err().printf("*InputRecords2    %lld\n", input2.records);
    err().printf("*Unmatched2       %lld\n", input2.unmatched);
    err().printf("*Matched          %lld\n", matched);
    exitProcess(0);
}
