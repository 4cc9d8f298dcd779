/*
 * Prints the pair table, sorted by layer and then value, with a count but no ratio.
 */
#include "counters/layer_value_counter.h"

#include "counters/row_format.h"
#include "platform/numbers.h"
#include "platform/textio.h"

void LayerValueCounter::print() const
{
    platform::OutStream& out = platform::out();
    bool blank = separator_ == ' ';
    table_.forEachInOrder([&](std::string_view l, std::string_view v, long long count) {
        // Without a ratio, 32 bytes suffice: one separator and at most 20 count characters.
        char tail[32];
        char* p = tail;
        *p++ = separator_;
        p = platform::putCount(p, count, blank ? 12 : 0);
        counters::writeRow(out, {l, std::string_view(&separator_, 1), v},
                           std::string_view(tail, static_cast<size_t>(p - tail)));
    });
}
