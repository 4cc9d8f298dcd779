#include "counters/count_table.h"

#include <algorithm>

#include "platform/memory.h"
#include "platform/textio.h"

namespace counters {

namespace {

uint64_t bigEndian64(const unsigned char* p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = v << 8 | p[i];
    return v;
}

}  // namespace

void CountTable::partTooLong()
{
    platform::err().write("Field value longer than 4294967295 bytes\n");
    platform::exitProcess(1);
}

CountTable::CountTable(unsigned maxChunkBits)
    : placeBits_(maxChunkBits - 3), placeMask_((uint64_t{1} << (maxChunkBits - 3)) - 1)
{
}

char* CountTable::findWide(uint64_t hash, std::string_view first, std::string_view second,
                           size_t& slot) const
{
    return find(static_cast<const uint64_t*>(index_.get()), hash, first, second, slot);
}

void CountTable::enqueue(uint64_t hash, std::string_view first, std::string_view second)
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
    __builtin_prefetch(static_cast<const char*>(index_.get()) + (hash & mask) * refSize());
    // The slot of a key queued earlier has come: fetch its entry.
    if (queued_ > entryLead) {
        const Queued& earlier = queue_[(queueHead_ + queued_ - 1 - entryLead) % queueSize];
        uint64_t ref = refAt(earlier.hash & mask);
        if (ref != 0)
            __builtin_prefetch(entry(ref));
    }
    if (queued_ == queueSize)
        applyOldest();
}

// Calls visit(ref, entry) for every entry in the order they were added.
template <class Visit>
void CountTable::forEachEntry(Visit&& visit) const
{
    for (size_t k = 0; k < chunks_.size(); ++k) {
        const char* bytes = chunks_[k].bytes.get();
        for (size_t offset = 0; offset < chunks_[k].used;) {
            const char* e = bytes + offset;
            visit((uint64_t{k} << placeBits_ | offset / alignment) + 1, e);
            offset += entrySize(firstLength(e) + secondLength(e));
        }
    }
}

uint64_t CountTable::append(std::string_view first, std::string_view second) const
{
    size_t n = entrySize(first.size() + second.size());
    if (chunks_.empty() || chunkSize_ - chunks_.back().used < n) {
        // The rest of this chunk stays unused; a new one takes the entry.
        size_t k = chunks_.size();
        size_t bits = std::min<size_t>(firstChunkBits + k, placeBits_ + 3);
        chunkSize_ = std::max(size_t{1} << bits, n);
        chunks_.emplace_back();
        chunks_.back().bytes.reset(static_cast<char*>(platform::allocateLarge(chunkSize_)));
    }
    Chunk& chunk = chunks_.back();
    char* e = chunk.bytes.get() + chunk.used;
    long long count = 1;
    uint64_t lengths = first.size() | (uint64_t{second.size()} << 32);
    memcpy(e, &count, sizeof count);
    memcpy(e + 8, &lengths, sizeof lengths);
    if (!first.empty())
        memcpy(e + headerSize, first.data(), first.size());
    if (!second.empty())
        memcpy(e + headerSize + first.size(), second.data(), second.size());
    uint64_t ref = (uint64_t{chunks_.size() - 1} << placeBits_ | chunk.used / alignment) + 1;
    chunk.used += n;
    return ref;
}

void CountTable::buildIndex(size_t capacity) const
{
    // The old index goes first: the entries say where each key belongs.
    index_.reset();
    index_.reset(platform::allocateLarge(capacity * refSize()));
    memset(index_.get(), 0, capacity * refSize());
    capacity_ = capacity;
    queuedBelow_ = capacity >= queueFrom ? queuedBelowInLargeTable : 0;
    forEachEntry([&](uint64_t ref, const char* e) {
        storeRef(freeSlot(count_table_detail::hashKey(firstOf(e), secondOf(e))), ref);
    });
}

uint64_t CountTable::refAt(size_t slot) const
{
    if (wideRefs_)
        return static_cast<const uint64_t*>(index_.get())[slot];
    return static_cast<const uint32_t*>(index_.get())[slot];
}

void CountTable::storeRef(size_t slot, uint64_t ref) const
{
    // A narrow ref is a chunk number below narrowChunks and a place: 32 bits
    // with the largest chunks, fewer with smaller ones, so that tests meet
    // its limit.
    uint64_t narrowMask = (uint64_t{narrowChunks} << placeBits_) - 1;
    if (wideRefs_)
        static_cast<uint64_t*>(index_.get())[slot] = ref;
    else
        static_cast<uint32_t*>(index_.get())[slot] = static_cast<uint32_t>(ref & narrowMask);
}

size_t CountTable::freeSlot(uint64_t hash) const
{
    size_t mask = capacity_ - 1;
    size_t slot = static_cast<size_t>(hash) & mask;
    while (refAt(slot) != 0)
        slot = (slot + 1) & mask;
    return slot;
}

void CountTable::insert(size_t slot, uint64_t hash, std::string_view first,
                        std::string_view second) const
{
    // Half full at most, so probes stay short; a quarter while the index is
    // small enough to stay in the nearest caches.
    if ((size_ + 1) * (capacity_ < queueFrom ? 4 : 2) > capacity_) {
        buildIndex(capacity_ == 0 ? 16 : capacity_ * 2);
        slot = freeSlot(hash);
    }
    uint64_t ref = append(first, second);
    ++size_;
    if (!wideRefs_ && chunks_.size() > narrowChunks) {
        // The new entry's ref needs 64 bits: so does the index, built again
        // with the new entry in it.
        wideRefs_ = true;
        buildIndex(capacity_);
        return;
    }
    storeRef(slot, ref);
}

// The key's bytes in an encoding whose byte order is the keys' order: the
// first part with each NUL written as NUL 1, then NUL NUL, then the second
// part. A shorter first part thus sorts first, whatever follows it. Cut to
// 16 bytes and padded with NULs the encoding never sorts two keys the wrong
// way round; equal prefixes are decided by the whole keys.
std::vector<CountTable::SortKey> CountTable::sortedKeys() const
{
    std::vector<SortKey> keys;
    keys.reserve(size_);
    forEachEntry([&](uint64_t ref, const char* e) {
        unsigned char prefix[16] = {};
        std::string_view first = firstOf(e);
        size_t n = 0;
        for (size_t i = 0; i < first.size() && n < sizeof prefix; ++i) {
            prefix[n++] = static_cast<unsigned char>(first[i]);
            if (first[i] == '\0' && n < sizeof prefix)
                prefix[n++] = 1;
        }
        n += 2;
        if (n < sizeof prefix) {
            std::string_view second = secondOf(e);
            memcpy(prefix + n, second.data(), std::min(second.size(), sizeof prefix - n));
        }
        keys.push_back({bigEndian64(prefix), bigEndian64(prefix + 8), ref});
    });
    std::sort(keys.begin(), keys.end(), [this](const SortKey& a, const SortKey& b) {
        if (a.high != b.high)
            return a.high < b.high;
        if (a.low != b.low)
            return a.low < b.low;
        // char_traits<char>::compare compares as unsigned bytes.
        const char* ea = entry(a.ref);
        const char* eb = entry(b.ref);
        int c = firstOf(ea).compare(firstOf(eb));
        if (c != 0)
            return c < 0;
        return secondOf(ea) < secondOf(eb);
    });
    return keys;
}

}  // namespace counters
