// A count per distinct byte key, where a key may be made of two parts (a
// layer and a value). Lookups take views and allocate nothing; only a new
// key is copied. Hashing keeps the per-record cost flat; the ordered walk
// is built once, when the table is printed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace counters {

class CountTable {
public:
    struct Entry {
        uint64_t hash;
        size_t offset;        // first part, then second part, in the key store
        size_t firstLength;
        size_t secondLength;
        long long count;
    };

    // Counts one more of the key (first, second); returns its new count.
    long long add(std::string_view first, std::string_view second = {});
    bool contains(std::string_view first, std::string_view second = {}) const;
    // The count of a key, 0 when absent.
    long long count(std::string_view first, std::string_view second = {}) const;

    size_t size() const { return entries_.size(); }
    // The sum of all counts, which is the number of add calls.
    long long total() const { return total_; }

    // The entries in ascending order of the first part, then the second,
    // bytes compared as unsigned values and a prefix before the longer key.
    std::vector<const Entry*> sorted() const;
    std::string_view first(const Entry& e) const
    {
        return std::string_view(keys_.data() + e.offset, e.firstLength);
    }
    std::string_view second(const Entry& e) const
    {
        return std::string_view(keys_.data() + e.offset + e.firstLength, e.secondLength);
    }

private:
    // The slot that holds the key, or the empty slot where it would go.
    size_t findSlot(uint64_t hash, std::string_view first, std::string_view second) const;
    void grow();

    std::vector<Entry> entries_;
    std::vector<size_t> slots_;  // entry index + 1; 0 is an empty slot
    std::string keys_;
    long long total_ = 0;
};

}  // namespace counters
