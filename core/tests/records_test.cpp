/*
 * Checks the core value types and the free functions on them: saturating number conversion, path
 * comparison, JSON equality, walks over nested insert chains, automation lane lookup, and clips
 * that share their lists until one is changed. The table tests run rows of input and expected
 * result through one function, with SCOPED_TRACE naming the row that failed. Each test builds its
 * own data and shares nothing mutable with the others, so their order does not matter.
 */
#include "orvella/core/automation_lane.hpp"
#include "orvella/core/clip.hpp"
#include "orvella/core/file_path.hpp"
#include "orvella/core/insert.hpp"
#include "orvella/core/json/json_value.hpp"
#include "orvella/core/numeric.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvella {
namespace {

constexpr std::uint64_t k_max = std::numeric_limits<std::uint64_t>::max();

TEST(Numeric, RoundsHalfAwayAndSaturates) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double in;
        std::uint64_t out;
    };
    // NaN and negative input give 0, and input past the range gives k_max; a bare cast of NaN, -7
    // or 1e30 to an unsigned integer would be undefined. 18446744073709551616.0 is 2^64, one more
    // than k_max, and also what k_max itself becomes as a double, so it has to count as out of
    // range.
    const Case cases[] = { { 2.5, 3 },
                           { 2.4999, 2 },
                           { -0.5, 0 },
                           { -7, 0 },
                           { nan, 0 },
                           { 1e30, k_max },
                           { 18446744073709551616.0, k_max },
                           { 0.5, 1 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(round_to_u64(c.in), c.out);
    }
    // The half rounds up to 2^32, one past the 32-bit range, so the result is held at the largest
    // value.
    EXPECT_EQ(round_to_u32(4294967295.5), std::numeric_limits<std::uint32_t>::max());
    // This one drops the fraction; round_to_u64 would give 3.
    EXPECT_EQ(saturate_u64(2.9), 2u);
    // Plain unsigned addition would wrap round to 3 here.
    EXPECT_EQ(saturating_add(k_max - 1, 5), k_max);
    EXPECT_EQ(saturating_sub(3, 5), 0u);
    EXPECT_EQ(saturating_offset(100, -300), 0u);
    // The smallest int64_t has no positive counterpart in that type, so negating the offset as a
    // signed number would overflow.
    EXPECT_EQ(saturating_offset(100, std::numeric_limits<std::int64_t>::min()), 0u);
    EXPECT_EQ(saturating_offset(k_max - 1, 9), k_max);
    EXPECT_EQ(saturating_offset(100, -30), 70u);
}

TEST(Numeric, NarrowsToFloatWithInfinities) {
    EXPECT_EQ(narrow_to_f32(1e39), std::numeric_limits<float>::infinity());
    EXPECT_EQ(narrow_to_f32(-1e39), -std::numeric_limits<float>::infinity());
    // This double is exactly the largest float, so it must stay finite.
    EXPECT_EQ(narrow_to_f32(3.4028234663852886e38), std::numeric_limits<float>::max());
    EXPECT_EQ(narrow_to_f32(0.1), 0.1f);
    EXPECT_TRUE(std::isnan(narrow_to_f32(std::nan(""))));
}

TEST(FilePath, ComparesByComponent) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    // Doubled slashes, "." components and a trailing slash do not count. ".." stays a component of
    // its own, so "a/../b" has three components and differs from "b". The empty path and "." both
    // have no components left and are equal.
    const Case cases[] = {
        { "a/b", "a//b", true },   { "a/b", "a/./b", true }, { "a/b", "a/b/", true },
        { "./a", "a", true },      { "/a/b", "a/b", false }, { "a/../b", "b", false },
        { "a/..", "a/..", true },  { "/", "//", true },      { "a/b", "a/c", false },
        { "a/b", "a/b/c", false }, { "", ".", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(FilePath(c.a) == FilePath(c.b), c.equal);
    }
}

TEST(FilePath, OrdersByComponentThenByUnsignedBytes) {
    using O = std::strong_ordering;
    struct Case {
        const char* a;
        const char* b;
        O order;
    };
    // In the first row the texts part after "/a/c", where '/' (0x2f) is above '.' (0x2e), so text
    // order says greater. By component, "c" is a prefix of "c.clap" and comes first. The byte 0xc3
    // would be negative where char is signed and would then sort before 'z'.
    const Case cases[] = {
        { "/a/c/a.clap", "/a/c.clap", O::less },  // plain text order says greater
        { "/a/b.clap", "/a/c/a.clap", O::less },
        { "/a/c", "/a/c/x", O::less },            // a path before what lies below it
        { "a/z", "/a/a", O::less },               // relative before absolute
        { "/a//b/./", "/a/b", O::equal },
        { "/a/\xc3\xa9", "/a/z", O::greater },      // bytes above 0x7f sort as unsigned
        { "/a/B", "/a/a", O::less },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(compare_paths(c.a, c.b), c.order);
        // Comparing 0 with an ordering flips it, so this asks that swapping the arguments turns
        // less into greater and keeps equal.
        EXPECT_EQ(compare_paths(c.b, c.a), 0 <=> compare_paths(c.a, c.b));
        // The order and the equality test must agree, or a sorted list and a lookup by equality
        // would see different duplicates.
        EXPECT_EQ(compare_paths(c.a, c.b) == O::equal, paths_equal(c.a, c.b));
    }
}

TEST(FilePath, StemOfTheFileName) {
    struct Case {
        const char* path;
        const char* stem;
    };
    // The last dot cuts off the extension, unless it is the leading one as in ".wav". The name is
    // taken after empty and "." components are dropped, so "a/b.txt/." still yields "b".
    const Case cases[] = { { "/x/take.01.wav", "take.01" },
                           { "/x/.wav", ".wav" },
                           { "a/..", ".." },
                           { "dir/", "dir" },
                           { "noext", "noext" },
                           { "", "" },
                           { "/", "" },
                           { "a/b.txt/.", "b" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(file_stem(FilePath(c.path).file_name()), c.stem);
    }
}

TEST(JsonValue, SameKindAndContents) {
    using nlohmann::json;
    struct Case {
        json a;
        json b;
        bool equal;
    };
    // The library's own == converts between number types and would call 1 and 1.0 equal. Here
    // integer and float are different kinds, also deep inside an array, while signed and unsigned
    // integers compare by value: 5 equals 5, but -1 must not equal k_max, which a cast to signed
    // would turn into -1.
    const Case cases[] = {
        { json(1), json(1.0), false },
        { json(std::uint64_t(5)), json(std::int64_t(5)), true },
        { json(-1), json(std::uint64_t(k_max)), false },
        { json(std::nan("")), json(std::nan("")), false },
        { json::parse(R"({"a":[1,2,{"b":null}]})"), json::parse(R"({"a":[1,2,{"b":null}]})"),
          true },
        { json::parse(R"({"a":[1,2]})"), json::parse(R"({"a":[1,2.0]})"), false },
        { json("x"), json("y"), false },
    };
    for (const auto& c : cases) {
        // The library writes NaN as null, so the trace of that row reads "null vs null".
        SCOPED_TRACE(c.a.dump() + " vs " + c.b.dump());
        EXPECT_EQ(JsonValue{ c.a } == JsonValue{ c.b }, c.equal);
    }
}

// A chain whose second insert is a container holding a nested container.
std::vector<Insert> nested_chain() {
    // Built from the inside out, because each level is copied into the list of its parent; a later
    // change to deep would not reach outer.
    Insert deep{ .id = 500, .effect = "eq" };
    Insert inner{ .id = 30, .effect = "parallel" };
    inner.branches.push_back(Branch{ .name = "A", .inserts = { deep } });
    Insert outer{ .id = 20, .effect = "parallel" };
    outer.branches.push_back(Branch{ .name = "A", .inserts = { inner, Insert{ .id = 40 } } });
    outer.branches.push_back(Branch{ .name = "B", .inserts = { Insert{ .id = 50 } } });
    // The id 40 appears again here, after the one nested in branch A, so that a lookup can show
    // which of the two it returns.
    return { Insert{ .id = 10 }, outer, Insert{ .id = 60 },
             Insert{ .id = 40, .effect = "second 40" } };
}

TEST(InsertChain, WalksInPreOrder) {
    auto chain = nested_chain();
    std::vector<std::uint64_t> order;
    for (const Insert* i : flatten_inserts(chain))
        order.push_back(i->id);
    // Each insert comes before its branches and each branch is finished before the next: 20 leads
    // into branch A with 30, 500 and 40, then into branch B with 50, and only then follows 60.
    EXPECT_EQ(order, (std::vector<std::uint64_t>{ 10, 20, 30, 500, 40, 50, 60, 40 }));

    ASSERT_NE(find_insert(chain, 500), nullptr);
    EXPECT_EQ(find_insert(chain, 500)->effect, "eq");
    EXPECT_EQ(find_insert(chain, 40)->effect, ""); // the one met first in pre-order
    EXPECT_EQ(find_insert(chain, 7), nullptr);

    // The pointer must lead into the chain itself and not into a copy; the path on the next line
    // goes from 20 through 30 to 500.
    find_insert_mut(chain, 500)->bypass = true;
    EXPECT_TRUE(chain[1].branches[0].inserts[0].branches[0].inserts[0].bypass);

    // The set starts with a foreign id to show that collecting adds to it. Eight inserts bring
    // seven new ids, because 40 occurs twice.
    std::unordered_set<std::uint64_t> ids{ 1 };
    collect_insert_ids(chain, ids);
    EXPECT_EQ(ids, (std::unordered_set<std::uint64_t>{ 1, 10, 20, 30, 500, 40, 50, 60 }));
    collect_insert_ids({}, ids);
    EXPECT_EQ(ids.size(), 8u);
}

TEST(Automation, TargetsMatchByKindAndKey) {
    using T = AutomationTarget;
    // A gain target ignores the id and the key, so leftover values in them do not make it another
    // target.
    EXPECT_EQ(T::gain(), (T{ T::Kind::Gain, 9, "ignored" }));
    EXPECT_NE(T::gain(), T::pan());
    EXPECT_EQ(T::send(7), T::send(7));
    EXPECT_NE(T::send(7), T::send(8));
    EXPECT_EQ(T::param_of(3, "freq"), T::param_of(3, "freq"));
    EXPECT_NE(T::param_of(3, "freq"), T::param_of(4, "freq"));
    EXPECT_NE(T::param_of(3, "freq"), T::param_of(3, "Freq"));

    // The same target stands at positions 1 and 2, so the plain lookup must return the first of
    // them.
    std::vector<AutomationLane> lanes{ { .target = T::param_of(4, "freq") },
                                       { .target = T::param_of(3, "freq"), .visible = true },
                                       { .target = T::param_of(3, "freq") } };
    EXPECT_EQ(find_entry_by_key(lanes, T::param_of(3, "freq")), &lanes[1]);
    EXPECT_EQ(find_entry_by_key(lanes, std::nullopt), nullptr);
    EXPECT_EQ(find_entry_by_key(lanes, T::gain()), nullptr);

    // The cursor is where the search starts, and it is left one past the match. Repeated calls
    // therefore step through duplicates: from 2 it finds lanes[2] and moves to 3, where nothing is
    // left and the search does not wrap round.
    std::size_t cursor = 2;
    EXPECT_EQ(find_entry_by_key(lanes, cursor, T::param_of(3, "freq")), &lanes[2]);
    EXPECT_EQ(cursor, 3u);
    EXPECT_EQ(find_entry_by_key(lanes, cursor, T::param_of(3, "freq")), nullptr);
}

TEST(Clip, CopySharesListsUntilChanged) {
    Clip a{ .id = 1,
            .notes = Shared<NoteList>({ Note{ .start = 0, .length = 10, .key = 60 } }),
            .edits = Shared<AudioEdits>() };
    a.controls = Shared<ControlList>({ ControlPoint{ .time = 5, .value = 0.5f } });
    Clip b = a;
    EXPECT_TRUE(a.notes->same_box(*b.notes));
    EXPECT_TRUE(a.controls->same_box(*b.controls));
    EXPECT_TRUE(a.edits->same_box(*b.edits));
    EXPECT_EQ(a, b);

    // Both clips hold these boxes, so a change has to give b its own copy first; otherwise a would
    // change with it.
    notes_make_mut(*b.notes)[0].key = 61;
    controls_make_mut(*b.controls).push_back({ .time = 9 });
    EXPECT_EQ((*a.notes)->at(0).key, 60);
    EXPECT_EQ((*a.controls)->size(), 1u);
    EXPECT_NE(a, b);

    // An unshared box is changed in place.
    Shared<NoteList>* box = &*b.notes;
    // The address of the first note tells whether the list was copied. b became the sole holder of
    // its box above, so the second change must keep the same storage.
    const Note* before = &(*box)->at(0);
    notes_make_mut(*box)[0].velocity = 3;
    EXPECT_EQ(&(*box)->at(0), before);
}

TEST(Clip, EqualityFollowsFloatingPointRules) {
    Clip a{ .id = 1, .gain_db = 0.0f };
    Clip b = a;
    // 0.0 and -0.0 have different bits but are equal as floats, so a bytewise comparison would
    // fail here.
    b.gain_db = -0.0f;
    EXPECT_EQ(a, b);
    a.gain_db = b.gain_db = std::nanf("");
    EXPECT_NE(a, b);
    // NaN makes a clip unequal even to itself, so equality must not take a shortcut when both
    // sides are the same object.
    EXPECT_NE(a, a);

    // The same note box is equal at once; equal contents in other boxes too.
    Clip m{ .notes = Shared<NoteList>({ Note{ .key = 1 } }) };
    Clip n = m;
    EXPECT_EQ(m, n);
    n.notes = Shared<NoteList>({ Note{ .key = 1 } });
    EXPECT_EQ(m, n);
    // Controls carry floats, so a NaN value differs even in the same box.
    m.controls = Shared<ControlList>({ ControlPoint{ .value = std::nanf("") } });
    Clip o = m;
    EXPECT_NE(m, o);
    // A present empty note list is not an absent one.
    Clip audio{};
    // The presence of the list, not its length, is what marks a clip as MIDI.
    Clip midi{ .notes = Shared<NoteList>() };
    EXPECT_NE(audio, midi);
    EXPECT_TRUE(midi.is_midi());
}

TEST(AudioEdits, EntriesCompareByKindAndMembers) {
    using E = AudioEdits;
    E a{ .entries = {
             { .repair = E::Gain{ .regions = { { .start = 1, .end = 2 } }, .db = -3 } } } };
    E b = a;
    EXPECT_EQ(a, b);
    // The regions and the level are the same as in the gain entry, so the kind alone makes the
    // difference.
    b.entries[0].repair = E::Breaths{ .regions = { { .start = 1, .end = 2 } }, .db = -3 };
    EXPECT_NE(a, b);
    EXPECT_EQ(audio_edit_kind_name(b.entries[0]), "breaths");
    b = a;
    b.entries[0].on = false;
    EXPECT_NE(a, b);
    EXPECT_EQ(audio_edit_kind_name(E::Entry{ .repair = E::Moves{} }), "moves");
}

TEST(EnumNames, RoundTrip) {
    EXPECT_EQ(enum_name(FadeShape::SCurve), "SCurve");
    EXPECT_EQ(enum_from_name<AutomationMode>("Trim"), AutomationMode::Trim);
    // A text that matches no enumerator exactly gives an empty optional, not a default value.
    EXPECT_EQ(enum_from_name<CurveShape>("linear"), std::nullopt);
}

} // namespace
} // namespace orvella
