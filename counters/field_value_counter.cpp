#include "counters/field_value_counter.h"

#include "platform/textio.h"

void FieldValueCounter::print() const
{
    platform::OutStream& out = platform::out();
    double sum = static_cast<double>(table_.total());
    for (const counters::CountTable::Entry* e : table_.sorted()) {
        std::string_view v = table_.first(*e);
        out.write(v.data(), v.size());
        double ratio = static_cast<double>(e->count) / sum;
        if (separator_ == ' ')
            out.printf(" %12lld %f\n", e->count, ratio);
        else
            out.printf("%c%lld%c%f\n", separator_, e->count, separator_, ratio);
    }
}
