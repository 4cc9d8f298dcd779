#include "counters/count_table.h"

#include <algorithm>

#include <sys/mman.h>

#include "platform/textio.h"

namespace counters {

namespace {

constexpr size_t hugePage = size_t{1} << 21;

uint64_t bigEndian64(const unsigned char* p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = v << 8 | p[i];
    return v;
}

}  // namespace

void* CountTable::allocateBlock(size_t bytes)
{
    void* p = nullptr;
    if (bytes < hugePage) {
        p = std::malloc(bytes);
    } else {
        bytes = (bytes + hugePage - 1) & ~(hugePage - 1);
        p = std::aligned_alloc(hugePage, bytes);
#ifdef MADV_HUGEPAGE
        if (p)
            madvise(p, bytes, MADV_HUGEPAGE);
#endif
    }
    if (!p)
        platform::outOfMemory();
    return p;
}

// Calls visit(slot, record) for every record in the order they were added.
template <class Visit>
void CountTable::forEachRecord(Visit&& visit) const
{
    for (unsigned k = 0; k < chunks_.size(); ++k) {
        const char* bytes = chunks_[k].bytes.get();
        for (size_t offset = 0; offset < chunks_[k].used;) {
            const char* r = bytes + offset;
            visit(static_cast<uint32_t>((k << placeBits | offset / alignment) + 1), r);
            offset += recordSize(firstLength(r) + secondLength(r));
        }
    }
}

uint32_t CountTable::append(std::string_view first, std::string_view second)
{
    if (first.size() > UINT32_MAX || second.size() > UINT32_MAX)
        platform::outOfMemory();
    size_t n = recordSize(first.size() + second.size());
    if (chunks_.empty() || chunkSize_ - chunks_.back().used < n) {
        // The rest of this chunk stays unused; a new one takes the record.
        unsigned k = static_cast<unsigned>(chunks_.size());
        if (k == maxChunks)
            platform::outOfMemory();
        chunkSize_ = std::max(size_t{1} << std::min(firstChunkBits + k, lastChunkBits), n);
        chunks_.emplace_back();
        chunks_[k].bytes.reset(static_cast<char*>(allocateBlock(chunkSize_)));
        chunkBase_[k] = chunks_[k].bytes.get();
    }
    Chunk& chunk = chunks_.back();
    char* r = chunk.bytes.get() + chunk.used;
    long long count = 1;
    uint64_t lengths = first.size() | (uint64_t{second.size()} << 32);
    memcpy(r, &count, sizeof count);
    memcpy(r + 8, &lengths, sizeof lengths);
    if (!first.empty())
        memcpy(r + headerSize, first.data(), first.size());
    if (!second.empty())
        memcpy(r + headerSize + first.size(), second.data(), second.size());
    size_t k = chunks_.size() - 1;
    uint32_t slot = static_cast<uint32_t>(k << placeBits | chunk.used / alignment) + 1;
    chunk.used += n;
    return slot;
}

void CountTable::grow()
{
    size_t capacity = capacity_ == 0 ? 16 : capacity_ * 2;
    // The old index goes first: the records say where each key belongs.
    slots_.reset();
    slots_.reset(static_cast<uint32_t*>(allocateBlock(capacity * sizeof(uint32_t))));
    memset(slots_.get(), 0, capacity * sizeof(uint32_t));
    capacity_ = capacity;
    queuedBelow_ = capacity >= queueFrom ? queuedKeyBytes + 1 : 0;
    size_t mask = capacity - 1;
    forEachRecord([&](uint32_t slot, const char* r) {
        size_t i = static_cast<size_t>(hashKey(firstOf(r), secondOf(r))) & mask;
        while (slots_[i] != 0)
            i = (i + 1) & mask;
        slots_[i] = slot;
    });
}

void CountTable::insert(size_t slot, uint64_t hash, std::string_view first,
                        std::string_view second)
{
    // Half full at most, so probes stay short; a quarter while the index is
    // small enough to stay in the nearest caches.
    if ((size_ + 1) * (capacity_ < queueFrom ? 4 : 2) > capacity_) {
        grow();
        size_t mask = capacity_ - 1;
        for (slot = static_cast<size_t>(hash) & mask; slots_[slot] != 0; slot = (slot + 1) & mask) {
        }
    }
    slots_[slot] = append(first, second);
    ++size_;
}

// The key's bytes in an encoding whose byte order is the keys' order: the
// first part with each NUL written as NUL 1, then NUL NUL, then the second
// part. A shorter first part thus sorts first, whatever follows it. Cut to
// 16 bytes and padded with NULs the encoding never sorts two keys the wrong
// way round; equal prefixes are decided by the whole keys.
CountTable::SortKey CountTable::sortKey(const char* r, uint32_t slot)
{
    unsigned char prefix[16] = {};
    std::string_view first = firstOf(r);
    size_t n = 0;
    for (size_t i = 0; i < first.size() && n < sizeof prefix; ++i) {
        prefix[n++] = static_cast<unsigned char>(first[i]);
        if (first[i] == '\0' && n < sizeof prefix)
            prefix[n++] = 1;
    }
    n += 2;
    if (n < sizeof prefix) {
        std::string_view second = secondOf(r);
        memcpy(prefix + n, second.data(), std::min(second.size(), sizeof prefix - n));
    }
    return {bigEndian64(prefix), bigEndian64(prefix + 8), slot};
}

std::vector<CountTable::SortKey> CountTable::sortedKeys() const
{
    std::vector<SortKey> keys;
    keys.reserve(size_);
    forEachRecord([&](uint32_t slot, const char* r) { keys.push_back(sortKey(r, slot)); });
    std::sort(keys.begin(), keys.end(), [this](const SortKey& a, const SortKey& b) {
        if (a.high != b.high)
            return a.high < b.high;
        if (a.low != b.low)
            return a.low < b.low;
        // char_traits<char>::compare compares as unsigned bytes.
        const char* ra = record(a.slot);
        const char* rb = record(b.slot);
        int c = firstOf(ra).compare(firstOf(rb));
        if (c != 0)
            return c < 0;
        return secondOf(ra) < secondOf(rb);
    });
    return keys;
}

}  // namespace counters
