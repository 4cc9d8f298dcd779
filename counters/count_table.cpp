#include "counters/count_table.h"

#include <algorithm>

namespace counters {

void CountTable::grow()
{
    std::vector<Entry> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, Entry{});
    size_t mask = slots_.size() - 1;
    for (const Entry& e : old) {
        if (e.count == 0)
            continue;
        size_t i = static_cast<size_t>(e.hash) & mask;
        while (slots_[i].count != 0)
            i = (i + 1) & mask;
        slots_[i] = e;
    }
}

void CountTable::insert(uint64_t hash, std::string_view first, std::string_view second)
{
    // Half full at most, so probes stay short.
    if ((size_ + 1) * 2 > slots_.size())
        grow();
    Entry& e = slots_[findSlot(hash, first, second)];
    e.hash = hash;
    e.count = 1;
    e.firstLength = first.size();
    e.secondLength = second.size();
    if (first.size() + second.size() <= sizeof e.key.bytes) {
        if (!first.empty())
            memcpy(e.key.bytes, first.data(), first.size());
        if (!second.empty())
            memcpy(e.key.bytes + first.size(), second.data(), second.size());
    } else {
        e.key.offset = keys_.size();
        keys_.append(first);
        keys_.append(second);
    }
    ++size_;
}

std::vector<const CountTable::Entry*> CountTable::sorted() const
{
    std::vector<const Entry*> order;
    order.reserve(size_);
    for (const Entry& e : slots_) {
        if (e.count != 0)
            order.push_back(&e);
    }
    // char_traits<char>::compare compares as unsigned bytes.
    std::sort(order.begin(), order.end(), [this](const Entry* a, const Entry* b) {
        int c = first(*a).compare(first(*b));
        if (c != 0)
            return c < 0;
        return second(*a) < second(*b);
    });
    return order;
}

}  // namespace counters
