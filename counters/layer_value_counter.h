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
    // Public so that a default-constructed counter can be set up in place.
    int start = 0;        // 1-based column of the counted field
    int length = 0;       // its length; negative takes the rest of the record
    int layerStart = 0;   // 1-based column of the layer field
    int layerLength = 0;  // its length, with the same rule
    char separator = ' ';
    // The fields cut last: views into that record.
    std::string_view value;
    std::string_view layer;

    explicit LayerValueCounter(int start = 0, int length = 0, int layerStart = 0,
                               int layerLength = 0, char separator = ' ')
        : start(start), length(length), layerStart(layerStart), layerLength(layerLength),
          separator(separator)
    {
    }

    // Cut as FieldValueCounter::extract does: never outside the record, empty
    // when the record ends before the column.
    std::string_view extractValue(std::string_view record)
    {
        value = FieldValueCounter::cut(record, start, length);
        return value;
    }
    std::string_view extractLayer(std::string_view record)
    {
        layer = FieldValueCounter::cut(record, layerStart, layerLength);
        return layer;
    }

    // Counts one more occurrence of the pair; returns its new count.
    long long add(std::string_view v, std::string_view l) { return table_.add(l, v); }
    long long count(std::string_view v, std::string_view l) const { return table_.count(l, v); }

    // The sum of all counts, that is the number of add calls.
    long long total() const { return table_.total(); }
    size_t size() const { return table_.size(); }

    // Writes the table to platform::out(): layers in ascending unsigned-byte
    // order, within each layer its values in that order; per pair the layer,
    // separator, value, separator, count (right-aligned in 12 columns when
    // the separator is a blank), line end. An empty table writes nothing.
    void print() const;

    void setName(std::string_view n) { name_.assign(n.data(), n.size()); }
    const std::string& getName() const { return name_; }

private:
    std::string name_;
    counters::CountTable table_;  // keyed by (layer, value)
};
