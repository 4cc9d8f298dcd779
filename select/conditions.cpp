/*
 * Turns the text of a control file into the parallel condition tables and writes the warnings and
 * totals of a selection run. readConditions takes one line at a time and cuts it into tokens with
 * readToken, moving forward by the position each call returns. While filling the tables it tracks
 * the furthest byte that a condition touches, so that callers can compare a record's length once
 * before evaluating anything. Faults in a line are reported with its number and end the process.
 */
#include "select/conditions.h"

#include <cstdio>

#include "platform/numbers.h"

using platform::err;
using platform::exitProcess;
using platform::InStream;

// The index is the operator code, so the order must match conditionHolds. Each field operator
// stands seven places after its Value form: "&>" has code 9, and 9 - 7 = 2 is the code of ">".
const char* const operatorText[operatorCount] = {
    "==", "!=", ">", ">=", "<", "=<", "<=", "&==", "&!=", "&>", "&>=", "&<", "&=<", "&<="};

namespace {

// Token buffers hold one byte more than their window, for the NUL.
constexpr int shortWindow = 128;
constexpr int valueWindow = 2048;

bool isTokenSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

[[noreturn]] void lineError(const char* format, int lineNumber, const char* line)
{
    err().printf(format, lineNumber, line);
    exitProcess(1);
}

// A Column, Column2 or Length token: its leading integer. Values below least
// would reach outside a record and are refused with the token's message.
int readNumber(const char* token, int least, const char* format, int lineNumber,
               const char* line)
{
    int value = 0;
    if (!platform::scanInt(token, value) || value < least)
        lineError(format, lineNumber, line);
    return value;
}

}  // namespace

// Leading blanks count towards the window and the returned position: for "  >= 5" the token is
// ">=" and the result is 4. A quoted token may hold blanks; without a closing quote it runs to the
// NUL or the end of the window.
int readToken(char* destination, const char* source, int window)
{
    int i = 0;
    while (i < window && isTokenSpace(source[i]))
        ++i;
    int n = 0;
    if (i < window && source[i] == '"') {
        ++i;
        while (i < window && source[i] != '\0') {
            // A doubled quote stands for one: the first is skipped and the second copied, so
            // "a""b" gives a"b. A single quote closes the token.
            if (source[i] == '"') {
                // The byte after the window is not the token's to take.
                if (i + 1 == window || source[i + 1] != '"') {
                    ++i;
                    break;
                }
                ++i;
            }
            destination[n++] = source[i++];
        }
    } else {
        while (i < window && source[i] != '\0' && !isTokenSpace(source[i]))
            destination[n++] = source[i++];
    }
    destination[n] = '\0';
    return i;
}

int readConditions(InStream* fp, const char* fileName, char* line, ConditionTable& table,
                   long long* neededLength)
{
    err().printf("*Controlfile %s\n", fileName);
    err().printf("*Condition1   Column  Length Op   Val\n");
    err().printf("*Condition2   Column1 Length Op   Column2  Length\n");

    char token[shortWindow + 1];
    char valueToken[valueWindow + 1];
    int lineNumber = 0;
    int count = 0;
    long long needed = 0;
    for (;;) {
        int eofFlag = 0;
        int len = vekReadLine(fp, lineSize, line, &eofFlag);
        // A last line without a line feed comes with the flag already -1 but a length above 0, so
        // it is still processed and the loop ends further down.
        if (len == 0 && eofFlag == -1)
            break;
        ++lineNumber;
        if (line[0] == '*' || len == 0) {
            if (eofFlag == -1)
                break;
            continue;
        }
        // A line of blanks ends the conditions and nothing after it is read, unlike an empty line,
        // which is skipped.
        if (isBlankLine(line, len))
            break;
        if (count == maxConditions) {
            err().printf("Too many conditions. Maximum %d\n", maxConditions);
            exitProcess(1);
        }

        const char* rest = line;
        rest += readToken(token, rest, shortWindow);
        int column = readNumber(token, 1, "Start Column Error line=%d : %s\n", lineNumber, line);
        rest += readToken(token, rest, shortWindow);
        int code = 0;
        // Only an exact match counts; running through to operatorCount means that the operator is
        // unknown.
        while (code < operatorCount && strcmp(token, operatorText[code]) != 0)
            ++code;
        if (code == operatorCount)
            lineError("Operator Error No=%d : %s\n", lineNumber, line);

        table.column[count] = column;
        table.code[count] = code;
        // End columns are kept in 64 bits: the numbers may reach the 32-bit limit.
        long long end;
        if (code < firstFieldCode) {
            readToken(valueToken, rest, valueWindow);
            int valueLength = static_cast<int>(strlen(valueToken));
            table.value[count].assign(valueToken, static_cast<size_t>(valueLength));
            table.column2[count] = 0;
            table.length[count] = valueLength;
            err().printf("%10d%10d%8d%4s %s\n", count + 1, column, valueLength, operatorText[code],
                         valueToken);
            // The last byte needed, counting from 1: column 5 with the Value abc needs 5 + 3 - 1 =
            // 7.
            end = static_cast<long long>(column) + valueLength - 1;
        } else {
            rest += readToken(token, rest, shortWindow);
            int column2 = readNumber(token, 1, "Start Column2 Error line=%d : %s\n", lineNumber,
                                     line);
            readToken(token, rest, shortWindow);
            int length = readNumber(token, 0, "Column2 Length Error line=%d : %s\n", lineNumber,
                                    line);
            table.column2[count] = column2;
            table.length[count] = length;
            err().printf("%10d%10d%8d%4s %8d%8d\n", count + 1, column, length, operatorText[code],
                         column2, length);
            // Both fields have the same length, so the one starting later decides: columns 3 and
            // 10 with length 4 need 10 + 4 - 1 = 13.
            end = static_cast<long long>(column > column2 ? column : column2) + length - 1;
        }
        if (end > needed)
            needed = end;
        ++count;
        if (eofFlag == -1)
            break;
    }
    *neededLength = needed;
    return count;
}

void tooShortWarning(long long number, long long neededLength, const char* record, int length)
{
    // One piece, so that a warning is one write however long the record.
    static char message[lineSize + 128];
    // The fixed text and two numbers of at most 20 characters take no more than 80 bytes, so the
    // head is never cut. The record must then fit in lineSize - 1 bytes to leave room for the line
    // feed.
    int head = snprintf(message, 128, "Warning: Too short record No=%lld, Needed %lld: ", number,
                        neededLength);
    memcpy(message + head, record, static_cast<size_t>(length));
    message[head + length] = '\n';
    err().write(message, static_cast<size_t>(head + length) + 1);
}

void selectionReport(long long input, long long selected, long long skipped)
{
    err().printf("*InputRecords     %lld\n", input);
    err().printf("*SelectedRecords  %lld\n", selected);
    err().printf("*SkippedRecords   %lld\n", skipped);
}
