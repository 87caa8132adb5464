// The preset report's renders: the block driver and its latency removal, a
// scripted processor's calls and meters, a packaged LV2 plug-in's settings,
// and the render files.
#include "preset_report/preset_render.hpp"

#include "orvella/dsp/processor_registry.hpp"
#include "orvella/engine_testing/scripted_plugin.hpp"
#include "orvella/media/decode_file.hpp"
#include "orvella/plugins/lv2_host.hpp"
#include "orvella/testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>

namespace orvella::app {
namespace {

namespace fs = std::filesystem;

// Frame i holds i + 1 on the left and its negative on the right, so a sample tells its frame and
// channel, and a zero can only come from padding or a delay line.
StereoBuffer ramp(std::size_t frames) {
    StereoBuffer b;
    for (std::size_t i = 0; i < frames; ++i) {
        b.left.push_back(static_cast<float>(i + 1));
        b.right.push_back(-static_cast<float>(i + 1));
    }
    return b;
}

/** Delays by `delay` frames, records what it is told, and meters the
    block count so far and a value that is not a number. */
struct ScriptedProcessor final : dsp::Processor {
    // Must be set before prepare, which sizes the delay lines from it; a later change would alter
    // latency() but not the real delay.
    std::uint32_t delay = 0;
    std::vector<float> line_left{}, line_right{};
    std::vector<std::string> calls{};
    std::vector<float> params{};
    std::vector<std::vector<float>> side{};
    int blocks = 0;

    void prepare(std::uint32_t rate, std::size_t frames) override {
        calls.push_back("prepare " + std::to_string(rate) + " " + std::to_string(frames));
        // Starting with `delay` zeros makes the first `delay` output frames silent, which is the
        // latency the driver has to cut.
        line_left.assign(delay, 0.0f);
        line_right.assign(delay, 0.0f);
    }
    void set_param(std::size_t index, float value) noexcept override {
        // Grows on demand, so the final size also shows the highest index that was set; an index
        // skipped on the way reads 0.
        if (params.size() <= index)
            params.resize(index + 1);
        params[index] = value;
    }
    void process(std::span<float> left, std::span<float> right) noexcept override {
        calls.push_back("process " + std::to_string(left.size()));
        shift(left, line_left);
        shift(right, line_right);
        ++blocks;
    }
    void process_sidechain(std::span<float> left, std::span<float> right, std::span<const float> side_left,
                           std::span<const float> side_right) noexcept override {
        // Copied, because the spans belong to the caller and need not outlive the call. Handing on
        // to process() keeps the call log and the block count the same with or without a
        // sidechain.
        side.emplace_back(side_left.begin(), side_left.end());
        (void)side_right;
        process(left, right);
    }
    void reset() noexcept override {}
    std::uint32_t latency() const noexcept override { return delay; }
    void read_meters(std::span<float> out) const noexcept override {
        if (out.size() >= 2) {
            // Read after each block, this gives 1, 2, 3 and so on, so a summary shows how many
            // blocks were metered. The third slot is left untouched, as its meter has no name.
            out[0] = static_cast<float>(blocks);
            out[1] = std::numeric_limits<float>::quiet_NaN();
        }
    }
    void set_display(bool on) noexcept override { calls.push_back(on ? "display on" : "display off"); }
    void set_tempo(double bpm) noexcept override { calls.push_back("tempo " + std::to_string(static_cast<int>(bpm))); }

    // Pushes the new sample and takes the oldest, so the line keeps its length between blocks.
    // With a delay of 2, the input 1, 2, 3 comes out as 0, 0, 1. An empty line passes the samples
    // through unchanged.
    void shift(std::span<float> x, std::vector<float>& line) {
        for (float& v : x) {
            if (line.empty())
                continue;
            line.push_back(v);
            v = line.front();
            line.erase(line.begin());
        }
    }
};

// The two defaults differ from each other and from the values the tests set, so a parameter that
// was missed or swapped shows. The last meter has an empty name and must not reach a summary.
dsp::ProcessorDescriptor scripted_descriptor() {
    dsp::ProcessorDescriptor d;
    d.id = "scripted";
    d.params.resize(2);
    d.params[0].id = "gain";
    d.params[0].max = 2.0f;
    d.params[0].default_value = 0.5f;
    d.params[1].id = "mix";
    d.params[1].max = 1.0f;
    d.params[1].default_value = 1.0f;
    d.meters = { "Blocks", "Broken", "" };
    return d;
}

TEST(PresetRender, TheDriverCutsTheLatencyAndAppendsTheTail) {
    const StereoBuffer source = ramp(1000);
    std::vector<std::pair<std::size_t, std::size_t>> seen;
    ScriptedProcessor delay;
    delay.delay = 64;
    delay.prepare(48000, 256);
    StereoBuffer out;
    // Stands in for a processor: it notes the start and length of each block, then delays the
    // samples in place.
    const RenderBlock block = [&](std::span<float> l, std::span<float> r, std::size_t p) {
        seen.emplace_back(p, l.size());
        delay.process(l, r);
    };
    // Latency 64 and tail 300. The driver has to feed 64 frames more than it returns, since the
    // first 64 it gets back are only the delay line's zeros.
    render_through(source, 64, 300, block, out);
    ASSERT_EQ(out.left.size(), 1300u);
    ASSERT_EQ(out.right.size(), 1300u);
    EXPECT_EQ(out.left[0], 1.0f) << "the first processed source frame comes first";
    EXPECT_EQ(out.right[999], -1000.0f);
    // Source frame 999 was the last one, so the tail starts here with the silence fed after it.
    EXPECT_EQ(out.left[1000], 0.0f);
    // 1364 frames make five blocks of 256 and a last one of 84. Positions count the frames fed in,
    // not the frames returned.
    const std::vector<std::pair<std::size_t, std::size_t>> blocks{ { 0, 256 }, { 256, 256 }, { 512, 256 },
                                                                   { 768, 256 }, { 1024, 256 }, { 1280, 84 } };
    EXPECT_EQ(seen, blocks) << "1000 + 64 + 300 frames in order";
}

TEST(PresetRender, AProcessorIsSetPlayedAndMeteredInsideTheSourceOnly) {
    ScriptedProcessor processor;
    const StereoBuffer source = ramp(600);
    StereoBuffer side;
    side.left.assign(300, 0.5f);
    side.right.assign(300, 0.25f);
    PresetRender render;
    // 600 source frames and a tail of 400 make 1000: three blocks of 256 and one of 232. The
    // sidechain is shorter than the source on purpose.
    render_processor(processor, scripted_descriptor(), { { "mix", 0.25f } }, source, &side, 400, render);
    EXPECT_EQ(processor.params, (std::vector<float>{ 0.5f, 0.25f })) << "descriptor order, the map's value else the default";
    // Taking five entries relies on at least two calls from the first block. The display has to be
    // on before any block is processed.
    const std::vector<std::string> head(processor.calls.begin(), processor.calls.begin() + 5);
    EXPECT_EQ(head, (std::vector<std::string>{ "prepare 48000 256", "tempo 120", "display on", "tempo 120", "process 256" }));
    // One call after prepare and one for each of the four blocks make five.
    EXPECT_EQ(std::count(processor.calls.begin(), processor.calls.end(), "tempo 120"), 5) << "once before, then every block";
    EXPECT_EQ(render.audio.left.size(), 1000u);

    ASSERT_EQ(processor.side.size(), 4u);
    // Block 1 starts at frame 256, so index 43 is frame 299, the last of the 300 sidechain frames,
    // and index 44 is frame 300.
    EXPECT_EQ(processor.side[1][43], 0.5f);
    EXPECT_EQ(processor.side[1][44], 0.0f) << "past the sidechain's end, zeros";
    // The last block is cut to what is left, 1000 - 768 = 232, and the sidechain block is cut with
    // it.
    EXPECT_EQ(processor.side[3].size(), 232u);

    // Blocks at 0, 256 and 512 start inside the 600 frames; 768 does not.
    ASSERT_EQ(render.meters.size(), 2u);
    // The count reads 1, 2 and 3 after the three metered blocks: lowest 1, highest 3, mean 2. A
    // fourth reading would give 4 and 2.5.
    EXPECT_EQ(render.meters[0], (MeterSummary{ "Blocks", 1.0f, 3.0f, 2.0f }));
    EXPECT_EQ(render.meters[1].name, "Broken");
    // The minimum starts at the largest float and drops only for a smaller reading. No comparison
    // with NaN is true, so it stays there, while the sum behind the mean turns into NaN.
    EXPECT_EQ(render.meters[1].min, std::numeric_limits<float>::max()) << "a NaN moves neither end";
    EXPECT_TRUE(std::isnan(render.meters[1].mean));

    // A value from a list file or --set is brought into its range first.
    ScriptedProcessor far;
    // "gain" runs from 0 to 2 and "mix" from 0 to 1, so -1e30 becomes 0 and 5 becomes 1. The null
    // sidechain and zero tail cover the plainest call.
    render_processor(far, scripted_descriptor(), { { "gain", -1e30f }, { "mix", 5.0f } }, source, nullptr, 0, render);
    EXPECT_EQ(far.params, (std::vector<float>{ 0.0f, 1.0f }));
}

TEST(PresetRender, MeterSummaries) {
    // Statistics that never got a reading. The mean must be 0 and not a division by zero, and the
    // two ends keep their starting values, with the minimum above the maximum. The unnamed second
    // meter is dropped.
    const std::vector<MeterStats> never(2);
    const std::vector<std::string> names{ "Level", "" };
    const auto empty = summarize_meters("compressor", names, never);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].mean, 0.0f);
    EXPECT_EQ(empty[0].min, 3.4028235e38f);
    EXPECT_EQ(empty[0].max, -3.4028235e38f);

    const dsp::ProcessorDescriptor* mb = dsp::find_descriptor("mb_comp");
    ASSERT_NE(mb, nullptr);
    const std::vector<MeterStats> stats(mb->meters.size(), MeterStats{ 6.0, -1.0f, 5.0f, 3 });
    std::vector<std::string> band_names;
    // Under this id, the two-character names that start with B must be exactly B1 to B4 in order.
    // The same meter list under another id keeps each entry that has a name, which the last check
    // counts.
    for (const MeterSummary& s : summarize_meters("mb_comp", mb->meters, stats))
        if (s.name.starts_with("B") && s.name.size() == 2)
            band_names.push_back(s.name);
    EXPECT_EQ(band_names, (std::vector<std::string>{ "B1", "B2", "B3", "B4" }));
    EXPECT_EQ(summarize_meters("scripted", mb->meters, stats).size(),
              static_cast<std::size_t>(std::count_if(mb->meters.begin(), mb->meters.end(),
                                                     [](const std::string& n) { return !n.empty(); })));
}

TEST(PresetRender, AnUnknownEffectRendersNothing) {
    PresetRender out;
    // The descriptor is valid, so the error can only come from looking up the id.
    const auto render = render_preset("nope", scripted_descriptor(), {}, ramp(10), nullptr, 0, out);
    ASSERT_FALSE(render);
    EXPECT_EQ(render.error().full_text(), "no effect 'nope'");
}

// The report renders preset after preset into the same buffers: a render
// into one that held a longer render, with meters, must equal one into a
// fresh buffer, and keep the memory it was given.
TEST(PresetRender, ARenderIntoAKeptBufferEqualsAFreshOne) {
    StereoBuffer side;
    side.left.assign(300, 0.5f);
    side.right.assign(300, 0.25f);
    // A new processor for each render, so no delay line carries samples over and a difference can
    // only come from the output buffer.
    const auto processed = [&](const StereoBuffer& source, std::size_t tail, PresetRender& out) {
        ScriptedProcessor processor;
        processor.delay = 64;
        render_processor(processor, scripted_descriptor(), {}, source, &side, tail, out);
    };
    PresetRender kept;
    // 3500 frames come first, so the later 1000-frame render fits into the memory already held and
    // has old samples to overwrite.
    processed(ramp(3000), 500, kept);
    const float* memory = kept.audio.left.data();

    PresetRender fresh;
    processed(ramp(600), 400, fresh);
    processed(ramp(600), 400, kept);
    EXPECT_EQ(kept.audio, fresh.audio) << "nothing of the longer render stays";
    ASSERT_EQ(kept.meters.size(), fresh.meters.size());
    EXPECT_EQ(kept.meters[0], fresh.meters[0]); // the other one reads not-a-number
    // An equal address shows that the vector was shrunk in place and not replaced by a new
    // allocation.
    EXPECT_EQ(kept.audio.left.data(), memory) << "the kept memory is reused";

    // The script is shared by the instances made from it, so each render sees the same latency and
    // gain.
    auto script = std::make_shared<engine::testing::PluginScript>();
    script->latency = 10;
    script->gain = 0.5f;
    plugins::PluginDescriptor descriptor;
    descriptor.id = "test.fx";
    // Makes a new instance for each call, because render_plugin_instance takes ownership of the
    // one it gets.
    const auto instance = [&] { return std::make_unique<engine::testing::ScriptedInstance>(descriptor, script); };
    PresetRender plugin_fresh;
    ASSERT_TRUE(render_plugin_instance(instance(), "Test FX", {}, ramp(300), 20, plugin_fresh));
    ASSERT_TRUE(render_plugin_instance(instance(), "Test FX", {}, ramp(300), 20, kept));
    EXPECT_EQ(kept.audio, plugin_fresh.audio);
    EXPECT_TRUE(kept.meters.empty()) << "the processor's meters are not the plug-in's";

    // A copy, since the refused render is handed `kept` itself. The script declares no parameters,
    // so the name "Mix" must be refused before the buffer is resized or cleared.
    const PresetRender before = kept;
    const std::vector<std::pair<std::string, double>> unknown{ { "Mix", 1.0 } };
    ASSERT_FALSE(render_plugin_instance(instance(), "Test FX", unknown, ramp(50), 0, kept));
    EXPECT_EQ(kept.audio, before.audio) << "a refused render leaves the buffer as it was";
}

TEST(PresetRender, PluginSettingsByNameOrDecimalId) {
    auto script = std::make_shared<engine::testing::PluginScript>();
    // Parameter 5 is named "12" and another parameter has the id 12, so the setting "12" fits
    // both. The one listed earlier, which fits by name, must win.
    for (const auto& [id, name] : std::vector<std::pair<std::uint32_t, std::string>>{ { 3, "Gain" }, { 5, "12" },
                                                                                       { 12, "Drive" }, { 7, "Tone" } }) {
        plugins::ParamDesc p;
        p.id = id;
        p.name = name;
        script->params.push_back(p);
    }
    plugins::PluginDescriptor descriptor;
    descriptor.id = "test.fx";
    const auto instance = [&] { return std::make_unique<engine::testing::ScriptedInstance>(descriptor, script); };
    // "gAIN" finds "Gain" whatever the capitals. No parameter is named "7", so that text is read
    // as the id of "Tone".
    const std::vector<std::pair<std::string, double>> settings{ { "gAIN", 0.5 }, { "12", 0.25 }, { "7", 1.0 } };
    PresetRender render;
    const auto rendered = render_plugin_instance(instance(), "Test FX", settings, ramp(300), 20, render);
    ASSERT_TRUE(rendered) << rendered.error().full_text();
    EXPECT_EQ(render.audio.left.size(), 320u);
    EXPECT_TRUE(render.meters.empty());
    const std::vector<plugins::ParamChange> set{ { 3, 0.5 }, { 5, 0.25 }, { 7, 1.0 } };
    EXPECT_EQ(script->set_params, set) << "\"12\" is the name of the earlier parameter 5";
    // One render activates the plug-in once. The count lives in the shared script, so it has to be
    // reset before the refused render below.
    EXPECT_EQ(script->activations, 1);

    script->activations = 0;
    const std::vector<std::pair<std::string, double>> unknown{ { "Mix", 1.0 } };
    const auto refused = render_plugin_instance(instance(), "Test FX", unknown, ramp(300), 20, render);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().full_text(), "Test FX has no parameter 'Mix'");
    EXPECT_EQ(script->activations, 0) << "nothing rendered";

    // The script is read when an instance activates, so setting the error here is enough for the
    // next one to fail. Its text must come through unchanged.
    script->activate_error = "cannot start";
    const auto failed = render_plugin_instance(instance(), "Test FX", {}, ramp(300), 20, render);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().full_text(), "cannot start");
}

TEST(PresetRender, APackagedLv2PluginRendersOffline) {
    const fs::path bundle = "/usr/lib/lv2/nodelay.lv2";
    if (!fs::exists(bundle))
        GTEST_SKIP() << "the LV2 bundle nodelay.lv2 is not installed (Debian package x42-plugins)";
    auto scanned = plugins::scan_lv2_bundle(bundle);
    ASSERT_TRUE(scanned) << scanned.error().message;
    const auto nodelay = std::ranges::find(*scanned, "No Delay Line", &plugins::PluginDescriptor::name);
    ASSERT_NE(nodelay, scanned->end());
    auto instance = plugins::instantiate_lv2_plugin(*nodelay);
    ASSERT_TRUE(instance) << instance.error().message;
    // Taken as a copy now, because the instance is moved into the render below.
    const std::vector<plugins::ParamDesc> params = (*instance)->params();
    ASSERT_FALSE(params.empty());

    // The parameter by its name in other capitals, and by its decimal id.
    std::string upper = params[0].name;
    // std::toupper is undefined for a negative char, hence the cast to unsigned char first.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Both entries mean the same parameter and set its default, so the two ways of naming it are
    // tried without a change to the sound.
    const std::vector<std::pair<std::string, double>> settings{ { upper, params[0].default_value },
                                                                { std::to_string(params[0].id), params[0].default_value } };
    PresetRender render;
    const auto rendered = render_plugin_instance(std::move(*instance), "nodelay", settings, ramp(2000), 100, render);
    ASSERT_TRUE(rendered) << rendered.error().full_text();
    EXPECT_EQ(render.audio.left.size(), 2100u);

    // The first instance was given away to the render, so the refused case needs another.
    auto again = plugins::instantiate_lv2_plugin(*nodelay);
    ASSERT_TRUE(again);
    const std::vector<std::pair<std::string, double>> unknown{ { "Nope", 1.0 } };
    const auto refused = render_plugin_instance(std::move(*again), "nodelay", unknown, ramp(10), 0, render);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().full_text(), "nodelay has no parameter 'Nope'");
}

TEST(PresetRender, RenderFilesKeepOnlyLettersAndDigits) {
    // Each character that is no letter or digit becomes one underscore: ": " gives two, "../"
    // gives three. Letters outside ASCII stay whole, and a byte that is not valid UTF-8 becomes an
    // underscore too.
    const std::pair<const char*, const char*> names[] = {
        { "Vocal: Presence", "Vocal__Presence.wav" },
        { "../Étage 2/x", "___Étage_2_x.wav" },
        { "Ключ\xff", "Ключ_.wav" },
    };
    for (const auto& [name, file] : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(render_file_name(name), file);
    }

    testing::TempDir dir;
    StereoBuffer audio;
    // 1.5 lies beyond full scale and the last left value is the smallest float there is. Exact
    // equality after decoding shows that the file holds floats, neither clipped nor rounded.
    audio.left = { 0.1f, -0.5f, 1.5f, std::numeric_limits<float>::denorm_min() };
    audio.right = { 0.2f, 0.0f, -1.0f, 3.0e-7f };
    // The "eq" folder does not exist yet; writing the render has to create it.
    ASSERT_TRUE(write_render_wav(dir / "eq", "Vocal: Presence", audio));
    const auto read = media::decode_file(dir / "eq" / "Vocal__Presence.wav");
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ(read->sample_rate, 48000u);
    EXPECT_EQ(read->copy_channels(), (std::vector<std::vector<float>>{ audio.left, audio.right }));

    // An ordinary file where a folder is needed makes creating "eq" below it fail with ENOTDIR,
    // even for a user who may write anywhere.
    std::ofstream(dir / "file") << "x";
    const auto refused = write_render_wav(dir / "file" / "eq", "x", audio);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, (dir / "file" / "eq").string());
    ASSERT_EQ(refused.error().causes.size(), 1u);
    EXPECT_EQ(refused.error().causes[0], std::strerror(ENOTDIR));
}

} // namespace
} // namespace orvella::app
