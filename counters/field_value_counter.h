// FieldValueCounter: one fixed-width field of a record and how often each
// distinct value of it was seen.
//
// Typical use, once per record:
//     counter.add(counter.extract(record));   // or counter.contains(...)
// and at the end counter.print() for the table on standard output.
//
// Values are byte strings (NUL bytes included). They are looked up by view,
// so a value already in the table costs no allocation; only a new value is
// copied. Counts are 64-bit.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "counters/count_table.h"

class FieldValueCounter {
public:
    // The field begins at the 1-based column startColumn and is fieldLength
    // bytes long; a negative length takes the rest of the record. The
    // separator goes between the columns of a printed row.
    explicit FieldValueCounter(int startColumn, int fieldLength, char columnSeparator = ' ')
        : start_(startColumn), length_(fieldLength), separator_(columnSeparator)
    {
    }

    int start() const { return start_; }
    int length() const { return length_; }

    // Cuts the field from record: up to length bytes from column start,
    // fewer when the record ends inside the field, empty when the record
    // ends before column start (or start is below 1). Never reads outside
    // record; the result points into record.
    std::string_view extract(std::string_view record) const
    {
        return cut(record, start_, length_);
    }

    // Counts one more occurrence of v.
    void add(std::string_view v) { table_.add(v); }
    // Whether v was added before.
    bool contains(std::string_view v) const { return table_.contains(v); }

    // The sum of all counts, that is the number of add calls.
    long long total() const { return table_.total(); }
    // The number of distinct values.
    size_t size() const { return table_.size(); }

    // Writes the table to platform::out(), one row per value in ascending
    // unsigned-byte order: value, separator, count (right-aligned in 12
    // columns when the separator is a blank), separator, the count's ratio
    // to total() with 6 decimals, line end. An empty table writes nothing.
    void print() const;

    void setName(std::string_view n) { name_.assign(n.data(), n.size()); }
    const std::string& getName() const { return name_; }

    // The cutting rule shared with LayerValueCounter.
    static std::string_view cut(std::string_view record, int start, int length)
    {
        if (start < 1)
            return {};
        size_t from = static_cast<size_t>(start) - 1;
        if (from >= record.size())
            return {};
        size_t have = record.size() - from;
        size_t want = length < 0 ? have : static_cast<size_t>(length);
        return record.substr(from, want < have ? want : have);
    }

private:
    int start_;
    int length_;
    char separator_;
    std::string name_;
    counters::CountTable table_;
};
