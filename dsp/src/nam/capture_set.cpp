/*
 * Plays one capture out of a gain-sorted set and fades to another when the knob selects it.
 * from_records() only stores the records; prepare() builds the networks, resamplers and buffers
 * for a host rate and must run before audio. While a change is under way, process() runs both the
 * old and the new capture: first the old one alone is heard as the new one warms up, then the two
 * are crossfaded. The fade state is shared by select(), process() and reset().
 */
#include <orvella/dsp/capture_set.hpp>

#include <orvella/dsp/amp_captures.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvella::dsp {

// Works in place. When the rates differ, the block goes to the model's rate and back, and the ring
// evens out the varying sample counts the resamplers return.
void Capture::process(std::span<float> buffer) noexcept {
    if (!model) return;
    if (!to_model || !from_model) {
        model->process(buffer);
    } else {
        const std::size_t m = to_model->process(buffer, model_input);
        model->process(std::span(model_input).first(m));
        const std::size_t k = from_model->process(std::span(model_input).first(m), model_output);
        const std::size_t len = ring.size();
        // Samples that no longer fit in the ring are dropped, and the read loop below plays zeros
        // when it runs dry, so the block length is always kept.
        for (std::size_t i = 0; i < k && ring_fill < len; ++i) {
            ring[(ring_read + ring_fill) % len] = model_output[i];
            ++ring_fill;
        }
        for (float& x : buffer) {
            if (ring_fill > 0) {
                x = ring[ring_read];
                ring_read = (ring_read + 1) % len;
                --ring_fill;
            } else {
                x = 0.0f;
            }
        }
    }
    for (float& x : buffer) {
        // One-pole highpass that removes a constant offset from the model's output. Its state
        // carries over between blocks, so block borders leave no step.
        const float y = 0.999f * dc_y + (x - dc_x);
        dc_x = x;
        dc_y = y;
        x = y;
    }
    // Saturates instead of wrapping, so a long-running capture never looks unwarmed again.
    processed = buffer.size() > std::numeric_limits<std::uint64_t>::max() - processed
                    ? std::numeric_limits<std::uint64_t>::max()
                    : processed + buffer.size();
    // Testing the last sample is enough: a non-finite value stays in dc_y and so reaches every
    // later output.
    if (!buffer.empty() && !std::isfinite(buffer.back())) unstable = true;
}

std::uint64_t Capture::warm_up_length() const noexcept {
    const std::uint64_t field = model ? model->receptive_field() : 0;
    // Converts the receptive field from model samples to host samples: 8000 at 24000 Hz become
    // 16000 at 48000 Hz. The result is never shorter than 0.12 s, here 5760 samples.
    const auto settle = static_cast<std::uint64_t>(
        std::ceil(static_cast<double>(rate) * static_cast<double>(field) / std::max<double>(model_rate, 1.0)));
    return std::max<std::uint64_t>(static_cast<std::uint64_t>(0.12 * rate), settle + prefill);
}

CaptureSet CaptureSet::from_records(std::vector<NamRecord> records) {
    sort_captures_by_gain(records);
    CaptureSet set;
    for (auto& record : records) {
        Capture c;
        if (record.sample_rate) {
            c.model_rate = static_cast<std::uint32_t>(
                std::clamp(std::round(*record.sample_rate), 0.0, 4294967295.0));
        }
        // Must be read before the next line moves the record away.
        c.loudness = record.metadata_number("loudness");
        c.record = std::move(record);
        set.captures_.push_back(std::move(c));
    }
    set.gains_.assign(set.captures_.size(), 1.0f);
    return set;
}

void CaptureSet::prepare(std::uint32_t rate, std::size_t max_block) {
    rate = std::max<std::uint32_t>(rate, 1);
    max_block = std::max<std::size_t>(max_block, 1);
    for (Capture& c : captures_) {
        c.rate = rate;
        c.model.reset();
        // If the build fails the model stays empty, and Capture::process() then leaves its buffer
        // as it is.
        if (auto built = NamModel::build(c.record)) c.model.emplace(std::move(*built));
        c.to_model.reset();
        c.from_model.reset();
        c.prefill = 0;
        c.ring.clear();
        c.ring_read = c.ring_fill = 0;
        if (c.model && c.model_rate != rate) {
            const std::uint32_t model_rate = std::max<std::uint32_t>(c.model_rate, 1);
            c.to_model.emplace(rate, model_rate, max_block);
            const double r1 = static_cast<double>(rate) / model_rate;
            const auto a = static_cast<std::size_t>(std::ceil(static_cast<double>(max_block + 24) / r1));
            c.model_input.assign(a + 2, 0.0f);
            c.from_model.emplace(model_rate, rate, a + 2);
            const double r2 = static_cast<double>(model_rate) / rate;
            c.model_output.assign(static_cast<std::size_t>(std::ceil(static_cast<double>(a + 26) / r2)) + 2, 0.0f);
            // Zeros queued ahead of the first output, so early blocks do not run dry; they also
            // delay the capture. For 48000 Hz and a 44100 Hz model this is 26 + 4 = 30 samples.
            c.prefill = static_cast<std::size_t>(std::ceil((static_cast<double>(rate) / model_rate + 1.0) * 12.0)) + 4;
            c.ring.assign(2 * max_block + 64 + c.prefill, 0.0f);
            c.ring_fill = c.prefill;
        }
        if (c.model) c.model->reset();
        c.processed = 0;
        c.dc_x = c.dc_y = 0.0f;
    }
    scratch_.assign(max_block, 0.0f);
    // The added 1 keeps the divisor in the fade above zero at tiny rates; 48000 Hz gives 1441
    // samples.
    fade_length_ = static_cast<std::size_t>(0.03 * rate) + 1;
    fading_ = false;
    warmup_left_ = 0;
}

void CaptureSet::warm_up(std::size_t max_block) {
    if (current_ >= captures_.size()) return;
    Capture& c = captures_[current_];
    std::vector<float> silence(std::max<std::size_t>(max_block, 1), 0.0f);
    const std::uint64_t length = c.warm_up_length();
    while (c.processed < length) {
        // process() overwrites the buffer with its output, so the silence has to be restored on
        // each pass.
        std::fill(silence.begin(), silence.end(), 0.0f);
        c.process(silence);
    }
}

namespace {

std::size_t capture_index(std::size_t count, float knob) noexcept {
    // Spreads the knob range 0 to 10 over the indices: with 5 captures, knob 6 gives 2.4 and so
    // index 2, and knob 10 gives index 4.
    const float span = static_cast<float>(count - 1) * std::clamp(knob / 10.0f, 0.0f, 1.0f);
    const float rounded = std::round(span); // halves away from zero
    // A NaN knob fails this comparison and selects index 0.
    return rounded > 0.0f ? static_cast<std::size_t>(rounded) : 0;
}

} // namespace

void CaptureSet::select_at_once(float knob) noexcept {
    if (captures_.empty()) return;
    current_ = std::min(capture_index(captures_.size(), knob), captures_.size() - 1);
    previous_ = current_;
    fading_ = false;
    warmup_left_ = 0;
}

void CaptureSet::select(float knob) noexcept {
    const std::size_t index = capture_index(captures_.size(), knob);
    // A change asked for during a fade is ignored, not queued; it takes effect only if select() is
    // called again afterwards.
    if (index == current_ || fading_ || index >= captures_.size()) return;
    fading_ = true;
    previous_ = current_;
    current_ = index;
    warmup_left_ = captures_[index].warm_up_length();
    correlation_ = 0.0;
    fade_left_ = fade_length_;
}

float CaptureSet::gain_of(std::size_t index, bool normalize) const noexcept {
    const Capture& c = captures_[index];
    float g = 1.0f;
    // Brings the loudness to -18 with at most 12 dB of boost: -24 gives +6 dB, -40 would need 22
    // and gets 12. Cuts have no limit.
    if (normalize && c.loudness) g = std::pow(10.0f, std::min(-18.0f - *c.loudness, 12.0f) / 20.0f);
    return g * gains_[index];
}

void CaptureSet::process(std::span<float> buffer, bool normalize) noexcept {
    const std::size_t n = std::min(buffer.size(), scratch_.size());
    if (n == 0) return;
    const std::span<float> block = buffer.first(n);
    if (!fading_) {
        captures_[current_].process(block);
        const float g = gain_of(current_, normalize);
        for (float& x : block) x *= g;
        return;
    }
    const std::span<float> old(scratch_.data(), n);
    // The copy must come first, because the current capture then overwrites the block in place.
    std::copy(block.begin(), block.end(), old.begin());
    captures_[previous_].process(old);
    captures_[current_].process(block);
    const float gp = gain_of(previous_, normalize);
    const float gc = gain_of(current_, normalize);
    if (warmup_left_ > 0) {
        for (std::size_t i = 0; i < n; ++i) {
            correlation_ += static_cast<double>(block[i] * gc) * static_cast<double>(old[i] * gp);
        }
        warmup_left_ = warmup_left_ > n ? warmup_left_ - n : 0;
        // A negative sum means the two captures run in opposite polarity and would cancel during
        // the fade. The flip stays in gains_, so later fades compare against the polarity actually
        // heard.
        if (warmup_left_ == 0 && correlation_ < 0.0) gains_[current_] = -gains_[current_];
        for (std::size_t i = 0; i < n; ++i) block[i] = old[i] * gp;
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        // Falls from 1 towards 0, so the old capture starts at full level; once fade_left_ reaches
        // 0 the rest of the block is purely the new one.
        const float t = static_cast<float>(fade_left_) / static_cast<float>(fade_length_);
        block[i] = old[i] * gp * t + block[i] * gc * (1.0f - t);
        fade_left_ = fade_left_ > 0 ? fade_left_ - 1 : 0;
    }
    if (fade_left_ == 0) fading_ = false;
}

void CaptureSet::reset() noexcept {
    for (Capture& c : captures_) {
        if (c.model && c.unstable) {
            c.model->reset();
            c.unstable = false;
            c.processed = 0;
        }
    }
    // Ends a running change on the new capture; the other fade fields need no clearing, since
    // process() reads them only while fading_ is set and select() sets them anew.
    fading_ = false;
}

Result<std::pair<CaptureSet, std::string>> load_capture_set(LoadedFile file) {
    auto loaded = load_captures(std::move(file));
    if (!loaded) return fail(loaded.error().message);
    return std::pair { CaptureSet::from_records(std::move(loaded->records)), std::move(loaded->description) };
}

} // namespace orvella::dsp
