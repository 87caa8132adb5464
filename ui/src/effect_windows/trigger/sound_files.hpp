#pragma once
/** Any sound file as the trigger editor shows and plays it: a thumbnail of
    its hit, and a preview through the document's engine.

    Thumbnails live in one process-wide cache behind one lock, keyed by the
    path as given (not made canonical, so two spellings of one file decode
    twice) with the file's size and modification time, so that a file
    rewritten under the same name gets a new thumbnail rather than showing
    a sound other than the one that plays. A miss decodes the whole file
    under the lock; a file that does not decode keeps an empty thumbnail
    until it changes on disk. Interface thread.  [ui] */

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

namespace orvella::ui {
class Document;
}

namespace orvella::ui::trigger {

/** Column peaks 0 to 1, left to right in time; shared, never changed. */
using SoundWaveform = std::shared_ptr<const std::vector<float>>;

/** The thumbnail of a signal: cut after its last sample above 0.2 % of
    its peak (empty when there is none), then in columns of max(1, n / 80)
    samples, each its largest magnitude over the peak.  [any] */
std::vector<float> waveform_columns(std::span<const float> signal);

/** The thumbnail of the file's first channel, from the cache when the
    path, size and time are there; never null.  [ui] */
SoundWaveform file_waveform(const std::filesystem::path& path);

/** The rate previews play at: the running stream's, else the media
    pool's, else 48000.  [ui] */
std::uint32_t preview_rate(const Document& document);

/** Decodes the file, resamples its first two channels linearly to the
    engine's rate (the running stream's, else the media pool's) and hands
    them to the engine's preview, replacing what it played. A file that
    does not decode plays nothing.  [ui] */
void preview_sound_file(Document& document, const std::filesystem::path& path);

} // namespace orvella::ui::trigger
