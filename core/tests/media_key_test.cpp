// Edited media keys: key numbers, registering and finding edit lists, and
// cutting keys into path, edits and stretch.
#include "orvella/core/media_key.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <thread>

namespace orvella {
namespace {

// Checks how edit lists become numbers in media keys, how those keys are cut apart again, and how
// a key leads back to the list registered under it. The tests build their lists here, one gain
// entry each, so the db value alone decides whether two lists are equal. Equal lists share a key
// number even when they sit in different boxes, which is why the registry tests compare boxes and
// not only contents.
Shared<AudioEdits> gain_edits(float db) {
    AudioEdits edits;
    edits.entries.push_back({ true, AudioEdits::Gain{ { { 0, 100 } }, db } });
    return Shared<AudioEdits>(edits);
}

TEST(MediaKey, NumbersAndTheirText) {
    // A literal number, so a change in how key numbers are worked out shows up here; the
    // comparisons further down only hold numbers against each other.
    EXPECT_EQ(edits_key_number(AudioEdits{}), 0x55a05985b5fe729cull);
    // The text is padded to 16 lowercase hex digits.
    EXPECT_EQ(edits_key_text(0xab), "00000000000000ab");
    EXPECT_EQ(edits_key_text(0x55a05985b5fe729cull), "55a05985b5fe729c");
    EXPECT_EQ(edits_key_number(*gain_edits(-3.0f)), edits_key_number(*gain_edits(-3.0f)));
    EXPECT_NE(edits_key_number(*gain_edits(-3.0f)), edits_key_number(*gain_edits(-4.0f)));
    AudioEdits off = *gain_edits(-3.0f);
    off.entries[0].on = false; // "on" is part of the text when off
    EXPECT_NE(edits_key_number(off), edits_key_number(*gain_edits(-3.0f)));
}

TEST(MediaKey, SplittingKeys) {
    struct Case {
        std::string key;
        std::string path;
        std::optional<std::pair<double, float>> stretch;
    };
    const std::string edits = "#orvella-edits=0123456789abcdef";
    const Case cases[] = {
        { "/a/take.wav", "/a/take.wav", std::nullopt },
        { "/a/take.wav#orvella-stretch=1.500000,0.000", "/a/take.wav", std::pair(1.5, 0.0f) },
        { "/a/take.wav" + edits + "#orvella-stretch=0.750000,-2.500", "/a/take.wav",
          std::pair(0.75, -2.5f) },
        { "/a/take.wav" + edits, "/a/take.wav", std::nullopt },
        { "/a/t.wav#orvella-stretch=+2.000000,+1.000", "/a/t.wav", std::pair(2.0, 1.0f) },
        // No comma, a bad number, spaces or a second sign: no stretch, the key
        // cut before its edits marker.
        { "/a/take.wav" + edits + "#orvella-stretch=1.5", "/a/take.wav", std::nullopt },
        { "/a/take.wav" + edits + "#orvella-stretch=1.5,x", "/a/take.wav", std::nullopt },
        { "/a/take.wav#orvella-stretch= 1.5,0", "/a/take.wav#orvella-stretch= 1.5,0", std::nullopt },
        { "/a/take.wav#orvella-stretch=1.5,0 ", "/a/take.wav#orvella-stretch=1.5,0 ", std::nullopt },
        { "/a/take.wav#orvella-stretch=++1.5,0", "/a/take.wav#orvella-stretch=++1.5,0", std::nullopt },
        { "/a/take.wav#orvella-stretch=,0", "/a/take.wav#orvella-stretch=,0", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const SplitMediaKey split = split_media_key(c.key);
        EXPECT_EQ(split.path, c.path);
        // Exact comparison works because the stretch values, such as 0.75 and -2.5, have exact
        // binary forms.
        EXPECT_EQ(split.stretch, c.stretch);
    }
    // With two edits markers the cut is at the first; cutting at the last would leave the other
    // one in the path.
    EXPECT_EQ(edits_media_key("/a/b.wav" + edits + "#orvella-edits=1"), "/a/b.wav");
}

TEST(MediaKey, RegisterAndLookUp) {
    const Shared<AudioEdits> list = gain_edits(-6.0f);
    const std::string key = register_edited_source("/x/take.wav", list);
    EXPECT_EQ(key, "/x/take.wav#orvella-edits=" + edits_key_text(edits_key_number(*list)));

    // The stretch part plays no role in finding the list. The result has two levels: the outer one
    // fails on a bad or unknown number, the inner one is empty when the key names no edits, as for
    // the plain path below.
    auto found = lookup_edited_source(key + "#orvella-stretch=2.000000,0.000");
    ASSERT_TRUE(found);
    ASSERT_TRUE(found->has_value());
    EXPECT_TRUE((*found)->same_box(list)); // handed out, not copied

    // An equal list registered later keeps the first box.
    const Shared<AudioEdits> again = gain_edits(-6.0f);
    EXPECT_EQ(register_edited_source("/x/take.wav", again), key);
    EXPECT_TRUE(lookup_edited_source(key).value()->same_box(list));

    auto plain = lookup_edited_source("/x/take.wav");
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->has_value());
}

TEST(MediaKey, BadNumbersNeverReachTheRegistry) {
    struct Case {
        std::string number;
        std::string error;
    };
    // Seventeen hex digits overflow 64 bits. The last two entries do parse, as 1 and as the
    // largest 64-bit number, and fail only because no list is registered under them.
    const Case cases[] = {
        { "", "cannot parse integer from empty string" },
        { "#orvella-stretch=1.0,0.0", "cannot parse integer from empty string" },
        { "+", "invalid digit found in string" },
        { "-1", "invalid digit found in string" },
        { "12 34", "invalid digit found in string" },
        { "123456789abcdef01", "number too large to fit in target type" },
        { "+00000000000000000000000000000001", "unknown edits" }, // leading zeros count for nothing
        { "FFFFFFFFFFFFFFFF", "unknown edits" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        auto found = lookup_edited_source("/x/a.wav#orvella-edits=" + c.number);
        ASSERT_FALSE(found);
        EXPECT_EQ(found.error().message, c.error);
    }
}

TEST(MediaKey, BrokenRegistryStoresAndFindsNothing) {
    // A separate instance, because breaking the registry behind register_edited_source would make
    // the lookups in the thread test fail.
    EditsRegistry registry;
    registry.store(1, gain_edits(1.0f));
    ASSERT_TRUE(registry.find(1));
    // The exception does not escape: locked reports failure, and from then on the registry refuses
    // even a callback that does nothing. List 1, stored before the break, can no longer be found
    // either.
    EXPECT_FALSE(registry.locked([](EditsRegistry::Lists&) { throw std::bad_alloc(); }));
    registry.store(2, gain_edits(2.0f));
    for (std::uint64_t number : { 1, 2 }) {
        auto found = registry.find(number);
        ASSERT_FALSE(found);
        EXPECT_EQ(found.error().message, "unknown edits");
    }
    EXPECT_FALSE(registry.locked([](EditsRegistry::Lists&) {}));
}

TEST(MediaKey, OneThreadRegistersWhileOthersLookUp) {
    constexpr int k_lists = 200;
    std::vector<Shared<AudioEdits>> lists;
    std::vector<std::string> keys;
    for (int i = 0; i < k_lists; ++i) {
        // Values from 1000 up keep clear of the lists in the tests above. A list equal to one
        // already registered would come back in the older box and fail the same_box check.
        lists.push_back(gain_edits(static_cast<float>(1000 + i)));
        keys.push_back("/t/" + std::to_string(i) + ".wav#orvella-edits=" +
                       edits_key_text(edits_key_number(*lists.back())));
    }
    std::atomic<int> registered{ 0 };
    std::atomic<bool> wrong{ false };
    std::thread writer([&] {
        for (int i = 0; i < k_lists; ++i) {
            if (register_edited_source("/t/" + std::to_string(i) + ".wav", lists[i]) != keys[i])
                wrong = true;
            // Stored only after registering, with release order, so a reader that loads i + 1 also
            // sees lists 0 to i in the registry.
            registered.store(i + 1, std::memory_order_release);
        }
    });
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&, r] {
            for (int round = 0; round < 2000; ++round) {
                // Must be loaded before the lookup. The other way round, a list registered between
                // the two steps would count as missing.
                const int seen = registered.load(std::memory_order_acquire);
                // 7 and 200 share no factor, so each reader passes over all 200 keys, ten times in
                // 2000 rounds, and r shifts where it starts.
                const int i = (round * 7 + r) % k_lists;
                auto found = lookup_edited_source(keys[i]);
                // Registered before we looked: must be there, as the same box.
                if (i < seen && !(found && found->has_value() && (*found)->same_box(lists[i])))
                    wrong = true;
            }
        });
    writer.join();
    for (auto& t : readers)
        t.join();
    EXPECT_FALSE(wrong);
    for (int i = 0; i < k_lists; ++i)
        EXPECT_TRUE(lookup_edited_source(keys[i]));
}

} // namespace
} // namespace orvella
