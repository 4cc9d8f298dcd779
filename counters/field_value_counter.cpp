/*
 * Prints the value table as rows of value, count and share of the total, formatting the numbers
 * before writeRow joins them to the key.
 */
#include "counters/field_value_counter.h"

#include "counters/row_format.h"
#include "platform/numbers.h"
#include "platform/textio.h"

void FieldValueCounter::print() const
{
    platform::OutStream& out = platform::out();
    double sum = static_cast<double>(table_.total());
    bool blank = separator_ == ' ';
    table_.forEachInOrder([&](std::string_view v, std::string_view, long long count) {
        // Holds two separators, up to 20 count characters and the 400 bytes putRatio needs.
        char tail[512];
        char* p = tail;
        *p++ = separator_;
        p = platform::putCount(p, count, blank ? 12 : 0);
        *p++ = separator_;
        p = counters::putRatio(p, static_cast<double>(count) / sum);
        counters::writeRow(out, {v}, std::string_view(tail, static_cast<size_t>(p - tail)));
    });
}
