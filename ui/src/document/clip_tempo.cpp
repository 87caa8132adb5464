/*
 * Finds the tempo of an audio clip in the background and is meant to be asked repeatedly. The
 * first ask starts the work and leaves it pending in the document; later asks collect the answer
 * and keep it under a key made of path, offset, length and stretch. Undetermined covers both work
 * still running and a clip that cannot be looked up.
 */
#include "orvella/ui/document/clip_tempo.hpp"

#include "orvella/core/hash_mix.hpp"
#include "orvella/core/project_paths.hpp"
#include "orvella/editors/toolkit/ui.hpp"
#include "orvella/ui/document/document.hpp"

#include <cmath>
#include <functional>
#include <limits>
#include <system_error>

namespace orvella::ui {

namespace {

TempoAnswer answer_of(const std::optional<double>& tempo) {
    return tempo ? TempoAnswer{ TempoAnswer::Kind::Tempo, *tempo } : TempoAnswer{ TempoAnswer::Kind::NoTempo };
}

constexpr TempoAnswer k_undetermined{ TempoAnswer::Kind::Undetermined };
constexpr TempoAnswer k_no_tempo{ TempoAnswer::Kind::NoTempo };

} // namespace

std::size_t TempoKeyHash::operator()(const TempoKey& key) const noexcept {
    std::size_t h = std::filesystem::hash_value(key.path);
    const auto mix = [&h](std::size_t v) { hash_mix(h, v); };
    mix(std::hash<std::uint64_t>{}(key.offset));
    mix(std::hash<std::uint64_t>{}(key.length));
    mix(std::hash<double>{}(key.stretch));
    return h;
}

std::uint64_t saturating_frame(double position) noexcept {
    // Written as a negated test so that NaN also ends here; converting NaN, a negative or a too
    // large double to an integer is undefined.
    if (!(position > 0.0))
        return 0;
    // 2^64 is the first double past the largest u64.
    if (position >= 18446744073709551616.0)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(position);
}

TempoAnswer detect_clip_tempo(Document& document, std::uint64_t clip_id, editors::Ui* ui, const TempoStarter& start) {
    const Project& project = document.project();
    const Clip* clip = project.clip(clip_id);
    if (clip == nullptr || clip->is_midi())
        return k_undetermined;
    const auto source = project.sources.find(clip->source);
    if (source == project.sources.end())
        return k_undetermined;
    const std::filesystem::path stored(source->second.path.str());
    // Trimming or stretching a clip makes a new key and so a new detection, while moving it on the
    // timeline keeps the old answer.
    TempoKey key{ document.path ? resolve_media_path(*document.path, stored) : stored, clip->offset, clip->length,
                  clip->stretch };

    // A finished search that found no tempo is kept too, so it is not repeated.
    if (const auto found = document.tempo_results.find(key); found != document.tempo_results.end())
        return answer_of(found->second);

    if (const auto running = document.tempo_pending.find(key); running != document.tempo_pending.end()) {
        if (auto tempo = running->second.try_take()) {
            document.tempo_pending.erase(running);
            const std::optional<double> value = *tempo;
            document.tempo_results.emplace(std::move(key), value);
            return answer_of(value);
        }
        // Tested after try_take, so work that ended with an answer is collected before it can be
        // taken for failed.
        if (running->second.ended()) {
            // Nothing is kept: the next ask starts again.
            document.tempo_pending.erase(running);
            return k_no_tempo;
        }
        // The repaint brings about another ask, without which the answer would wait unseen.
        if (ui != nullptr)
            ui->request_repaint();
        return k_undetermined;
    }

    engine::SharedAudio audio = document.media_pool ? document.media_pool->audio(key.path.string()) : nullptr;
    if (!audio)
        return k_no_tempo;
    // Converts project samples to source frames. Audio at 96000 in a project at 48000 gives 2, and
    // a stretch of 2 halves that to 1, as stretched material uses fewer source frames.
    const double ratio = (static_cast<double>(audio->sample_rate) / static_cast<double>(project.sample_rate)) /
                         clip->stretch;
    const std::uint64_t frames = audio->frames;
    const std::uint64_t first = std::min(saturating_frame(static_cast<double>(clip->offset) * ratio), frames);
    // Offset and length are added as doubles, so a huge length cannot wrap round to a small end.
    const std::uint64_t end =
        std::min(saturating_frame((static_cast<double>(clip->offset) + static_cast<double>(clip->length)) * ratio), frames);
    try {
        document.tempo_pending.emplace(std::move(key), start(std::move(audio), first, end));
    } catch (const std::system_error&) {
        // The work could not be started and nothing was left pending, so the next ask tries again.
        return k_no_tempo;
    }
    if (ui != nullptr)
        ui->request_repaint();
    return k_undetermined;
}

} // namespace orvella::ui
