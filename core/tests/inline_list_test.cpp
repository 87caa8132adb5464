#include "orvella/core/inline_list.hpp"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace orvella {
namespace {

// A value with a heap text of its own that counts the values alive, so that
// a lost, doubled or unmade value shows as a wrong text or a count that does
// not come back to zero.
struct Tracked {
    static inline int alive = 0;
    std::string text;

    explicit Tracked(int n) : text("value number " + std::to_string(n) + " with a text too long to sit inline") { ++alive; }
    Tracked(const Tracked& other) : text(other.text) { ++alive; }
    Tracked(Tracked&& other) noexcept : text(std::move(other.text)) { ++alive; }
    Tracked& operator=(const Tracked&) = default;
    Tracked& operator=(Tracked&&) noexcept = default;
    ~Tracked() { --alive; }
    friend bool operator==(const Tracked&, const Tracked&) = default;
};

using List = InlineList<Tracked, 4>;

List made(int n) {
    List out;
    for (int i = 0; i < n; ++i)
        out.emplace_back(i);
    return out;
}

std::vector<Tracked> expected(int n) {
    std::vector<Tracked> out;
    for (int i = 0; i < n; ++i)
        out.emplace_back(i);
    return out;
}

void expect_holds(const List& list, int n) {
    const std::vector<Tracked> want = expected(n);
    ASSERT_EQ(list.size(), want.size());
    EXPECT_EQ(list.empty(), n == 0);
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(list[i].text, want[i].text) << i;
}

// Lists inside, at and past the inline capacity, each copied and moved into
// a new list and over an inline and a heap list: the values arrive whole and
// in order, the source is untouched by a copy and empty and usable after a
// move, and nothing is left alive at the end.
TEST(InlineList, CopiesAndMovesInsideAndPastTheInlineCapacity) {
    for (const int n : { 0, 3, 4, 5, 13 }) {
        for (const int over : { 0, 2, 9 }) {
            SCOPED_TRACE("values " + std::to_string(n) + ", over a list of " + std::to_string(over));
            {
                const List source = made(n);
                const List copy(source);
                expect_holds(copy, n);
                List assigned = made(over);
                assigned = source;
                expect_holds(assigned, n);
                expect_holds(source, n);
                EXPECT_TRUE(copy == source);

                List moving = made(n);
                const Tracked* heap_values = moving.data();
                List moved(std::move(moving));
                expect_holds(moved, n);
                if (n > 4) {
                    EXPECT_EQ(moved.data(), heap_values) << "a heap block is handed over, not copied";
                }
                EXPECT_TRUE(moving.empty()); // NOLINT(bugprone-use-after-move)
                moving.emplace_back(0);
                expect_holds(moving, 1);

                List target = made(over);
                List from = made(n);
                target = std::move(from);
                expect_holds(target, n);
                EXPECT_TRUE(from.empty()); // NOLINT(bugprone-use-after-move)
                for (int i = 0; i < 6; ++i)
                    from.emplace_back(i);
                expect_holds(from, 6);
            }
            EXPECT_EQ(Tracked::alive, 0);
        }
    }
}

TEST(InlineList, GrowsKeepingItsValues) {
    {
        List list = made(4);
        // The value added at each growth is one of the list's own, which the
        // growth moves away.
        list.push_back(list[0]);
        list.push_back(list[1]);
        list.push_back(list[2]);
        list.push_back(list[3]);
        list.push_back(list[4]);
        ASSERT_EQ(list.size(), 9u);
        for (std::size_t i = 4; i < 9; ++i)
            EXPECT_EQ(list[i], list[i - 4]) << i;

        List reserved;
        reserved.reserve(20);
        const Tracked* block = reserved.data();
        for (int i = 0; i < 20; ++i)
            reserved.emplace_back(i);
        EXPECT_EQ(reserved.data(), block) << "nothing moves within the reserved room";
        expect_holds(reserved, 20);

        reserved.clear();
        EXPECT_TRUE(reserved.empty());
        reserved.emplace_back(0);
        EXPECT_EQ(reserved.data(), block) << "clearing keeps the block";
        reserved.pop_back();
        EXPECT_TRUE(reserved.empty());

        List self = made(6);
        const List& same = self;
        self = same;
        expect_holds(self, 6);
    }
    EXPECT_EQ(Tracked::alive, 0);
}

// A record made by default takes its members' own initial values, inside
// the inline room and where the list grows past it, and the values already
// there come through the growth whole.
TEST(InlineList, MakesRecordsByDefault) {
    struct Record {
        std::string text = "a record as it starts, with a text too long to sit inline";
        int count = 7;
        Tracked kept{ 1 };
    };
    {
        InlineList<Record, 2> list;
        for (int i = 0; i < 5; ++i) {
            Record& made = list.emplace_back_default();
            EXPECT_EQ(made.text, Record{}.text) << i;
            EXPECT_EQ(made.count, 7) << i;
            EXPECT_EQ(&made, &list.back()) << i;
            made.count = i;
        }
        ASSERT_EQ(list.size(), 5u);
        for (std::size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i].count, static_cast<int>(i));
            EXPECT_EQ(list[i].kept.text, Tracked{ 1 }.text);
        }
        EXPECT_EQ(Tracked::alive, 5);
    }
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(InlineList, ReadsAsAListOfItsValues) {
    InlineList<std::pair<int, float>, 2> values{ { 1, 0.5f }, { 2, 1.5f }, { 3, 2.5f } };
    const std::span<const std::pair<int, float>> view = values;
    ASSERT_EQ(view.size(), 3u);
    EXPECT_EQ(view[2], (std::pair{ 3, 2.5f }));
    EXPECT_EQ(values.front().first, 1);
    EXPECT_EQ(values.back().first, 3);

    InlineList<std::pair<int, float>, 2> inside{ { 1, 0.5f }, { 2, 1.5f } };
    inside.push_back({ 3, 2.5f });
    EXPECT_TRUE(inside == values) << "equal values, one list grown and one made whole";
    inside[1].second = 0.0f;
    EXPECT_FALSE(inside == values);
    inside = { { 1, 0.5f } };
    EXPECT_FALSE(inside == values);
    EXPECT_EQ(inside.size(), 1u);
}

} // namespace
} // namespace orvella
