/*
 * Replaces the global new and delete operators with versions over malloc, posix_memalign and free
 * that count heap use where it is forbidden. A NoAllocScope raises a depth counter of its thread
 * and an AllocPermit raises a second one. Each allocation or release passes through note_heap_use,
 * which compares the two and records a violation, but the memory request itself still goes ahead.
 * The totals can be read for the calling thread or for all threads together.
 */
#include "orvella/core/realtime_alloc.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

// The replacement operators live in this file on purpose: any program that
// uses NoAllocScope pulls this object out of the static library, and with it
// the counting operators, so a test can never watch with the hook missing.

namespace orvella::rt {
namespace {

// Depths rather than flags, so that scopes can nest: leaving an inner scope keeps the outer one in
// force. Being thread-local, a scope does not affect other threads.
thread_local int t_depth = 0;
thread_local int t_permit_depth = 0;
thread_local std::uint64_t t_violations = 0;
std::atomic<std::uint64_t> g_violations { 0 };

// A permit wins over any number of scopes: depth 2 with permit depth 1 counts nothing. Relaxed
// order is enough because the total guards no other data.
inline void note_heap_use() noexcept {
    if (t_depth > 0 && t_permit_depth == 0) {
        ++t_violations;
        g_violations.fetch_add(1, std::memory_order_relaxed);
    }
}

void* allocate(std::size_t size) {
    note_heap_use();
    // malloc may return null for size 0, which would look like a failure here, while operator new
    // must return a non-null pointer.
    if (size == 0)
        size = 1;
    for (;;) {
        if (void* p = std::malloc(size))
            return p;
        // The handler may free memory, so the request is tried again after it returns. The loop
        // ends by success, by a missing handler or by the handler throwing.
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

void* allocate_aligned(std::size_t size, std::align_val_t align) {
    note_heap_use();
    auto alignment = static_cast<std::size_t>(align);
    // posix_memalign rejects alignments below the size of a pointer, so smaller ones are raised to
    // it.
    if (alignment < sizeof(void*))
        alignment = sizeof(void*);
    if (size == 0)
        size = 1;
    for (;;) {
        void* p = nullptr;
        if (posix_memalign(&p, alignment, size) == 0)
            return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

// free accepts memory from both malloc and posix_memalign, so a single function serves the delete
// operators. Deleting null touches no heap and is not counted.
void release(void* p) noexcept {
    if (p) {
        note_heap_use();
        std::free(p);
    }
}

} // namespace

NoAllocScope::NoAllocScope() noexcept { ++t_depth; }
NoAllocScope::~NoAllocScope() { --t_depth; }

AllocPermit::AllocPermit() noexcept { ++t_permit_depth; }
AllocPermit::~AllocPermit() { --t_permit_depth; }

bool in_no_alloc_scope() noexcept { return t_depth > 0; }

std::uint64_t allocation_violations() noexcept {
    return g_violations.load(std::memory_order_relaxed);
}

std::uint64_t thread_allocation_violations() noexcept { return t_violations; }

} // namespace orvella::rt

using orvella::rt::allocate;
using orvella::rt::allocate_aligned;
using orvella::rt::release;

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
// The nothrow forms catch everything, including what a new handler throws, since an exception
// leaving a noexcept function would end the program.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t n, std::align_val_t a) { return allocate_aligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocate_aligned(n, a); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    try {
        return allocate_aligned(n, a);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    try {
        return allocate_aligned(n, a);
    } catch (...) {
        return nullptr;
    }
}

// The size and alignment arguments below are ignored because free needs neither.
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
