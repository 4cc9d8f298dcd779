// A count per distinct byte key, where a key may be made of two parts (a
// layer and a value). Lookups take views and allocate nothing; only a new
// key is copied. Hashing keeps the per-record cost flat (one probe into the
// slot array, keys of up to 16 bytes held in the slot itself); the ordered
// walk is built once, when the table is printed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace counters {

class CountTable {
public:
    struct Entry {
        uint64_t hash;
        long long count;  // 0 marks an empty slot
        size_t firstLength;
        size_t secondLength;
        union {
            char bytes[16];  // both parts, when they fit
            size_t offset;   // else where they begin in the key store
        } key;
    };

    // Counts one more of the key (first, second); returns its new count.
    long long add(std::string_view first, std::string_view second = {})
    {
        uint64_t hash = hashKey(first, second);
        ++total_;
        if (!slots_.empty()) {
            Entry& e = slots_[findSlot(hash, first, second)];
            if (e.count != 0)
                return ++e.count;
        }
        insert(hash, first, second);
        return 1;
    }

    // The count of a key, 0 when absent.
    long long count(std::string_view first, std::string_view second = {}) const
    {
        if (slots_.empty())
            return 0;
        return slots_[findSlot(hashKey(first, second), first, second)].count;
    }
    bool contains(std::string_view first, std::string_view second = {}) const
    {
        return count(first, second) != 0;
    }

    size_t size() const { return size_; }
    // The sum of all counts, which is the number of add calls.
    long long total() const { return total_; }

    // The entries in ascending order of the first part, then the second,
    // bytes compared as unsigned values and a prefix before the longer key.
    std::vector<const Entry*> sorted() const;
    std::string_view first(const Entry& e) const
    {
        return std::string_view(keyData(e), e.firstLength);
    }
    std::string_view second(const Entry& e) const
    {
        return std::string_view(keyData(e) + e.firstLength, e.secondLength);
    }

    static uint64_t hashBytes(std::string_view s, uint64_t seed)
    {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
        size_t n = s.size();
        uint64_t h = seed ^ (n * k2);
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
        // One multiplication for a short key.
        return mix(a ^ k1, b ^ h ^ k0);
    }

private:
    static constexpr uint64_t k0 = 0xa0761d6478bd642fULL;
    static constexpr uint64_t k1 = 0xe7037ed1a0b428dbULL;
    static constexpr uint64_t k2 = 0x8ebc6af09c88c6e3ULL;

    static uint64_t mix(uint64_t a, uint64_t b)
    {
        __uint128_t r = static_cast<__uint128_t>(a) * b;
        return static_cast<uint64_t>(r) ^ static_cast<uint64_t>(r >> 64);
    }
    static uint64_t load64(const void* p)
    {
        uint64_t v;
        memcpy(&v, p, 8);
        return v;
    }
    static uint64_t load32(const void* p)
    {
        uint32_t v;
        memcpy(&v, p, 4);
        return v;
    }
    static uint64_t hashKey(std::string_view first, std::string_view second)
    {
        uint64_t h = hashBytes(first, 0);
        return second.empty() ? h : hashBytes(second, h);
    }
    // Short keys are compared with a few word loads instead of a call.
    static bool sameBytes(const char* a, const char* b, size_t n)
    {
        if (n >= 8 && n <= 16)
            return load64(a) == load64(b) && load64(a + n - 8) == load64(b + n - 8);
        if (n >= 4 && n < 8)
            return load32(a) == load32(b) && load32(a + n - 4) == load32(b + n - 4);
        if (n < 4) {
            for (size_t i = 0; i < n; ++i) {
                if (a[i] != b[i])
                    return false;
            }
            return true;
        }
        return memcmp(a, b, n) == 0;
    }

    const char* keyData(const Entry& e) const
    {
        return e.firstLength + e.secondLength <= sizeof e.key.bytes ? e.key.bytes
                                                                     : keys_.data() + e.key.offset;
    }

    // The slot that holds the key, or the empty slot where it would go.
    size_t findSlot(uint64_t hash, std::string_view first, std::string_view second) const
    {
        size_t mask = slots_.size() - 1;
        for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
            const Entry& e = slots_[i];
            if (e.count == 0)
                return i;
            if (e.hash == hash && e.firstLength == first.size()
                && e.secondLength == second.size()) {
                const char* k = keyData(e);
                if (sameBytes(k, first.data(), first.size())
                    && sameBytes(k + first.size(), second.data(), second.size()))
                    return i;
            }
        }
    }
    void insert(uint64_t hash, std::string_view first, std::string_view second);
    void grow();

    std::vector<Entry> slots_;  // a power of two, at most half full
    std::string keys_;          // the parts of keys too long for their slot
    size_t size_ = 0;
    long long total_ = 0;
};

}  // namespace counters
