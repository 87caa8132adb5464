#pragma once
/** Shared<T>: a reference-counted box copied on write.

    Copying a Shared copies the reference, not the value; the holder count is
    atomic, so copies may be handed to other threads that only read them and
    drop them. Nothing changes a value in place while another holder can see
    it: make_mut() copies the value into a fresh box first when the box is
    shared. The project holds its tracks this way, and clips hold their note,
    controller and audio-edit lists this way, so that an undo snapshot costs
    one copy of the project's top level.

    Equality compares contents. Value types whose equality cannot fail on
    identical contents (no floating-point member, so no NaN) may opt into an
    identity shortcut through SharedIdentityEqual.  [ui] for make_mut, [any] for reads */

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
    Shared() : box_(std::make_shared<T>()) {}
    /** A new box holding the value. */
    Shared(T value) : box_(std::make_shared<T>(std::move(value))) {}

    const T& get() const noexcept { return *box_; }
    const T& operator*() const noexcept { return *box_; }
    const T* operator->() const noexcept { return box_.get(); }

    /** The value for change: copies it into a new box first when another
        holder shares the box, so the others keep the old value.  [ui] */
    T& make_mut() {
        if (box_.use_count() > 1)
            box_ = std::make_shared<T>(*box_);
        return *box_;
    }

    /** Replaces the value with a new box; the old box stays with its other holders.  [ui] */
    void reset(T value) { box_ = std::make_shared<T>(std::move(value)); }

    /** True when both hold the same box.  [any] */
    bool same_box(const Shared& other) const noexcept { return box_ == other.box_; }
    /** Number of holders of the box (a hint only while other threads hold copies).  [any] */
    long holders() const noexcept { return box_.use_count(); }

    friend bool operator==(const Shared& a, const Shared& b) {
        if constexpr (SharedIdentityEqual<T>::value) {
            if (a.box_ == b.box_)
                return true;
        }
        return *a.box_ == *b.box_;
    }

private:
    std::shared_ptr<T> box_;
};

} // namespace orvella
