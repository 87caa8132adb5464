#pragma once
/** How much freed memory the process keeps for reuse.

    Software OpenGL (Mesa's llvmpipe) takes some tens of megabytes of scene
    memory for every frame it draws and frees it when the frame is done. With
    the C library's default limits that memory goes back to the kernel after
    each frame and comes back as fresh pages, one page fault each, at the next:
    about a fifth of a fully drawn window frame. The window's process keeps
    what it freed instead, up to `k_kept_freed_memory`.  [any] */

#include <cstddef>

namespace orvella {

/** The most freed memory kept at the top of the heap before it is handed
    back to the system. */
inline constexpr std::size_t k_kept_freed_memory = std::size_t{ 64 } << 20;

/** Serves blocks below 32 MB from the heap (not from mappings of their own,
    which are returned when freed) and keeps up to `k_kept_freed_memory` of
    freed memory. Process-wide; call before the threads that draw start.
    False where the C library offers no such setting (or a sanitizer's
    allocator stands in for it).  [any] */
bool keep_freed_memory_for_reuse() noexcept;

} // namespace orvella
