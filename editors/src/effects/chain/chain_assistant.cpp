/*
 * Listens to a chain's meters while sound is playing, derives settings from what it heard and
 * writes them through ParamAccess. Everything gathered lives in AssistantState: assistant_start or
 * assistant_target_change clears it and picks a phase, then assistant_step must be called per
 * frame to add meter values and move on. Listening ends in decide, which applies the proposals and
 * keeps the earlier values beside them. A mastering chain with "follow" off then goes through
 * loudness passes, which compare the output with the target and correct "loudness".
 * blended_settings later mixes the two kept lists.
 */
#include <orvella/editors/effects/chain/chain_assistant.hpp>

#include "effects/chain/chain_meters.hpp"
#include <orvella/dsp/chain_params.hpp>
#include <orvella/editors/text/translation.hpp>

#include "effects/chain/fixed_text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>
#include <string>

namespace orvella::editors {
namespace {

// Also the answer for meters that do not exist and for lists without a finite value, so callers
// test against levels and need no separate error path.
constexpr float silence = -120.0f;
// Counts only time in which the level is above playing_above, so pauses make the listening longer
// instead of diluting it.
constexpr float listen_seconds = 8.0f;
constexpr float pass_window_seconds = 6.0f;
constexpr float playing_above = -50.0f;

constexpr std::array<std::string_view, 12> k_note_names{"C",  "C#", "D",  "D#", "E",  "F",
                                                        "F#", "G",  "G#", "A",  "A#", "B"};

// The target tilts of the styles Clean, Warm, Open and Punchy, dB per octave.
constexpr std::array<float, 4> k_style_tilt{-4.5f, -5.0f, -4.0f, -4.5f};

// Halves go away from zero, 2.5 to 3 and -2.5 to -3, so boosts and cuts round alike.
float round_half_away(float v) { return std::round(v); }

float bin_hz(std::size_t k) { return chain_bin_hz(k); }

int target_index(const ParamAccess& params) { return choice_index(params.get("target"), 6); }

// Resets what both phases gather. blend and state are left alone, and the two public starters set
// them right after.
void clear_listening(AssistantState& s, double now) {
    s.spectrum_sums.fill(0.0);
    s.loudness.clear();
    s.sibilance.clear();
    s.your_settings.clear();
    s.assistant_values.clear();
    s.message.clear();
    // Without this the first step would measure its time from the end of an earlier run.
    s.last_time = now;
    s.correlation_sum = 0.0f;
    s.correlation_count = 0;
    s.pitch_class_seconds.fill(0.0f);
    s.energy_sum = 0.0;
    s.has_previous = false;
    s.previous_control = 0.0f;
    s.previous_measured = 0.0f;
    s.listened_seconds = 0.0f;
    s.counted_frames = 0;
    s.highest_input_peak.reset();
    s.pitched_seconds = 0.0f;
    s.pass_frames = 0;
    s.reduction_sum = 0.0f;
    s.passes = 0;
}

// Adds one frame to the sums and lists. assistant_step calls it only while the level is above
// playing_above, so silence never enters the percentiles.
void listen(const dsp::ProcessorDescriptor& chain, std::span<const float> meters, AssistantState& s, bool vocal,
            float d, float dt) {
    s.listened_seconds += dt;
    for (std::size_t k = 0; k < s.spectrum_sums.size(); ++k) {
        // Bins are summed as power, because averaging decibels would understate loud moments: -20
        // dB adds 0.01, -10 dB adds 0.1. The bins start at meter 7; a missing one reads -120 dB
        // and adds next to nothing.
        s.spectrum_sums[k] += std::pow(10.0, static_cast<double>(chain_meter(meters, 7 + k)) / 10.0);
    }
    s.counted_frames += 1;
    s.loudness.push_back(d);
    const float peak = chain_meter(meters, 4);
    // The optional is empty until the first counted frame, so that peak is taken as it is and not
    // compared with an invented floor.
    if (!s.highest_input_peak) {
        s.highest_input_peak = peak;
    } else if (!std::isnan(peak)) {
        s.highest_input_peak = std::max(*s.highest_input_peak, peak);
    }
    // Mastering needs only the imager's value, averaged later; pitch and sibilance are gathered
    // for vocals alone.
    if (!vocal) {
        s.correlation_sum += stage_meter(chain, "imager", 0, meters);
        s.correlation_count += 1;
        return;
    }
    const float pitch = stage_meter(chain, "pitch_correct", 0, meters);
    if (pitch > 0.0f) {
        const double r = std::round(static_cast<double>(pitch));
        // Converting a double beyond the range of int64 is undefined behaviour, hence the cap
        // before the cast.
        const auto c = r >= static_cast<double>(std::numeric_limits<std::int64_t>::max())
                           ? std::numeric_limits<std::int64_t>::max()
                           : static_cast<std::int64_t>(r);
        // Folds a note number onto 0..11, the indices of k_note_names: 69 gives 9, which is A. The
        // added 12 matters for a negative remainder, which C++ would otherwise keep.
        const auto pc = static_cast<std::size_t>(((c % 12) + 12) % 12);
        // Weighted by time rather than by frames, so the key does not depend on the frame rate.
        s.pitch_class_seconds[pc] += dt;
        s.pitched_seconds += dt;
    }
    s.sibilance.push_back(stage_meter(chain, "deesser", 1, meters));
}

// Turns the gathered lists into values for the vocal chain and writes the message. It changes no
// parameter; decide does that.
ParamValues vocal_proposals(AssistantState& s) {
    const float l90 = list_percentile(s.loudness, 0.9f);
    const float l10 = list_percentile(s.loudness, 0.1f);
    const float l50 = list_percentile(s.loudness, 0.5f);
    const float range = l90 - l10;
    const float tilt = spectral_tilt(s.spectrum_sums, s.counted_frames, 200.0f, 8000.0f);
    ParamValues out;
    // A tilt of -3 dB per octave gives 0, and a darker voice gives a positive tone. For -3.8 the
    // 0.8 dB difference becomes 0.8 / 1.6 * 60 = 30. The result is in steps of 5 within -60..60.
    out.emplace_back("tone", 5.0f * round_half_away(std::clamp((-3.0f - tilt) / 1.6f * 60.0f, -60.0f, 60.0f) / 5.0f));
    // The spread between quiet and loud moments picks the amount: with l90 at -14 and l10 at -30
    // it is 16 dB, so 65.
    out.emplace_back("comp", range > 14.0f ? 65.0f : range < 7.0f ? 40.0f : 50.0f);
    // Sits 2 dB above the median level, so -20 gives -18.
    out.emplace_back("compressor.threshold", std::clamp(l50 + 2.0f, -50.0f, -6.0f));
    const float s90 = list_percentile(s.sibilance, 0.9f);
    // With no de-esser in the chain or no finite reading, s90 is -120 and both de-esser values are
    // left out, so the user's own stay.
    if (s90 > -100.0f) {
        out.emplace_back("deesser.threshold", std::clamp(s90 - 4.0f, -60.0f, 0.0f));
        out.emplace_back("deess", s90 - l90 > -6.0f ? 65.0f : 50.0f);
    }
    s.message = fill_placeholders(tr("Heard the voice at {lufs} LUFS: tone, compression and de-essing set for it."),
                                  {{"lufs", fixed_text(l50, 1)}});
    // Three seconds or less of pitched sound are too little to name a key, so key and scale are
    // then not proposed.
    if (s.pitched_seconds > 3.0f) {
        const auto [tonic, minor] = find_key(s.pitch_class_seconds);
        out.emplace_back("pitch_correct.key", static_cast<float>(tonic));
        out.emplace_back("pitch_correct.scale", minor ? 2.0f : 1.0f);
        s.message += " ";
        s.message += fill_placeholders(tr("Key: {key} {scale}."),
                                       {{"key", std::string(k_note_names[static_cast<std::size_t>(tonic)])},
                                        {"scale", std::string(tr(minor ? "minor" : "major"))}});
    }
    return out;
}

// The mastering counterpart of vocal_proposals. It also reads "style", "follow" and "target", so
// the same music can lead to different proposals.
ParamValues mastering_proposals(const ParamAccess& params, AssistantState& s) {
    const float l90 = list_percentile(s.loudness, 0.9f);
    const int style = choice_index(params.get("style"), 3);
    const float tilt = spectral_tilt(s.spectrum_sums, s.counted_frames, 100.0f, 10000.0f);
    // style indexes the table directly and must stay within 0..3. With a style target of -4.5 and
    // a measured tilt of -5.2, the 0.7 dB difference gives 0.7 / 1.4 * 70 = 35.
    const float t = (k_style_tilt[static_cast<std::size_t>(style)] - tilt) / 1.4f * 70.0f;
    ParamValues out;
    out.emplace_back("tone", t > 60.0f ? 60.0f : 5.0f * round_half_away(std::max(t, -60.0f) / 5.0f));
    // Distance from the highest peak to the loud passages: a peak of -1 over an l90 of -12 is 11
    // dB, which gives a glue of 50.
    const float crest = s.highest_input_peak.value_or(silence) - l90;
    out.emplace_back("glue", crest > 14.0f ? 65.0f : crest < 9.0f ? 35.0f : 50.0f);
    // The 0.7 used without any frames falls in the middle range, so the width is then 100.
    const float c = s.correlation_count == 0 ? 0.7f : s.correlation_sum / static_cast<float>(s.correlation_count);
    out.emplace_back("width", c > 0.85f ? 120.0f : c < 0.4f ? 85.0f : 100.0f);
    double low = 0.0;
    double all = 0.0;
    for (std::size_t k = 0; k < s.spectrum_sums.size(); ++k) {
        const float f = bin_hz(k);
        if (f >= 30.0f && f < 70.0f) {
            low += s.spectrum_sums[k];
        }
        all += s.spectrum_sums[k];
    }
    // Power between 30 and 70 Hz as a share of the whole, in dB. The test keeps log10 away from
    // zero and the division from an empty total.
    const float share = low > 0.0 && all > 0.0 ? static_cast<float>(10.0 * std::log10(low / all)) : -60.0f;
    // A share of -14 dB is neutral. At -17 the value is 3 * 8 = 24, rounded to 25.
    out.emplace_back("sub", 5.0f * round_half_away(std::clamp((-14.0f - share) * 8.0f, -40.0f, 40.0f) / 5.0f));
    if (params.get("follow") < 0.5f) {
        const float target = loudness_target(target_index(params));
        // A first estimate that assumes output follows the control one to one: a target of -14
        // against -20 gives +6. The loudness passes refine it.
        out.emplace_back("loudness", round_half_away(std::clamp(target - l90, -12.0f, 18.0f)));
    }
    s.message = fill_placeholders(
        tr("Heard {lufs} LUFS, peaks {crest} dB above: tone, glue, width, sub and loudness set for this mix."),
        {{"lufs", fixed_text(l90, 1)}, {"crest", fixed_text(crest, 0)}});
    return out;
}

// Ends the listening. The user's values are read before set_many overwrites them, and both lists
// keep the same order because blended_settings pairs them by index.
void decide(ParamAccess& params, AssistantState& s, bool vocal) {
    ParamValues proposals = vocal ? vocal_proposals(s) : mastering_proposals(params, s);
    ParamValues yours;
    yours.reserve(proposals.size());
    for (const auto& [name, value] : proposals) {
        yours.emplace_back(name, params.get(name));
    }
    params.set_many(tr("Assistant"), proposals);
    s.your_settings = std::move(yours);
    s.assistant_values = std::move(proposals);
    // The loudness pass counts in the same field. Left at 8 seconds, it would close the 6 second
    // window after a single frame.
    s.listened_seconds = 0.0f;
    s.state = !vocal && params.get("follow") < 0.5f ? AssistantState::loudness_pass : AssistantState::result;
}

// Measures the output for a window, moves "loudness" toward the target and repeats. Each window
// starts from empty sums, while the previous control and measurement carry over to estimate the
// slope.
void loudness_pass(ParamAccess& params, const dsp::ProcessorDescriptor& chain, std::span<const float> meters,
                   AssistantState& s, float d, float dt) {
    const float out = chain_meter(meters, 1);
    // Both input and output must be audible; other frames neither add energy nor advance the
    // window.
    if (meters.size() >= 2 && d > playing_above && out > -70.0f) {
        s.listened_seconds += dt;
        s.energy_sum += std::pow(10.0, static_cast<double>(out) / 10.0);
        s.pass_frames += 1;
        s.reduction_sum += stage_meter(chain, "maximizer", 0, meters);
    }
    if (s.listened_seconds < pass_window_seconds || s.pass_frames == 0) {
        return;
    }
    const auto frames = static_cast<float>(s.pass_frames);
    // The mean is taken over power: -10 and -20 dB average to about -12.6, not -15.
    const float measured = static_cast<float>(10.0 * std::log10(s.energy_sum / s.pass_frames));
    const float err = loudness_target(target_index(params)) - measured;
    const float cur = params.get("loudness");
    // The slope is how many dB the output gains per dB of control. When the maximizer's mean
    // reading is below -3 the output is taken to respond less, so an error of 3 dB moves the
    // control by 5.
    float slope = s.reduction_sum / frames < -3.0f ? 0.6f : 1.0f;
    // From the second pass on the slope can be measured: control from 4 to 9 and output from -17
    // to -14.5 give 0.5. Moves of 0.3 or less are skipped, as the quotient would be mostly noise.
    // The clamp limits a step to four times the error.
    if (s.has_previous && std::abs(cur - s.previous_control) > 0.3f) {
        slope = std::clamp((measured - s.previous_measured) / (cur - s.previous_control), 0.25f, 1.0f);
    }
    const float corrected = std::clamp(cur + err / slope, -12.0f, 18.0f);
    const bool off = std::abs(err) > 0.5f;
    if (off) {
        params.set_many(tr("Assistant"), {{"loudness", corrected}});
    }
    s.has_previous = true;
    // The value in force during the measurement, not the corrected one, since the next slope
    // compares settings with the levels they produced.
    s.previous_control = cur;
    s.previous_measured = measured;
    s.passes += 1;
    s.listened_seconds = 0.0f;
    s.energy_sum = 0.0;
    s.pass_frames = 0;
    s.reduction_sum = 0.0f;
    // The list is empty after a target change, which has no proposals to compare. Otherwise the
    // stored value must follow the correction, or blending would bring back the old one. A missing
    // pair is appended to both lists to keep their indices aligned.
    if (!s.assistant_values.empty() && off) {
        const auto it = std::find_if(s.assistant_values.begin(), s.assistant_values.end(),
                                     [](const auto& pair) { return pair.first == "loudness"; });
        if (it != s.assistant_values.end()) {
            it->second = corrected;
        } else {
            s.your_settings.emplace_back("loudness", cur);
            s.assistant_values.emplace_back("loudness", corrected);
        }
    }
    // Three passes are the limit, so a target out of reach cannot keep the assistant adjusting.
    // Without proposals there is nothing to show, hence idle.
    if (std::abs(err) <= 0.7f || s.passes >= 3) {
        s.state = s.assistant_values.empty() ? AssistantState::idle : AssistantState::result;
    }
}

} // namespace

float chain_meter(std::span<const float> meters, std::size_t index) noexcept {
    return index < meters.size() ? meters[index] : silence;
}

// An unknown stage reads as silence. Only the end of the whole span is checked, so index must stay
// within the stage's own meters.
float stage_meter(const dsp::ProcessorDescriptor& chain, std::string_view stage, std::size_t index,
                  std::span<const float> meters) {
    const auto offset = dsp::chain_stage_offset(chain, stage);
    return offset ? chain_meter(meters, offset->meter + index) : silence;
}

void assistant_start(AssistantState& state, double now) {
    clear_listening(state, now);
    state.blend = 100.0f;
    state.state = AssistantState::listening;
}

// Skips listening and only fits the loudness to the new target. The cleared lists also drop the
// earlier comparison, and the passes end in idle.
void assistant_target_change(AssistantState& state, double now) {
    clear_listening(state, now);
    state.blend = 0.0f;
    state.state = AssistantState::loudness_pass;
}

void assistant_step(ParamAccess& params, std::span<const float> meters, AssistantState& state, bool vocal,
                    double now) {
    // At most 0.1 s is credited per call, so a stalled interface does not count as listening, and
    // a clock that steps back counts as zero.
    const float dt = std::clamp(static_cast<float>(now - state.last_time), 0.0f, 0.1f);
    state.last_time = now;
    const float d = meters.empty() ? silence : meters[0];
    if (state.state == AssistantState::listening) {
        if (d > playing_above) {
            listen(params.info(), meters, state, vocal, d, dt);
        }
        if (state.listened_seconds >= listen_seconds) {
            decide(params, state, vocal);
        }
    } else if (state.state == AssistantState::loudness_pass) {
        loudness_pass(params, params.info(), meters, state, d, dt);
    }
}

// Answers the value from before the call, so a caller can tell the first offer from later ones.
// The parameter is written only that first time.
float mark_assistant_offered(ParamAccess& params) {
    const float was = params.get("assisted");
    if (was < 0.5f) {
        params.set_many(tr("Assistant"), {{"assisted", 1.0f}});
    }
    return was;
}

// Nearest-rank percentile without interpolation: for 11 finite values and q = 0.9 it takes index 9
// of the sorted copy. Infinities and NaN are dropped first, as NaN would break the ordering
// std::sort relies on.
float list_percentile(std::span<const float> values, float q) {
    std::vector<float> finite;
    finite.reserve(values.size());
    std::copy_if(values.begin(), values.end(), std::back_inserter(finite), [](float v) { return std::isfinite(v); });
    if (finite.empty()) {
        return silence;
    }
    std::sort(finite.begin(), finite.end());
    const double at = std::round(static_cast<double>(q) * static_cast<double>(finite.size() - 1));
    return finite[static_cast<std::size_t>(std::clamp(at, 0.0, static_cast<double>(finite.size() - 1)))];
}

// Fits a least-squares line through level against log2 of frequency, so the slope comes out in dB
// per octave. Dividing by the frame count shifts all levels equally and leaves the slope as it is.
float spectral_tilt(std::span<const double, 128> sums, std::uint32_t frames, float low, float high) {
    const double e = frames == 0 ? 1.0 : static_cast<double>(frames);
    std::array<double, 128> xs{};
    std::array<double, 128> ys{};
    std::size_t n = 0;
    for (std::size_t k = 0; k < sums.size(); ++k) {
        const double f = bin_hz(k);
        // The upper bound is exclusive. The power test keeps log10 defined and also drops a bin
        // whose sum is NaN.
        if (f >= low && f < high && sums[k] / e > 0.0) {
            xs[n] = std::log2(f);
            ys[n] = 10.0 * std::log10(sums[k] / e);
            ++n;
        }
    }
    // Fewer than four points say too little about a slope, so the spectrum counts as flat.
    if (n < 4) {
        return 0.0f;
    }
    const double mx = std::accumulate(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(n), 0.0) / n;
    const double my = std::accumulate(ys.begin(), ys.begin() + static_cast<std::ptrdiff_t>(n), 0.0) / n;
    double sxy = 0.0;
    double sxx = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        sxy += (xs[i] - mx) * (ys[i] - my);
        sxx += (xs[i] - mx) * (xs[i] - mx);
    }
    return sxx > 0.0 ? static_cast<float>(sxy / sxx) : 0.0f;
}

// Correlates the time spent on each pitch class with a major and a minor profile at all 12 tonics,
// and answers the best tonic and whether it is minor.
std::pair<int, bool> find_key(const std::array<float, 12>& seconds) {
    static constexpr std::array<double, 12> major{6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88};
    static constexpr std::array<double, 12> minor{6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17};
    // Removing the mean makes the quotient below a correlation coefficient, so the total time sung
    // does not matter.
    const auto centred = [](const auto& v) {
        std::array<double, 12> out{};
        const double mean = std::accumulate(v.begin(), v.end(), 0.0) / 12.0;
        for (std::size_t i = 0; i < 12; ++i) {
            out[i] = static_cast<double>(v[i]) - mean;
        }
        return out;
    };
    const auto x = centred(seconds);
    const std::array<std::array<double, 12>, 2> profiles{centred(major), centred(minor)};
    double xx = 0.0;
    for (const double v : x) {
        xx += v * v;
    }
    std::pair<int, bool> best{0, false};
    double best_r = -std::numeric_limits<double>::infinity();
    for (int t = 0; t < 12; ++t) {
        for (std::size_t m = 0; m < 2; ++m) {
            const auto& y = profiles[m];
            double xy = 0.0;
            double yy = 0.0;
            for (std::size_t j = 0; j < 12; ++j) {
                // Entry j of a profile lies j semitones above the tonic t: for t = 9 and j = 3 it
                // meets pitch class 0.
                xy += x[(static_cast<std::size_t>(t) + j) % 12] * y[j];
                yy += y[j] * y[j];
            }
            // The floor avoids 0 / 0 for an empty histogram. All candidates then score 0, and as
            // ties keep the earlier one the answer is C major.
            const double r = xy / std::max(std::sqrt(xx * yy), 1e-9);
            if (r > best_r) {
                best_r = r;
                best = {t, m == 1};
            }
        }
    }
    return best;
}

// Mixes the kept lists: blend 0 gives the user's values, 100 the assistant's. It writes nothing
// and expects blend within that range.
ParamValues blended_settings(const dsp::ProcessorDescriptor& chain, const AssistantState& state, float blend) {
    ParamValues out;
    const std::size_t n = std::min(state.your_settings.size(), state.assistant_values.size());
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::string& name = state.your_settings[i].first;
        const float y = state.your_settings[i].second;
        const float a = state.assistant_values[i].second;
        const auto spec = std::find_if(chain.params.begin(), chain.params.end(),
                                       [&](const dsp::ParamSpec& p) { return p.id == name; });
        // A choice or flag has no meaningful value between two settings, so it switches at 50,
        // while 40 and 65 at blend 50 give 52.5.
        const bool stepped = spec != chain.params.end() && (spec->is_choice() || spec->flag != 0);
        out.emplace_back(name, stepped ? (blend >= 50.0f ? a : y) : y + (a - y) * blend / 100.0f);
    }
    return out;
}

} // namespace orvella::editors
