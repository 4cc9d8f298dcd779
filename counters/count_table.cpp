#include "counters/count_table.h"

#include <algorithm>
#include <cstring>

namespace counters {

namespace {

inline uint64_t mix(uint64_t a, uint64_t b)
{
    __uint128_t r = static_cast<__uint128_t>(a) * b;
    return static_cast<uint64_t>(r) ^ static_cast<uint64_t>(r >> 64);
}

inline uint64_t load64(const unsigned char* p)
{
    uint64_t v;
    memcpy(&v, p, 8);
    return v;
}

inline uint64_t load32(const unsigned char* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

constexpr uint64_t k0 = 0xa0761d6478bd642fULL;
constexpr uint64_t k1 = 0xe7037ed1a0b428dbULL;
constexpr uint64_t k2 = 0x8ebc6af09c88c6e3ULL;

// Reads only the n bytes given; short keys cost one multiplication.
uint64_t hashBytes(std::string_view s, uint64_t seed)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t n = s.size();
    uint64_t h = seed ^ mix(n ^ k0, k1);
    while (n > 16) {
        h = mix(load64(p) ^ k1, load64(p + 8) ^ h);
        p += 16;
        n -= 16;
    }
    uint64_t a = 0;
    uint64_t b = 0;
    if (n >= 8) {
        a = load64(p);
        b = load64(p + n - 8);
    } else if (n >= 4) {
        a = load32(p);
        b = load32(p + n - 4);
    } else if (n > 0) {
        a = (uint64_t{p[0]} << 16) | (uint64_t{p[n / 2]} << 8) | p[n - 1];
    }
    return mix(mix(a ^ k1, b ^ h) ^ k2, k0);
}

inline uint64_t hashKey(std::string_view first, std::string_view second)
{
    uint64_t h = hashBytes(first, 0);
    return second.empty() ? h : hashBytes(second, h);
}

}  // namespace

size_t CountTable::findSlot(uint64_t hash, std::string_view first, std::string_view second) const
{
    size_t mask = slots_.size() - 1;
    size_t i = static_cast<size_t>(hash) & mask;
    for (;; i = (i + 1) & mask) {
        size_t slot = slots_[i];
        if (slot == 0)
            return i;
        const Entry& e = entries_[slot - 1];
        if (e.hash == hash && e.firstLength == first.size() && e.secondLength == second.size()
            && (first.empty() || memcmp(keys_.data() + e.offset, first.data(), first.size()) == 0)
            && (second.empty()
                || memcmp(keys_.data() + e.offset + e.firstLength, second.data(), second.size())
                       == 0))
            return i;
    }
}

void CountTable::grow()
{
    size_t size = slots_.empty() ? 64 : slots_.size() * 2;
    slots_.assign(size, 0);
    size_t mask = size - 1;
    for (size_t k = 0; k < entries_.size(); ++k) {
        size_t i = static_cast<size_t>(entries_[k].hash) & mask;
        while (slots_[i] != 0)
            i = (i + 1) & mask;
        slots_[i] = k + 1;
    }
}

long long CountTable::add(std::string_view first, std::string_view second)
{
    if (slots_.empty())
        grow();
    uint64_t hash = hashKey(first, second);
    size_t i = findSlot(hash, first, second);
    ++total_;
    if (slots_[i] != 0)
        return ++entries_[slots_[i] - 1].count;
    entries_.push_back(Entry{hash, keys_.size(), first.size(), second.size(), 1});
    keys_.append(first);
    keys_.append(second);
    slots_[i] = entries_.size();
    // Half full at most, so probes stay short.
    if (entries_.size() * 2 > slots_.size())
        grow();
    return 1;
}

long long CountTable::count(std::string_view first, std::string_view second) const
{
    if (slots_.empty())
        return 0;
    size_t i = findSlot(hashKey(first, second), first, second);
    return slots_[i] == 0 ? 0 : entries_[slots_[i] - 1].count;
}

bool CountTable::contains(std::string_view first, std::string_view second) const
{
    return count(first, second) != 0;
}

std::vector<const CountTable::Entry*> CountTable::sorted() const
{
    std::vector<const Entry*> order;
    order.reserve(entries_.size());
    for (const Entry& e : entries_)
        order.push_back(&e);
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
