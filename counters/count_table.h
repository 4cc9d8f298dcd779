// A count per distinct byte key, where a key may be made of two parts (a
// layer and a value). Lookups take views and allocate nothing; only a new
// key is stored.
//
// Each key is one record, its count, the lengths of its parts and their
// bytes, packed in an arena of chunks that never move, so a key costs
// little more than its bytes and its count. A power-of-two index of 32-bit
// slots, at most half full, names the records; it is rebuilt from the
// arena when it grows, after the old one is freed. Large blocks are asked
// for in huge pages, as lookups land anywhere in them. The ordered walk sorts
// compact keys (an order-keeping 16-byte prefix and the slot) and compares
// whole keys only where the prefixes are equal.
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
    // Counts one more of the key (first, second). In a large table the
    // count waits in a short queue while its slot and then its record are
    // fetched, so that the misses of several keys overlap; the readers
    // below apply the queue first.
    void add(std::string_view first, std::string_view second = {})
    {
        ++total_;
        uint64_t hash = hashKey(first, second);
        // Counts commute: a key applied at once may pass the queued ones.
        if (first.size() + second.size() >= queuedBelow_) {
            apply(hash, first, second);
            return;
        }
        enqueue(hash, first, second);
    }

    bool contains(std::string_view first, std::string_view second = {})
    {
        applyQueued();
        if (capacity_ == 0)
            return false;
        size_t mask = capacity_ - 1;
        for (size_t i = static_cast<size_t>(hashKey(first, second)) & mask; slots_[i] != 0;
             i = (i + 1) & mask) {
            if (holds(record(slots_[i]), first, second))
                return true;
        }
        return false;
    }

    size_t size()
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
    void forEachInOrder(Visit&& visit)
    {
        applyQueued();
        std::vector<SortKey> order = sortedKeys();
        for (size_t i = 0; i < order.size(); ++i) {
            // The records are met in no order of the arena's.
            if (i + prefetchDistance < order.size())
                __builtin_prefetch(record(order[i + prefetchDistance].slot));
            const char* r = record(order[i].slot);
            visit(firstOf(r), secondOf(r), countOf(r));
        }
    }

private:
    // A record: the count, the two part lengths, then the bytes of both
    // parts, padded to 8 bytes. A slot holds 1 plus the record's chunk in its
    // top 5 bits and its place in the chunk, in 8-byte units, below; 0 is an
    // empty slot.
    static constexpr size_t headerSize = 16;
    static constexpr size_t alignment = 8;
    static constexpr unsigned placeBits = 27;
    static constexpr unsigned maxChunks = 32;
    // Chunk k holds 2^(firstChunkBits + k) bytes, at most 2^30 (all that
    // placeBits can reach), or one longer record alone.
    static constexpr unsigned firstChunkBits = 8;
    static constexpr unsigned lastChunkBits = 30;
    static constexpr size_t prefetchDistance = 8;
    // Adds wait in the queue once the index outgrows the nearer caches.
    static constexpr size_t queueFrom = size_t{1} << 15;
    static constexpr unsigned queueSize = 16;
    static constexpr unsigned recordLead = 8;
    static constexpr size_t queuedKeyBytes = 40;

    struct SortKey {
        uint64_t high;  // the prefix's first 8 bytes, big-endian
        uint64_t low;   // its next 8
        uint32_t slot;
    };
    struct Queued {
        uint64_t hash;
        uint32_t firstLength;
        uint32_t secondLength;
        char bytes[queuedKeyBytes];
    };
    struct FreeBlock {
        void operator()(void* p) const { std::free(p); }
    };
    // A block of memory for the index or a chunk.
    static void* allocateBlock(size_t bytes);
    struct Chunk {
        std::unique_ptr<char[], FreeBlock> bytes;
        size_t used = 0;
    };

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

    static long long countOf(const char* r)
    {
        long long count;
        memcpy(&count, r, sizeof count);
        return count;
    }
    static size_t firstLength(const char* r) { return static_cast<uint32_t>(load64(r + 8)); }
    static size_t secondLength(const char* r) { return static_cast<size_t>(load64(r + 8) >> 32); }
    static std::string_view firstOf(const char* r)
    {
        return std::string_view(r + headerSize, firstLength(r));
    }
    static std::string_view secondOf(const char* r)
    {
        return std::string_view(r + headerSize + firstLength(r), secondLength(r));
    }
    static bool holds(const char* r, std::string_view first, std::string_view second)
    {
        if (firstLength(r) != first.size() || secondLength(r) != second.size())
            return false;
        return sameBytes(r + headerSize, first.data(), first.size())
               && sameBytes(r + headerSize + first.size(), second.data(), second.size());
    }

    char* record(uint32_t slot) const
    {
        uint32_t s = slot - 1;
        return chunkBase_[s >> placeBits] + size_t{s & ((1u << placeBits) - 1)} * alignment;
    }

    static size_t recordSize(size_t keyBytes)
    {
        return (headerSize + keyBytes + alignment - 1) & ~(alignment - 1);
    }
    template <class Visit>
    void forEachRecord(Visit&& visit) const;
    static SortKey sortKey(const char* r, uint32_t slot);

    void apply(uint64_t hash, std::string_view first, std::string_view second)
    {
        size_t i = 0;
        if (capacity_ != 0) {
            size_t mask = capacity_ - 1;
            for (i = static_cast<size_t>(hash) & mask; slots_[i] != 0; i = (i + 1) & mask) {
                char* r = record(slots_[i]);
                if (holds(r, first, second)) {
                    long long count = countOf(r) + 1;
                    memcpy(r, &count, sizeof count);
                    return;
                }
            }
        }
        insert(i, hash, first, second);
    }
    // Out of line, so that the loop of a small table stays short.
    __attribute__((noinline)) void enqueue(uint64_t hash, std::string_view first,
                                           std::string_view second)
    {
        Queued& q = queue_[(queueHead_ + queued_) % queueSize];
        q.hash = hash;
        q.firstLength = static_cast<uint32_t>(first.size());
        q.secondLength = static_cast<uint32_t>(second.size());
        if (!first.empty())
            memcpy(q.bytes, first.data(), first.size());
        if (!second.empty())
            memcpy(q.bytes + first.size(), second.data(), second.size());
        ++queued_;
        size_t mask = capacity_ - 1;
        __builtin_prefetch(&slots_[hash & mask]);
        // The slot of a key queued earlier has come: fetch its record.
        if (queued_ > recordLead) {
            const Queued& earlier = queue_[(queueHead_ + queued_ - 1 - recordLead) % queueSize];
            uint32_t slot = slots_[earlier.hash & mask];
            if (slot != 0)
                __builtin_prefetch(record(slot));
        }
        if (queued_ == queueSize)
            applyOldest();
    }
    void applyOldest()
    {
        const Queued& q = queue_[queueHead_];
        queueHead_ = (queueHead_ + 1) % queueSize;
        --queued_;
        apply(q.hash, std::string_view(q.bytes, q.firstLength),
              std::string_view(q.bytes + q.firstLength, q.secondLength));
    }
    void applyQueued()
    {
        while (queued_ != 0)
            applyOldest();
    }
    void insert(size_t slot, uint64_t hash, std::string_view first, std::string_view second);
    uint32_t append(std::string_view first, std::string_view second);
    void grow();
    std::vector<SortKey> sortedKeys() const;

    std::unique_ptr<uint32_t[], FreeBlock> slots_;
    size_t capacity_ = 0;          // a power of two
    size_t queuedBelow_ = 0;       // keys shorter than this wait in the queue
    std::vector<Chunk> chunks_;
    char* chunkBase_[maxChunks] = {};  // the chunks' bytes, at hand for record()
    size_t chunkSize_ = 0;             // of the last chunk
    size_t size_ = 0;
    long long total_ = 0;
    Queued queue_[queueSize] = {};
    unsigned queueHead_ = 0;
    unsigned queued_ = 0;
};

}  // namespace counters
