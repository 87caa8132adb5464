#pragma once
// Reads of a mapped file past the end it has now, after another program cut
// it short, raise SIGBUS. A guarded mapping turns that into silence: the
// process's SIGBUS handler maps zero pages over the rest of the guarded
// range that faulted and lets the read go on, and remembers that it did.
// A fault outside every guarded range goes to the handler that was there
// before (the default one ends the process as it always did).
//
// The registry is a fixed table of atomics: the handler takes no lock and
// allocates nothing.  [any]

#include <cstddef>

namespace orvella::media {

/** Guards [begin, begin + bytes), a page-aligned read-only mapping; the
    slot, or -1 when every slot is taken or the handler cannot be set.  [any] */
int guard_mapping(const void* begin, std::size_t bytes) noexcept;
/** Ends the guard of a slot; call before the mapping is unmapped.  [any] */
void unguard_mapping(int slot) noexcept;
/** Whether a read of the slot's range found the file cut short.  [any] */
bool mapping_was_cut(int slot) noexcept;

} // namespace orvella::media
