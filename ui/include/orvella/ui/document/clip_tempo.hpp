#pragma once
/** The tempo of the material a clip plays, for matching it to the project.
    The clip menu asks every frame; the first ask starts one detection on a
    thread of its own and later asks take its answer, kept for the
    document's lifetime under what was analysed (the file, the clip's trim
    and its stretch), so moving a clip asks nothing new.  [ui] */

#include "orvella/ui/document/analysis_workers.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <unordered_map>

namespace orvella::editors {
class Ui;
} // namespace orvella::editors

namespace orvella::ui {

class Document;

/** What is analysed: the source file as opened, the clip's offset and
    length in project samples, and its stretch. */
struct TempoKey {
    std::filesystem::path path{};
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    double stretch = 1.0;
    friend bool operator==(const TempoKey&, const TempoKey&) = default;
};

struct TempoKeyHash {
    std::size_t operator()(const TempoKey& key) const noexcept;
};

/** Finished detections (none: no tempo found) and running ones. */
using TempoResults = std::unordered_map<TempoKey, std::optional<double>, TempoKeyHash>;
using TempoPending = std::unordered_map<TempoKey, OneShotReceiver<std::optional<double>>, TempoKeyHash>;

struct TempoAnswer {
    enum class Kind : std::uint8_t { NoTempo = 0, Tempo = 1, Undetermined = 2 };
    Kind kind = Kind::Undetermined;
    double bpm = 0.0; ///< Tempo only
    friend bool operator==(const TempoAnswer&, const TempoAnswer&) = default;
};

/** Starts a detection over frames first..end of the audio; throws
    std::system_error when no thread can start.  [ui] */
using TempoStarter = std::function<OneShotReceiver<std::optional<double>>(engine::SharedAudio, std::uint64_t first,
                                                                           std::uint64_t end)>;

/** The tempo of clip `clip_id`: Undetermined for an unknown or MIDI clip,
    a source the project does not list, or while its detection runs (the
    window is asked for another frame then); NoTempo when none was found,
    the detection ended without an answer, the audio is not decoded yet or
    no thread could start (nothing is kept then, so a later ask tries
    again); else the tempo. The span is the clip's, in the file's frames
    ((file rate / project rate) / stretch), cut at the file's end.  [ui] */
TempoAnswer detect_clip_tempo(Document& document, std::uint64_t clip_id, editors::Ui* ui = nullptr,
                              const TempoStarter& start = start_tempo_detection);

/** A project-sample position times a ratio as a file frame: negatives and
    not-a-number give 0, values past the largest the largest.  [any] */
std::uint64_t saturating_frame(double position) noexcept;

} // namespace orvella::ui
