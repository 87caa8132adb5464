#pragma once
/** Shared<T>: a reference-counted box copied on write.

    Copying a Shared copies the reference, not the value; the holder count is
    atomic, so copies may be handed to other threads that only read them and
    drop them. Nothing changes a value in place while another holder can see
    it: make_mut() copies the value into a fresh box first when the box is
    shared. The project holds its tracks this way, and clips hold their note,
    controller and audio-edit lists this way, so that an undo snapshot costs
    one copy of the project's top level.

    Equality compares contents. When both sides hold the same box the answer
    is whether the value equals itself (false only when a NaN sits somewhere
    inside); the box remembers that answer until the next make_mut, so an
    unchanged box shared between a project and its undo snapshot is compared
    by content once in its life rather than on every edit. Value types whose
    equality is reflexive by construction (no floating-point member) opt out of
    even that first walk through SharedIdentityEqual. A reference obtained from
    make_mut must not be kept and written through after the box has been
    compared or its facts noted (the normalisation passes note them); take it
    again with make_mut.  [ui] for make_mut, [any] for reads */

#include <atomic>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

namespace orvella {

/** Specialise to std::true_type for a T whose equality is reflexive, so that
    two Shared<T> holding the same box compare equal without a walk. */
template <class T>
struct SharedIdentityEqual : std::false_type {};

template <class T>
class Shared {
public:
    /** A box holding a value-initialised T. */
    Shared() : box_(std::make_shared<Node>()) {}
    /** A new box holding the value. */
    Shared(T value) : box_(std::make_shared<Node>(std::move(value))) {}

    const T& get() const noexcept { return box_->value; }
    const T& operator*() const noexcept { return box_->value; }
    const T* operator->() const noexcept { return &box_->value; }

    /** The value for change: copies it into a new box first when another
        holder shares the box, so the others keep the old value.  [ui] */
    T& make_mut() {
        if (box_.use_count() > 1)
            box_ = std::make_shared<Node>(box_->value);
        else {
            box_->self_equal.store(k_unknown, std::memory_order_relaxed);
            box_->facts.store(0, std::memory_order_relaxed);
        }
        return box_->value;
    }

    /** Facts a caller worked out from the value (its own bits; 0: nothing
        known). They stay with the box until the next make_mut, so a box
        shared with an undo snapshot is looked at once, not on every edit.  [any] */
    std::uint8_t known_facts() const noexcept { return box_->facts.load(std::memory_order_relaxed); }
    /** Adds facts that hold for the value as it is now.  [any] */
    void add_facts(std::uint8_t facts) const noexcept { box_->facts.fetch_or(facts, std::memory_order_relaxed); }
    /** Replaces the value with a new box; the old box stays with its other holders.  [ui] */
    void reset(T value) { box_ = std::make_shared<Node>(std::move(value)); }

    /** True when both hold the same box.  [any] */
    bool same_box(const Shared& other) const noexcept { return box_ == other.box_; }
    /** Number of holders of the box (a hint only while other threads hold copies).  [any] */
    long holders() const noexcept { return box_.use_count(); }

    friend bool operator==(const Shared& a, const Shared& b) {
        if (a.box_ != b.box_)
            return a.box_->value == b.box_->value;
        if constexpr (SharedIdentityEqual<T>::value) {
            return true;
        } else {
            // Racing readers on other threads compute the same answer; relaxed is enough.
            std::uint8_t known = a.box_->self_equal.load(std::memory_order_relaxed);
            if (known == k_unknown) {
                known = a.box_->value == a.box_->value ? k_equal : k_unequal;
                a.box_->self_equal.store(known, std::memory_order_relaxed);
            }
            return known == k_equal;
        }
    }

private:
    static constexpr std::uint8_t k_unknown = 0, k_equal = 1, k_unequal = 2;

    struct Node {
        Node() = default;
        explicit Node(T v) : value(std::move(v)) {}
        T value{};
        mutable std::atomic<std::uint8_t> self_equal{ k_unknown };
        mutable std::atomic<std::uint8_t> facts{ 0 };
    };

    std::shared_ptr<Node> box_;
};

} // namespace orvella
