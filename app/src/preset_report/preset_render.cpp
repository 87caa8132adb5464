/*
 * Plays a source through a built-in processor or a plug-in and can store the result as a WAV file.
 * Both paths set up their processor, ask for its latency and hand a block callback to one shared
 * loop, which pads the source, processes it in place in the output buffers and cuts the latency
 * off the front. The built-in path also collects meter readings in its callback and summarizes
 * them after the loop. Errors are returned before the output is touched, so a refused render
 * leaves the caller's buffer alone.
 */
#include "preset_report/preset_render.hpp"

#include "plugin_modes.hpp"
#include "orvella/core/text.hpp"
#include "orvella/dsp/processor_factory.hpp"
#include "orvella/editors/text/text_case.hpp"
#include "orvella/media/audio_data.hpp"
#include "orvella/media/wav_writer.hpp"
#include "orvella/plugins/plugin_processor.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <cmath>
#include <system_error>

namespace orvella::app {

// With 1000 source frames, a latency of 64 and a tail of 100, the padded length is 1164: blocks
// start at 0, 256, 512, 768 and 1024, the last one 140 frames long, and 1100 frames remain after
// the cut. Both channels are sized from the left one, so they must be equally long.
void render_through(const StereoBuffer& source, std::uint32_t latency, std::size_t tail, const RenderBlock& block,
                    StereoBuffer& out) {
    const std::size_t total = source.left.size() + latency + tail;
    // Reserving the padded length first means that assign and resize below need no further
    // allocation.
    out.left.reserve(total);
    out.right.reserve(total);
    out.left.assign(source.left.begin(), source.left.end());
    out.right.assign(source.right.begin(), source.right.end());
    out.left.resize(total, 0.0f);
    out.right.resize(total, 0.0f);
    for (std::size_t p = 0; p < total; p += k_render_block) {
        const std::size_t n = std::min(k_render_block, total - p);
        block(std::span(out.left).subspan(p, n), std::span(out.right).subspan(p, n), p);
    }
    // The processor's delay: its first `latency` frames come before the
    // first source frame was heard.
    out.left.erase(out.left.begin(), out.left.begin() + latency);
    out.right.erase(out.right.begin(), out.right.begin() + latency);
}

std::vector<MeterSummary> summarize_meters(std::string_view processor_id, std::span<const std::string> names,
                                           std::span<const MeterStats> stats) {
    std::vector<MeterSummary> out;
    // Names and readings are paired by index, and whichever list is longer has its surplus
    // ignored.
    for (std::size_t i = 0; i < std::min(names.size(), stats.size()); ++i) {
        std::string name = names[i];
        if (name.empty()) {
            // The band levels sit among the unnamed curve points.
            if (processor_id != "mb_comp" || i < 128 || i > 131)
                continue;
            name = "B" + std::to_string(i - 127);
        }
        const MeterStats& s = stats[i];
        // With an empty source no meter is read: the count is 0, the divisor becomes 1 and the
        // mean is 0, while min and max keep their starting values.
        const double mean = s.sum / static_cast<double>(std::max<std::uint64_t>(s.count, 1));
        out.push_back(MeterSummary{ std::move(name), s.min, s.max, static_cast<float>(mean) });
    }
    return out;
}

void render_processor(dsp::Processor& processor, const dsp::ProcessorDescriptor& descriptor,
                      const std::map<std::string, float>& params, const StereoBuffer& source,
                      const StereoBuffer* sidechain, std::size_t tail, PresetRender& out) {
    processor.prepare(k_render_rate, k_render_block);
    // The descriptor drives the loop, so an entry of `params` whose identifier it does not list is
    // passed over without an error. The index `i` is the parameter's number for the processor,
    // which is why the order matters.
    for (std::size_t i = 0; i < descriptor.params.size(); ++i) {
        const dsp::ParamSpec& spec = descriptor.params[i];
        const auto given = params.find(spec.id);
        // A list file or --set may hold anything; far outside its range a
        // processor puts out NaN, which would make every measurement NaN.
        processor.set_param(i, given != params.end() ? dsp::clamp_to_range(spec, given->second)
                                                     : spec.default_value);
    }
    processor.set_tempo(k_render_tempo_bpm);
    processor.set_display(true);
    // Asked for only after the parameters are set, so that a latency depending on them is the one
    // that gets padded and cut.
    const std::uint32_t latency = processor.latency();

    std::vector<float> values(descriptor.meters.size(), 0.0f);
    std::vector<MeterStats> stats(descriptor.meters.size());
    // One block long is enough, since render_through never hands out more than k_render_block
    // frames. The last block may be shorter and uses just the first `n`.
    std::vector<float> side_left(k_render_block, 0.0f);
    std::vector<float> side_right(k_render_block, 0.0f);
    const std::size_t source_frames = source.left.size();

    const auto block = [&](std::span<float> left, std::span<float> right, std::size_t p) {
        processor.set_tempo(k_render_tempo_bpm);
        const std::size_t n = left.size();
        if (sidechain != nullptr) {
            for (std::size_t i = 0; i < n; ++i) {
                side_left[i] = p + i < sidechain->left.size() ? sidechain->left[p + i] : 0.0f;
                side_right[i] = p + i < sidechain->right.size() ? sidechain->right[p + i] : 0.0f;
            }
            processor.process_sidechain(left, right, std::span<const float>(side_left).first(n),
                                        std::span<const float>(side_right).first(n));
        } else {
            processor.process(left, right);
        }
        // The silence appended for latency and tail is not what the preset
        // does to the sound: its meters are left out.
        if (p >= source_frames)
            return;
        // For 1000 source frames with a latency of 64 and a tail of 100, the blocks at 0, 256, 512
        // and 768 are read and the one at 1024 is not, giving a count of 4. The block at 768
        // counts although its last 24 frames are padding.
        processor.read_meters(values);
        for (std::size_t i = 0; i < std::min(values.size(), stats.size()); ++i) {
            const float v = values[i];
            MeterStats& s = stats[i];
            // A NaN reading is kept out of the range but not out of the sum, so it shows up as a
            // NaN mean beside a usable min and max.
            if (!std::isnan(v)) {
                s.min = std::min(s.min, v);
                s.max = std::max(s.max, v);
            }
            s.sum += static_cast<double>(v);
            ++s.count;
        }
    };
    render_through(source, latency, tail, block, out.audio);
    out.meters = summarize_meters(descriptor.id, descriptor.meters, stats);
}

// The processor is made from the identifier while its parameters and meters are taken from
// `descriptor`, so the caller must pass two that belong together.
Status<ModeError> render_preset(std::string_view processor_id, const dsp::ProcessorDescriptor& descriptor,
                                const std::map<std::string, float>& params, const StereoBuffer& source,
                                const StereoBuffer* sidechain, std::size_t tail, PresetRender& out) {
    std::unique_ptr<dsp::Processor> processor = dsp::create_processor(processor_id);
    if (processor == nullptr)
        return fail(ModeError("no effect '" + std::string(processor_id) + "'"));
    render_processor(*processor, descriptor, params, source, sidechain, tail, out);
    return k_ok;
}

Status<ModeError> render_plugin_instance(std::unique_ptr<plugins::PluginInstance> instance, std::string_view label,
                                         std::span<const std::pair<std::string, double>> settings,
                                         const StereoBuffer& source, std::size_t tail, PresetRender& out) {
    const std::vector<plugins::ParamDesc> params = instance->params();
    std::vector<plugins::ParamChange> changes;
    for (const auto& setting : settings) {
        const std::string& name = setting.first;
        // Name and id are tested together on each parameter in turn. For the setting "12", a
        // parameter named "12" wins over one with id 12 only if it comes earlier in the list.
        const auto found = std::ranges::find_if(params, [&](const plugins::ParamDesc& d) {
            return equal_ignoring_ascii_case(d.name, name) || name == std::to_string(d.id);
        });
        if (found == params.end())
            return fail(ModeError(std::string(label) + " has no parameter '" + name + "'"));
        instance->set_param(found->id, setting.second);
        changes.push_back({ found->id, setting.second });
    }
    auto activated = instance->activate(k_render_rate, k_render_block);
    if (!activated)
        return fail(ModeError(activated.error().message));
    std::unique_ptr<plugins::PluginProcessor> processor = std::move(activated).value();
    processor->set_offline(true);
    const std::uint32_t latency = instance->latency();

    // The settings reach the audio side once more with the first block.
    std::vector<plugins::ParamChange> pending = changes;
    // Clearing after the first call makes the later blocks run without parameter changes.
    const auto block = [&](std::span<float> left, std::span<float> right, std::size_t) {
        processor->process(left, right, pending, {}, plugins::ParamOut{});
        pending.clear();
    };
    render_through(source, latency, tail, block, out.audio);
    // A plug-in's meters are not read: none of a preset rendered before may stay.
    out.meters.clear();
    // The order matters: the processor came from activating the instance, so it is released before
    // the instance is deactivated, and the instance goes last. The early returns above need no
    // deactivation, since activation has not succeeded there.
    processor.reset();
    instance->deactivate();
    instance.reset();
    return k_ok;
}

Status<ModeError> render_plugin(std::string_view plugin, std::span<const std::pair<std::string, double>> settings,
                                const StereoBuffer& source, std::size_t tail, PresetRender& out) {
    auto opened = open_plugin_by_key_or_name(plugin);
    if (!opened)
        return fail(std::move(opened).error());
    return render_plugin_instance(std::move(opened).value(), plugin, settings, source, tail, out);
}

// Walks the name by UTF-8 character, so a replaced character gives one underscore however many
// bytes it took: "Pad/2 é" becomes "Pad_2_é.wav". Different names can meet in one result, as "A/B"
// and "A B" do, and an empty name gives ".wav".
std::string render_file_name(std::string_view name) {
    std::string out;
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(name.data());
    utf8proc_ssize_t at = 0;
    const auto size = static_cast<utf8proc_ssize_t>(name.size());
    while (at < size) {
        utf8proc_int32_t code = 0;
        const utf8proc_ssize_t used = utf8proc_iterate(bytes + at, size - at, &code);
        if (used <= 0) {
            // A byte that starts no character is no letter either.
            out += '_';
            // Moving on by one byte keeps the loop going forward on invalid input, with an
            // underscore for each such byte.
            ++at;
            continue;
        }
        if (editors::is_letter_or_digit(code))
            out.append(name.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(used)));
        else
            out += '_';
        at += used;
    }
    return out + ".wav";
}

Status<ModeError> write_render_wav(const std::filesystem::path& folder, std::string_view name,
                                   const StereoBuffer& audio) {
    std::error_code made;
    // A folder that already exists is no error, so this can run for every render. The overload
    // with an error code reports a failure through `made` and not by a filesystem exception.
    std::filesystem::create_directories(folder, made);
    if (made)
        return fail(ModeError(made.message()).within(folder.string()));
    const std::filesystem::path path = folder / render_file_name(name);
    const media::AudioData data = media::AudioData::create({ audio.left, audio.right }, k_render_rate);
    if (auto written = media::write_wav_f32(path, data); !written)
        return fail(ModeError(written.error().message).within(path.string()));
    return k_ok;
}

} // namespace orvella::app
