#include "counters/layer_value_counter.h"

#include "counters/row_format.h"
#include "platform/textio.h"

void LayerValueCounter::print()
{
    platform::OutStream& out = platform::out();
    bool blank = separator_ == ' ';
    table_.forEachInOrder([&](std::string_view l, std::string_view v, long long count) {
        out.write(l.data(), l.size());
        out.put(separator_);
        out.write(v.data(), v.size());
        char tail[32];
        char* p = tail;
        *p++ = separator_;
        p = counters::putCount(p, count, blank ? 12 : 0);
        out.writeLineBytes(tail, static_cast<size_t>(p - tail));
        out.endLine();
    });
}
