#pragma once
/** Watching the audio thread for heap use.

    The audio thread and the engine's workers must never allocate or free.
    Every program and test that links orvella_core replaces the global
    operator new and delete with versions that count calls made while a
    NoAllocScope is alive on the calling thread. The allocation itself still
    happens (stopping it would crash a live performance); the count is what
    the callback guard reports and what tests assert is zero.  [any] */

#include <cstdint>

namespace orvella::rt {

/** Marks the current thread as real-time for the scope's lifetime. Scopes
    nest. Construction and destruction never allocate.  [audio] */
class NoAllocScope {
public:
    NoAllocScope() noexcept;
    ~NoAllocScope();
    NoAllocScope(const NoAllocScope&) = delete;
    NoAllocScope& operator=(const NoAllocScope&) = delete;
};

/** Inside a NoAllocScope, permits heap use for its lifetime without counting
    it. Only for the rare release the audio thread must do itself because the
    ring that would carry the object away is full.  [audio] */
class AllocPermit {
public:
    AllocPermit() noexcept;
    ~AllocPermit();
    AllocPermit(const AllocPermit&) = delete;
    AllocPermit& operator=(const AllocPermit&) = delete;
};

/** True while a NoAllocScope is alive on this thread.  [any] */
bool in_no_alloc_scope() noexcept;

/** Allocations and frees counted on any thread since the program started.  [any] */
std::uint64_t allocation_violations() noexcept;

/** Allocations and frees counted on the calling thread.  [any] */
std::uint64_t thread_allocation_violations() noexcept;

} // namespace orvella::rt
