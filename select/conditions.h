// The condition control file of the record-selection programs: one
// condition a line, "Column Operator Value" or "Column1 &Operator Column2
// Length", with comment lines beginning with "*".
#pragma once

#include <cstring>
#include <string>

#include "recordlib/lineio.h"

constexpr int maxConditions = 4096;
// The line buffer of the control file and of the records after it.
constexpr int lineSize = 8192;
constexpr int operatorCount = 14;
// Codes 0 to 6 compare a field with a Value, 7 to 13 (the same tests) a
// field with a second field of the record.
constexpr int firstFieldCode = 7;

extern const char* const operatorText[operatorCount];

// Parallel tables, filled in file order.
struct ConditionTable {
    int column[maxConditions];
    int code[maxConditions];
    std::string value[maxConditions];
    int column2[maxConditions];
    // Bytes compared: the Length of a field condition, the Value's length of
    // a Value condition.
    int length[maxConditions];
};

// Copies the next token of source into destination (window + 1 bytes) and
// returns the position in source just past it.
int readToken(char* destination, const char* source, int window);

// Reads the whole control file into table, echoing every condition on
// standard error; returns the number of conditions and sets *neededLength
// to the record length they need. Every fault in the file ends the process.
// line is the caller's line buffer of lineSize bytes.
int readConditions(platform::InStream* fp, const char* fileName, char* line,
                   ConditionTable& table, long long* neededLength);

// The test of operator code code on the result r of a byte comparison;
// -1 for a code outside the table.
inline int conditionHolds(int code, int r)
{
    switch (code < firstFieldCode ? code : code - firstFieldCode) {
    case 0:
        return r == 0;
    case 1:
        return r != 0;
    case 2:
        return r > 0;
    case 3:
        return r >= 0;
    case 4:
        return r < 0;
    case 5:
    case 6:
        return r <= 0;
    }
    return -1;
}

// Compares length bytes as unsigned values; the sign tells the order.
// Short fields, the usual case, are compared in place of a library call.
inline int compareBytes(const char* left, const char* right, int length)
{
    if (length > 16)
        return memcmp(left, right, static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) {
        unsigned char a = static_cast<unsigned char>(left[i]);
        unsigned char b = static_cast<unsigned char>(right[i]);
        if (a != b)
            return a < b ? -1 : 1;
    }
    return 0;
}

// "Warning: Too short record ..." for a record not long enough to evaluate.
void tooShortWarning(long long number, long long neededLength, const char* record, int length);

// The three report lines of the selection programs.
void selectionReport(long long input, long long selected, long long skipped);
