// kolruns: count the runs of equal keys in sorted standard input and write
// one line per run, the key and its count, to standard output. Built with
// RUNS_TO_FILE it is kolrunfile, which writes the runs to a named file and
// echoes its arguments on standard output instead of standard error.
#include <cstring>
#include <string>

#include "platform/numbers.h"
#include "platform/textio.h"
#include "recordlib/lineio.h"

using platform::err;
using platform::exitProcess;
using platform::InStream;
using platform::OutStream;

namespace {

#ifdef RUNS_TO_FILE
constexpr const char* programName = "kolrunfile";
constexpr int firstKeyArgument = 2;
#else
constexpr const char* programName = "kolruns";
constexpr int firstKeyArgument = 1;
#endif

constexpr int recordSize = 8192;

char record[recordSize];
char keyBuffer[recordSize];

void usage()
{
    err().printf("Missing file names\n");
    err().printf("Compiled: %s %s\n", __DATE__, __TIME__);
#ifdef RUNS_TO_FILE
    err().printf("Usage: kolrunfile  OutputFile [KeyStartPos [KeyLength]]\n");
    err().printf("    (Standard input must contain (partially) sorted data.)\n");
    err().printf("    (Standard output will contain the processing report.\n");
#else
    err().printf("Usage: kolruns  KeyStartPos [KeyLength]\n");
    err().printf("    (Standard input must contain (partially) sorted data.)\n");
    err().printf("    (Standard output will contain the record counts.)\n");
#endif
    exitProcess(1);
}

bool isBlank(const char* text)
{
    while (platform::isScanSpace(static_cast<unsigned char>(*text)))
        ++text;
    return *text == '\0';
}

// Reads a numeric argument the "%d" way: blank text warns and keeps the
// default, other text is echoed and read as far as it is a number.
void readArgument(const char* text, int position, const char* echo, int& value)
{
    if (isBlank(text)) {
        err().printf("%s: Error line argument %d %s\n", programName, position, text);
        return;
    }
#ifdef RUNS_TO_FILE
    platform::out().printf(echo, text);
#else
    err().printf(echo, text);
#endif
    platform::scanInt(text, value);
}

void tooShort(long long keyEnd, long long number)
{
    err().printf("%s: Too short record. Key end=%lld: Nrec=%lld: %s\n", programName, keyEnd,
                 number, record);
    exitProcess(1);
}

void writeKey(OutStream* fp, char* key, int keyLength)
{
    key[keyLength] = '\0';
    fp->write(key, static_cast<size_t>(keyLength));
}

void writeRun(OutStream& out, int keyLength, long long count)
{
    writeKey(&out, keyBuffer, keyLength);
    out.printf("%12lld\n", count);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        usage();
    platform::out().setFailMessage(std::string(programName) + ": Write error on standard output\n");
    checkStandardOutputOrExit({0});
#ifdef RUNS_TO_FILE
    int outFd = openOutputOrExit(argv[1], "Output file", {0});
    OutStream runFile(outFd, std::string("Output file write error ") + argv[1] + "\n");
    OutStream& out = runFile;
    platform::out().printf("*Outputfile %s\n", argv[1]);
#else
    OutStream& out = platform::out();
#endif

    int keyStartPos = 1;
    int keyLength = 0;
    const int k = firstKeyArgument;
    if (argc > k)
        readArgument(argv[k], k, "*KeyStartPos %s\n", keyStartPos);
    bool lengthGiven = argc > k + 1;
    if (lengthGiven)
        readArgument(argv[k + 1], k + 1, "*KeyLength   %s\n", keyLength);
    // The key has to lie inside the records; refuse what never can.
    if (keyStartPos < 1) {
        err().printf("%s: Bad key start. KeyStartPos=%d\n", programName, keyStartPos);
        exitProcess(1);
    }
    if (keyLength < 0) {
        err().printf("%s: Bad key length. KeyLength=%d\n", programName, keyLength);
        exitProcess(1);
    }
    int keyStart = keyStartPos - 1;
    long long keyEnd = lengthGiven ? static_cast<long long>(keyStart) + keyLength : 0;

    InStream* in = &platform::in();
    int eofFlag = 0;
    int len = vekReadLine(in, recordSize, record, &eofFlag);
    if (len == 0 && eofFlag == -1) {
        err().printf("%s: Empty inputfile\n", programName);
        exitProcess(0);
    }
    if (keyEnd == 0) {
        keyEnd = len;
        if (keyStart > len) {
            err().printf("%s: Key start beyond the first record. KeyStartPos=%d: Nrec=1: %s\n",
                         programName, keyStartPos, record);
            exitProcess(1);
        }
    }
    if (keyLength == 0)
        keyLength = static_cast<int>(keyEnd - keyStart);
    if (len < keyEnd)
        tooShort(keyEnd, 1);

    size_t keyBytes = static_cast<size_t>(keyLength);
    memcpy(keyBuffer, record + keyStart, keyBytes);
    long long run = 1;
    long long inputRecords = 1;
    long long outputRecords = 0;
    while (eofFlag != -1) {
        len = vekReadLine(in, recordSize, record, &eofFlag);
        if (len == 0 && eofFlag == -1)
            break;
        ++inputRecords;
        if (len < keyEnd)
            tooShort(keyEnd, inputRecords);
        if (memcmp(record + keyStart, keyBuffer, keyBytes) == 0) {
            ++run;
            continue;
        }
        writeRun(out, keyLength, run);
        ++outputRecords;
        memcpy(keyBuffer, record + keyStart, keyBytes);
        run = 1;
    }
    writeRun(out, keyLength, run);
    ++outputRecords;

#ifdef RUNS_TO_FILE
    // The run file must hold every byte before the report claims success.
    out.close();
#endif
    err().printf("*InputRecords  %lld\n", inputRecords);
    err().printf("*OutputRecords %lld\n", outputRecords);
#ifndef RUNS_TO_FILE
    out.close();
#endif
    exitProcess(0);
}
