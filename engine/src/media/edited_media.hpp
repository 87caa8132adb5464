#pragma once
/** Rendering a clip's audio edits: the repairs of its AudioEdits applied, in
    list order, to a copy of the decoded file at the file's own rate, then the
    moves and shortenings that change timing and length. Runs on loader
    threads; the input is never changed.  [worker] */

#include "orvella/engine/shared_audio.hpp"

#include "orvella/core/audio_edits.hpp"

#include <span>

namespace orvella::engine {

/** The edited audio at the input's rate. Entries that are off are skipped.
    Never fails.  [worker] */
AudioData render_edited_audio(const AudioData& audio, std::span<const AudioEdits::Entry> entries);

} // namespace orvella::engine
