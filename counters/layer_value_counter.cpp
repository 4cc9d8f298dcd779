#include "counters/layer_value_counter.h"

#include "platform/textio.h"

void LayerValueCounter::print() const
{
    platform::OutStream& out = platform::out();
    for (const counters::CountTable::Entry* e : table_.sorted()) {
        std::string_view l = table_.first(*e);
        std::string_view v = table_.second(*e);
        out.write(l.data(), l.size());
        out.put(separator_);
        out.write(v.data(), v.size());
        if (separator_ == ' ')
            out.printf(" %12lld\n", e->count);
        else
            out.printf("%c%lld\n", separator_, e->count);
    }
}
