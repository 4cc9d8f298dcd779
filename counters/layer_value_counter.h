// LayerValueCounter: how often each value of one fixed-width field occurs
// within each value of a second field of the same record, the layer.
//
// Once per record:
//     counter.add(counter.extractValue(record), counter.extractLayer(record));
// and at the end counter.print(). Lookups take views; only a new (layer,
// value) pair is copied. Counts are 64-bit.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "counters/count_table.h"
#include "counters/field_value_counter.h"

class LayerValueCounter {
public:
    // The counted field and the layer field, each by its 1-based start
    // column and its length (negative takes the rest of the record); the
    // separator goes between the columns of a printed row.
    LayerValueCounter(int startColumn, int fieldLength, int layerColumn, int layerFieldLength,
                      char columnSeparator = ' ')
        : start_(startColumn), length_(fieldLength), layerStart_(layerColumn),
          layerLength_(layerFieldLength), separator_(columnSeparator)
    {
    }

    int start() const { return start_; }
    int length() const { return length_; }
    int layerStart() const { return layerStart_; }
    int layerLength() const { return layerLength_; }

    // Cut as FieldValueCounter::extract does: never outside the record, empty
    // when the record ends before the column.
    std::string_view extractValue(std::string_view record) const
    {
        return FieldValueCounter::cut(record, start_, length_);
    }
    std::string_view extractLayer(std::string_view record) const
    {
        return FieldValueCounter::cut(record, layerStart_, layerLength_);
    }

    // Counts one more occurrence of the pair.
    void add(std::string_view v, std::string_view l) { table_.add(l, v); }

    // The sum of all counts, that is the number of add calls.
    long long total() const { return table_.total(); }

    // Writes the table to platform::out(): layers in ascending unsigned-byte
    // order, within each layer its values in that order; per pair the layer,
    // separator, value, separator, count (right-aligned in 12 columns when
    // the separator is a blank), line end. An empty table writes nothing.
    void print() const;

    void setName(std::string_view n) { name_.assign(n.data(), n.size()); }
    const std::string& getName() const { return name_; }

private:
    int start_;
    int length_;
    int layerStart_;
    int layerLength_;
    char separator_;
    std::string name_;
    counters::CountTable table_;  // keyed by (layer, value)
};
