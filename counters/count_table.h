// A count per distinct byte key, where a key may be made of two parts (a
// layer and a value). Lookups take views and allocate nothing; only a new
// key is stored. The table holds as many keys as memory does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace counters {

class CountTable {
public:
    CountTable() : CountTable(largestChunkBits) {}
    // Keys are stored in chunks of at most 2^maxChunkBits bytes (4 to 30);
    // tests choose small chunks to cross every boundary with little data.
    explicit CountTable(unsigned maxChunkBits);

    // Counts one more of the key (first, second).
    void add(std::string_view first, std::string_view second = {});

    bool contains(std::string_view first, std::string_view second = {}) const;
    // The number of distinct keys.
    size_t size() const
    {
        applyQueued();
        return size_;
    }
    // The sum of all counts, which is the number of add calls.
    long long total() const { return total_; }

    // Calls visit(first, second, count) for every key in ascending order of
    // the first part, then the second, bytes compared as unsigned values
    // and a prefix before the longer key.
    template <class Visit>
    void forEachInOrder(Visit&& visit) const;

    // The longest part of a key. A longer one ends the run with
    // "Field value longer than 4294967295 bytes", status 1.
    static constexpr size_t maxPartLength = UINT32_MAX;
    // add() tests both parts with one OR.
    static_assert(((maxPartLength + 1) & maxPartLength) == 0);

private:
    // How the keys are kept.
    //
    // Each distinct key is an entry: its count, the lengths of its two parts,
    // then their bytes, padded to 8 bytes, in an arena of chunks that never
    // move. Chunk k holds 2^(firstChunkBits + k) bytes up to the largest
    // size, or one longer entry alone.
    //
    // An entry is named by a ref: 1 plus the entry's chunk number above
    // placeBits_ bits and its place in the chunk, in 8-byte units, below.
    // Ref 0 names no entry.
    //
    // The index is a power-of-two array of refs, probed linearly from a key's
    // hash; an index position is a slot. It is at most half full, and is
    // built again from the arena when it grows, after the old one is freed.
    // It holds 32-bit refs while the arena has at most narrowChunks chunks
    // (about 11 GiB of entries), 64-bit ones beyond.
    //
    // In a large table an add waits in a short queue while its slot and then
    // its entry are fetched, so that the misses of several keys overlap.
    // Applying the queue changes how keys are kept, not what the table
    // holds, so the readers are const and the keeping is mutable.
    static constexpr unsigned largestChunkBits = 30;
    static constexpr unsigned firstChunkBits = 8;
    static constexpr unsigned narrowChunks = 32;
    static constexpr size_t headerSize = 16;
    static constexpr size_t alignment = 8;
    static constexpr size_t prefetchDistance = 8;
    // Adds wait in the queue once the index outgrows the nearer caches...
    static constexpr size_t queueFrom = size_t{1} << 15;
    static constexpr unsigned queueSize = 16;
    static constexpr unsigned entryLead = 8;
    // ...when the key is shorter than this.
    static constexpr size_t queuedBelowInLargeTable = 41;

    struct Queued {
        uint64_t hash;
        uint32_t firstLength;
        uint32_t secondLength;
        char bytes[40];
    };
    struct FreeBlock {
        void operator()(void* p) const { std::free(p); }
    };
    struct Chunk {
        std::unique_ptr<char[], FreeBlock> bytes;
        size_t used = 0;
    };
    struct SortKey {
        uint64_t high;  // the prefix's first 8 bytes, big-endian
        uint64_t low;   // its next 8
        uint64_t ref;
    };

    // The default layout: a 32-bit ref is 5 bits of chunk and 27 of place.
    static constexpr unsigned defaultPlaceBits = largestChunkBits - 3;
    static_assert(alignment == 8 && (size_t{1} << largestChunkBits) / alignment ==
                                        size_t{1} << defaultPlaceBits);
    static_assert(uint64_t{narrowChunks} << defaultPlaceBits == uint64_t{1} << 32);
    // An entry begins at least a header before the end of its chunk, so its
    // place is at most 2^placeBits - 2, and the greatest 32-bit ref is
    // neither 0 nor beyond 32 bits.
    static_assert(headerSize >= 2 * alignment);
    static_assert((uint64_t{narrowChunks - 1} << defaultPlaceBits |
                   ((uint64_t{1} << defaultPlaceBits) - 2)) + 1 <= UINT32_MAX);
    // A key that queues fits the queue's buffer.
    static_assert(sizeof(Queued{}.bytes) >= queuedBelowInLargeTable - 1);

    // An entry: the count, the first part's length, the second's (32 bits
    // each), then the bytes.
    static long long countOf(const char* e);
    static size_t firstLength(const char* e);
    static size_t secondLength(const char* e);
    static std::string_view firstOf(const char* e);
    static std::string_view secondOf(const char* e);
    static bool holds(const char* e, std::string_view first, std::string_view second);
    static size_t entrySize(size_t keyBytes)
    {
        return (headerSize + keyBytes + alignment - 1) & ~(alignment - 1);
    }
    char* entry(uint64_t ref) const
    {
        uint64_t r = ref - 1;
        return chunks_[r >> placeBits_].bytes.get() + (r & placeMask_) * alignment;
    }
    template <class Ref>
    char* find(const Ref* index, uint64_t hash, std::string_view first, std::string_view second,
               size_t& slot) const;
    char* findWide(uint64_t hash, std::string_view first, std::string_view second,
                   size_t& slot) const;
    [[noreturn]] static void partTooLong();
    void apply(uint64_t hash, std::string_view first, std::string_view second) const;
    void enqueue(uint64_t hash, std::string_view first, std::string_view second);
    void applyOldest() const
    {
        const Queued& q = queue_[queueHead_];
        queueHead_ = (queueHead_ + 1) % queueSize;
        --queued_;
        apply(q.hash, std::string_view(q.bytes, q.firstLength),
              std::string_view(q.bytes + q.firstLength, q.secondLength));
    }
    void applyQueued() const
    {
        while (queued_ != 0)
            applyOldest();
    }
    void insert(size_t slot, uint64_t hash, std::string_view first, std::string_view second) const;
    uint64_t append(std::string_view first, std::string_view second) const;
    void buildIndex(size_t capacity) const;
    size_t freeSlot(uint64_t hash) const;
    size_t refSize() const { return wideRefs_ ? sizeof(uint64_t) : sizeof(uint32_t); }
    uint64_t refAt(size_t slot) const;
    void storeRef(size_t slot, uint64_t ref) const;
    template <class Visit>
    void forEachEntry(Visit&& visit) const;
    std::vector<SortKey> sortedKeys() const;

    const unsigned placeBits_;  // the largest chunk's size is 2^(placeBits_ + 3)
    const uint64_t placeMask_;
    long long total_ = 0;
    // The keeping: the index, the arena and the queue.
    mutable std::unique_ptr<void, FreeBlock> index_;
    mutable size_t capacity_ = 0;     // a power of two
    mutable bool wideRefs_ = false;   // 64-bit refs in the index
    mutable size_t queuedBelow_ = 0;  // keys shorter than this wait in the queue
    mutable size_t size_ = 0;
    mutable std::vector<Chunk> chunks_;
    mutable size_t chunkSize_ = 0;  // of the last chunk
    mutable Queued queue_[queueSize] = {};
    mutable unsigned queueHead_ = 0;
    mutable unsigned queued_ = 0;
};

// ---------------------------------------------------------------- internals

namespace count_table_detail {

constexpr uint64_t k0 = 0xa0761d6478bd642fULL;
constexpr uint64_t k1 = 0xe7037ed1a0b428dbULL;
constexpr uint64_t k2 = 0x8ebc6af09c88c6e3ULL;

inline uint64_t mix(uint64_t a, uint64_t b)
{
    __uint128_t r = static_cast<__uint128_t>(a) * b;
    return static_cast<uint64_t>(r) ^ static_cast<uint64_t>(r >> 64);
}

inline uint64_t load64(const void* p)
{
    uint64_t v;
    memcpy(&v, p, 8);
    return v;
}

inline uint64_t load32(const void* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

inline uint64_t hashBytes(std::string_view s, uint64_t seed)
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

inline uint64_t hashKey(std::string_view first, std::string_view second)
{
    uint64_t h = hashBytes(first, 0);
    return second.empty() ? h : hashBytes(second, h);
}

// Short keys are compared with a few word loads instead of a call.
inline bool sameBytes(const char* a, const char* b, size_t n)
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

}  // namespace count_table_detail

inline long long CountTable::countOf(const char* e)
{
    long long count;
    memcpy(&count, e, sizeof count);
    return count;
}

inline size_t CountTable::firstLength(const char* e)
{
    return static_cast<uint32_t>(count_table_detail::load64(e + 8));
}

inline size_t CountTable::secondLength(const char* e)
{
    return static_cast<size_t>(count_table_detail::load64(e + 8) >> 32);
}

inline std::string_view CountTable::firstOf(const char* e)
{
    return std::string_view(e + headerSize, firstLength(e));
}

inline std::string_view CountTable::secondOf(const char* e)
{
    return std::string_view(e + headerSize + firstLength(e), secondLength(e));
}

inline bool CountTable::holds(const char* e, std::string_view first, std::string_view second)
{
    using count_table_detail::sameBytes;
    if (firstLength(e) != first.size() || secondLength(e) != second.size())
        return false;
    return sameBytes(e + headerSize, first.data(), first.size()) &&
           sameBytes(e + headerSize + first.size(), second.data(), second.size());
}

inline void CountTable::add(std::string_view first, std::string_view second)
{
    if ((first.size() | second.size()) > maxPartLength)
        partTooLong();
    ++total_;
    uint64_t hash = count_table_detail::hashKey(first, second);
    // Counts commute: a key applied at once may pass the queued ones.
    if (first.size() + second.size() >= queuedBelow_) {
        apply(hash, first, second);
        return;
    }
    enqueue(hash, first, second);
}

inline bool CountTable::contains(std::string_view first, std::string_view second) const
{
    applyQueued();
    if (capacity_ == 0)
        return false;
    uint64_t hash = count_table_detail::hashKey(first, second);
    size_t slot;
    if (wideRefs_)
        return findWide(hash, first, second, slot) != nullptr;
    return find(static_cast<const uint32_t*>(index_.get()), hash, first, second, slot) != nullptr;
}

// The entry holding the key, or null with slot at the free slot it would
// take. The index is not empty.
template <class Ref>
inline char* CountTable::find(const Ref* index, uint64_t hash, std::string_view first,
                              std::string_view second, size_t& slot) const
{
    size_t mask = capacity_ - 1;
    for (slot = static_cast<size_t>(hash) & mask; index[slot] != 0; slot = (slot + 1) & mask) {
        char* e = entry(index[slot]);
        if (holds(e, first, second))
            return e;
    }
    return nullptr;
}

inline void CountTable::apply(uint64_t hash, std::string_view first, std::string_view second) const
{
    size_t slot = 0;
    if (capacity_ != 0) {
        char* e = wideRefs_ ? findWide(hash, first, second, slot)
                            : find(static_cast<const uint32_t*>(index_.get()), hash, first,
                                   second, slot);
        if (e) {
            long long count = countOf(e) + 1;
            memcpy(e, &count, sizeof count);
            return;
        }
    }
    insert(slot, hash, first, second);
}

template <class Visit>
void CountTable::forEachInOrder(Visit&& visit) const
{
    applyQueued();
    std::vector<SortKey> order = sortedKeys();
    for (size_t i = 0; i < order.size(); ++i) {
        // The entries are met in no order of the arena's.
        if (i + prefetchDistance < order.size())
            __builtin_prefetch(entry(order[i + prefetchDistance].ref));
        const char* e = entry(order[i].ref);
        visit(firstOf(e), secondOf(e), countOf(e));
    }
}

}  // namespace counters
