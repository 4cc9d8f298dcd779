// The count table's edges: keys whose two parts together sit around the
// size a key can be held in place, growth past every doubling, the byte
// order, and a randomized comparison with an ordered map.
#include "counters/count_table.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <sys/mman.h>

namespace {

using Key = std::pair<std::string, std::string>;
using Reference = std::map<Key, long long>;
using Row = std::tuple<std::string, std::string, long long>;

std::vector<Row> rowsOf(counters::CountTable& table)
{
    std::vector<Row> rows;
    table.forEachInOrder([&](std::string_view first, std::string_view second, long long count) {
        rows.emplace_back(std::string(first), std::string(second), count);
    });
    return rows;
}

std::vector<Row> rowsOf(const Reference& reference)
{
    std::vector<Row> rows;
    for (const auto& [key, count] : reference)
        rows.emplace_back(key.first, key.second, count);
    return rows;
}

void addBoth(counters::CountTable& table, Reference& reference, const Key& key)
{
    ++reference[key];
    table.add(key.first, key.second);
}

void expectSameAs(counters::CountTable& table, const Reference& reference)
{
    long long total = 0;
    for (const auto& [key, count] : reference) {
        EXPECT_TRUE(table.contains(key.first, key.second));
        total += count;
    }
    EXPECT_EQ(table.size(), reference.size());
    EXPECT_EQ(table.total(), total);
    EXPECT_EQ(rowsOf(table), rowsOf(reference));
}

// Bytes of every kind: NUL, ASCII, and 0x80 and above.
std::string patternBytes(size_t n, unsigned seed)
{
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s.push_back(static_cast<char>((seed * 37 + i * 101 + (i % 3 == 0 ? 0x80 : 0)) & 0xff));
    return s;
}

TEST(CountTable, KeysOfFifteenToSeventeenBytesInEverySplit)
{
    counters::CountTable table;
    Reference reference;
    for (size_t total : {15, 16, 17}) {
        std::string bytes = patternBytes(total, static_cast<unsigned>(total));
        std::string lastChanged = bytes;
        lastChanged.back() = static_cast<char>(lastChanged.back() ^ 0x01);
        std::string firstChanged = bytes;
        firstChanged.front() = static_cast<char>(firstChanged.front() ^ 0x80);
        for (size_t split = 0; split <= total; ++split) {
            // The same bytes split elsewhere are a different key.
            for (const std::string& s : {bytes, lastChanged, firstChanged}) {
                Key key{s.substr(0, split), s.substr(split)};
                for (size_t n = 0; n <= split % 3; ++n)
                    addBoth(table, reference, key);
            }
        }
        // A key of one part is the pair with an empty second part.
        table.add(bytes);
        ++reference[Key(bytes, "")];
        expectSameAs(table, reference);
    }
    // Near misses of keys held: shorter, longer, one byte off.
    for (size_t total : {15, 16, 17}) {
        std::string bytes = patternBytes(total, static_cast<unsigned>(total));
        for (size_t split = 0; split <= total; ++split) {
            std::string first = bytes.substr(0, split);
            std::string second = bytes.substr(split);
            EXPECT_FALSE(table.contains(first, second + '\0'));
            EXPECT_FALSE(table.contains(first + '\0', second));
            if (!second.empty()) {
                EXPECT_FALSE(table.contains(first, second.substr(0, second.size() - 1)));
            }
            std::string middleChanged = bytes;
            middleChanged[total / 2] = static_cast<char>(middleChanged[total / 2] ^ 0x40);
            EXPECT_FALSE(table.contains(middleChanged.substr(0, split), middleChanged.substr(split)));
        }
    }
}

TEST(CountTable, KeysOneByteApartAreDifferent)
{
    // Eight keys that differ only in byte i in a new table, so that a lookup
    // of a ninth meets some of them on its way.
    for (size_t length = 1; length <= 40; ++length) {
        std::string base = patternBytes(length, static_cast<unsigned>(length));
        for (size_t i = 0; i < length; ++i) {
            for (size_t split : {size_t{0}, length / 2, length}) {
                counters::CountTable table;
                Reference reference;
                auto keyWith = [&](unsigned v) {
                    std::string bytes = base;
                    bytes[i] = static_cast<char>(v);
                    return Key(bytes.substr(0, split), bytes.substr(split));
                };
                for (unsigned v = 1; v <= 8; ++v)
                    addBoth(table, reference, keyWith(v * 0x1f));
                for (unsigned v = 9; v <= 24; ++v) {
                    Key key = keyWith(v * 0x1f);
                    ASSERT_FALSE(table.contains(key.first, key.second))
                        << "length " << length << " byte " << i << " split " << split;
                }
                addBoth(table, reference, keyWith(0));
                expectSameAs(table, reference);
                if (HasFailure())
                    return;
            }
        }
    }
}

TEST(CountTable, KeysOfOtherLengthsAreDifferent)
{
    // As above with keys that differ only in where a part ends: every key
    // a prefix of the next, in its first or its second part.
    std::string bytes = patternBytes(40, 5);
    for (size_t fixed = 0; fixed <= 20; ++fixed) {
        for (bool firstGrows : {false, true}) {
            counters::CountTable table;
            Reference reference;
            auto keyOf = [&](size_t n) {
                return firstGrows ? Key(bytes.substr(0, n), bytes.substr(n, fixed))
                                  : Key(bytes.substr(0, fixed), bytes.substr(fixed, n));
            };
            for (size_t n = 1; n <= 15; n += 2)
                addBoth(table, reference, keyOf(n));
            for (size_t n = 0; n <= 16; n += 2) {
                Key key = keyOf(n);
                ASSERT_FALSE(table.contains(key.first, key.second)) << fixed << " " << n;
                addBoth(table, reference, key);
            }
            expectSameAs(table, reference);
            if (HasFailure())
                return;
        }
    }
}

// n in its three low bytes, so that keys made from it differ.
std::string numberBytes(size_t n)
{
    return {static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)};
}

// Adds the key and, every third time, one added earlier again, so that
// counts differ.
void addWithEarlier(counters::CountTable& table, Reference& reference, std::vector<Key>& added,
                    const Key& key)
{
    addBoth(table, reference, key);
    added.push_back(key);
    if (added.size() % 3 == 0)
        addBoth(table, reference, added[added.size() / 2]);
}

TEST(CountTable, KeepsEveryKeyAcrossGrowth)
{
    // Short keys, keys of exactly 16 bytes and long ones, in one table each.
    for (size_t width : {3, 16, 40}) {
        counters::CountTable table;
        Reference reference;
        std::vector<Key> added;
        size_t nextCheck = 1;
        for (size_t n = 1; n <= 20000; ++n) {
            // n in three bytes, with filler after it or, for long keys, before.
            std::string bytes = numberBytes(n);
            std::string filler(width - 3, static_cast<char>(0xa5));
            bytes = width == 40 ? filler + bytes : bytes + filler;
            // Some a byte longer than a key that waits in the queue.
            if (width == 40 && n % 5 == 0)
                bytes.push_back('\x80');
            size_t split = n % (width + 1);
            addWithEarlier(table, reference, added, {bytes.substr(0, split), bytes.substr(split)});
            // Before, at and after each doubling, and at every size early on.
            if (n <= 300 || n + 1 == nextCheck || n == nextCheck || n == nextCheck + 1) {
                expectSameAs(table, reference);
                if (HasFailure())
                    return;
            }
            if (n == nextCheck + 1)
                nextCheck *= 2;
        }
        expectSameAs(table, reference);
    }
}

TEST(CountTable, SmallChunksCrossEveryBoundary)
{
    // Chunks of at most 16, 64 and 512 bytes: entries alone in a chunk
    // longer than the largest, several to a chunk up to its last place, and
    // more than 32 chunks, so that the index takes 64-bit refs and then
    // grows with them, past the size where adds queue.
    for (unsigned chunkBits : {4u, 6u, 9u}) {
        SCOPED_TRACE(testing::Message() << "chunks of 2^" << chunkBits);
        counters::CountTable table(chunkBits);
        Reference reference;
        std::vector<Key> added;
        size_t nextCheck = 512;
        for (size_t n = 1; n <= 12000; ++n) {
            // 3 to 83 bytes: entries of 24 to 104.
            std::string bytes = numberBytes(n) + patternBytes((n * 7) % 81, static_cast<unsigned>(n));
            size_t split = n % (bytes.size() + 1);
            addWithEarlier(table, reference, added, {bytes.substr(0, split), bytes.substr(split)});
            if (n <= 400 || n == nextCheck) {
                expectSameAs(table, reference);
                if (HasFailure())
                    return;
                if (n == nextCheck)
                    nextCheck *= 2;
            }
        }
        expectSameAs(table, reference);
    }
}

TEST(CountTable, LongerKeysThanTheQueueHolds)
{
    // Around the length from which a key skips the queue of a large table.
    counters::CountTable table;
    Reference reference;
    for (size_t n = 0; n < 50000; ++n) {
        std::string bytes = std::to_string(n);
        bytes.resize(38 + n % 5, static_cast<char>('a' + n % 26));
        addBoth(table, reference, {bytes.substr(0, n % 7), bytes.substr(n % 7)});
        if (n % 4 == 0)
            addBoth(table, reference, {bytes.substr(0, n % 7), bytes.substr(n % 7)});
    }
    expectSameAs(table, reference);
}

TEST(CountTable, OrdersUnsignedBytesShorterFirstLayerBeforeValue)
{
    // k sorts between a and 0x7f; 20 bytes are more than a sort key holds.
    std::string common(20, 'k');
    const std::vector<Key> ordered = {
        {"", ""},
        {"", std::string(1, '\0')},
        {"", "\xff"},
        {std::string(1, '\0'), ""},
        {std::string(1, '\0'), "A"},
        {std::string(2, '\0'), ""},
        {"\x01", ""},
        {"A", ""},
        {"A", "Z"},
        {"A", std::string("Z\0", 2)},
        {"A", "Z\x80"},
        {std::string("A\0", 2), ""},
        {"AB", ""},  // the layer decides before the value: AZ > ABA as text
        {"AB", "A"},
        {"AB ", ""},
        {"A\x7f", ""},
        {"A\x80", ""},
        {"A\xff", ""},
        {"B", ""},
        {"a", ""},
        {common, ""},
        {common, common},
        {common, common + '\0'},
        {common, common + "\x80"},
        {common + '\0', ""},
        {common + 'a', "\x01"},
        {common + "\x80", ""},
        {common + "\x80" + common, "A"},
        {common + "\x80" + common, "\x80"},
        {common + "\x80" + common + '\0', ""},
        {common + "\x81", ""},
        {"\x7f", "\xff"},
        {"\x80", ""},
        {"\x80", std::string(1, '\0')},
        {"\xff", ""},
        {"\xff", "\xff"},
        {std::string("\xff\0", 2), ""},
        {"\xff\xff", ""},
    };
    counters::CountTable table;
    std::vector<Key> shuffled = ordered;
    std::mt19937 random(7);
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    for (const Key& key : shuffled)
        table.add(key.first, key.second);
    std::vector<Row> expected;
    for (const Key& key : ordered)
        expected.emplace_back(key.first, key.second, 1);
    EXPECT_EQ(rowsOf(table), expected);
}

TEST(CountTable, EmptyTable)
{
    counters::CountTable table;
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(table.total(), 0);
    EXPECT_FALSE(table.contains(""));
    EXPECT_FALSE(table.contains("A", "B"));
    EXPECT_TRUE(rowsOf(table).empty());
}

TEST(CountTableDeathTest, APartLongerThanItsLengthFieldEndsTheRun)
{
    // Pages never written read as zeros and cost no memory.
    size_t n = counters::CountTable::maxPartLength + 1;
    void* p = mmap(nullptr, n, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(p, MAP_FAILED);
    std::string_view part(static_cast<const char*>(p), n);
    for (bool inFirst : {true, false}) {
        EXPECT_EXIT(
            {
                counters::CountTable table;
                if (inFirst)
                    table.add(part, "v");
                else
                    table.add("l", part);
            },
            testing::ExitedWithCode(1), "^Field value longer than 4294967295 bytes\r\n$");
    }
    munmap(p, n);
}

std::string randomBytes(std::mt19937_64& random, size_t maxLength)
{
    std::string s(std::uniform_int_distribution<size_t>(0, maxLength)(random), '\0');
    for (char& c : s)
        c = static_cast<char>(random() & 0xff);
    return s;
}

// A key near one already made: cut short, made longer, one byte changed or
// the split moved, so that keys share long prefixes.
Key nearKey(std::mt19937_64& random, const Key& base, bool pairs)
{
    std::string bytes = base.first + base.second;
    size_t split = base.first.size();
    switch (random() % 4) {
    case 0:
        bytes.resize(random() % (bytes.size() + 1));
        break;
    case 1:
        bytes.push_back(static_cast<char>(random() & 0xff));
        break;
    case 2:
        if (!bytes.empty())
            bytes[random() % bytes.size()] = static_cast<char>(random() & 0xff);
        break;
    default:
        split = random() % (bytes.size() + 1);
        break;
    }
    if (bytes.size() > 40)
        bytes.resize(40);
    if (!pairs)
        return {bytes, ""};
    split = std::min(split, bytes.size());
    return {bytes.substr(0, split), bytes.substr(split)};
}

TEST(CountTable, AgreesWithAnOrderedMapOnRandomKeys)
{
    for (uint64_t seed : {1u, 2u, 3u}) {
        for (bool pairs : {false, true}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << (pairs ? " pairs" : " keys"));
            std::mt19937_64 random(seed);
            std::vector<Key> pool;
            // Enough keys for a table large enough to hold adds back.
            for (int i = 0; i < 20000; ++i) {
                if (!pool.empty() && random() % 2 == 0) {
                    pool.push_back(nearKey(random, pool[random() % pool.size()], pairs));
                } else {
                    // Whole keys of 0 to 40 bytes; pairs split their bytes anywhere.
                    std::string bytes = randomBytes(random, 40);
                    size_t split = pairs ? random() % (bytes.size() + 1) : bytes.size();
                    pool.push_back({bytes.substr(0, split), bytes.substr(split)});
                }
            }
            counters::CountTable table;
            Reference reference;
            size_t nextCheck = 16;
            for (int n = 1; n <= 60000; ++n) {
                // Early keys come back more often, so counts spread.
                size_t limit = 1 + random() % pool.size();
                const Key& key = pool[random() % limit];
                if (pairs) {
                    addBoth(table, reference, key);
                } else {
                    table.add(key.first);
                    ++reference[key];
                }
                // Checked only now and then: every reader empties the queue.
                if (reference.size() >= nextCheck) {
                    expectSameAs(table, reference);
                    nextCheck *= 2;
                }
            }
            expectSameAs(table, reference);
            for (int i = 0; i < 2000; ++i) {
                std::string bytes = randomBytes(random, 40);
                size_t split = pairs ? random() % (bytes.size() + 1) : bytes.size();
                Key probe{bytes.substr(0, split), bytes.substr(split)};
                EXPECT_EQ(table.contains(probe.first, probe.second), reference.count(probe) != 0);
            }
            if (HasFailure())
                return;
        }
    }
}

}  // namespace
