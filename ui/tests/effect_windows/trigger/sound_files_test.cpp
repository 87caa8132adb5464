// Sound files as the trigger editor shows and plays them: the thumbnail's
// columns and tail, its cache (shared while the file stays, made anew when
// it changes on disk), and the preview resampled to the engine's rate.

#include "effect_windows/trigger/sound_files.hpp"

#include "support/document_fixture.hpp"
#include "support/preview_engine.hpp"
#include "support/temp_folder.hpp"

#include "orvella/media/wav_writer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace orvella::ui::trigger {
namespace {

namespace fs = std::filesystem;

// Takes one inner list per channel and hands the path back, so that a call can stand inside the
// call under test.
fs::path write(const fs::path& file, std::vector<std::vector<float>> channels, std::uint32_t rate = 48000) {
    EXPECT_TRUE(media::write_wav_f32(file, media::AudioData::create(std::move(channels), rate)));
    return file;
}

TEST(SoundFileWaveform, ColumnsFollowTheLengthAndStopBeforeTheQuietTail) {
    struct Case {
        std::size_t samples;
        std::size_t columns;
    };
    // The sample count divided by 80, rounded down and at least 1, gives the samples per column,
    // and a started column counts. 100 samples give 1 each, so 100 columns; 48100 give 601 each,
    // which leaves a short 81st column.
    for (const Case c : { Case{ 100, 100 }, Case{ 160, 80 }, Case{ 79, 79 }, Case{ 48000, 80 }, Case{ 48100, 81 } }) {
        SCOPED_TRACE(c.samples);
        EXPECT_EQ(waveform_columns(std::vector<float>(c.samples, 0.5f)).size(), c.columns);
    }
    // A hit of 8000 samples, then half a second of noise under 0.2 % of
    // its peak: the thumbnail ends with the hit.
    std::vector<float> hit(8000 + 24000, 0.0f);
    // The signs alternate, so a column has to go by magnitude. The lone peak at sample 10 falls
    // into the first column, as 8000 samples over 80 columns make 100 each; the other columns hold
    // 0.5.
    for (std::size_t i = 0; i < 8000; ++i)
        hit[i] = (i == 10 ? 1.0f : 0.5f) * (i % 2 == 0 ? 1.0f : -1.0f);
    // The tail is quiet but not zero, so cutting off zeros alone would not find the end. With the
    // tail counted, a column would span 400 samples and the hit would fill just 20 of them.
    for (std::size_t i = 8000; i < hit.size(); ++i)
        hit[i] = (i % 3 == 0 ? 0.0019f : -0.0015f);
    const std::vector<float> columns = waveform_columns(hit);
    EXPECT_EQ(columns.size(), 80u);
    EXPECT_EQ(columns[0], 1.0f) << "divided by the peak";
    EXPECT_EQ(columns[1], 0.5f);
    EXPECT_TRUE(waveform_columns(std::vector<float>(500, 0.0f)).empty()) << "silence";
}

TEST(SoundFileWaveform, OneDecodePerFileUntilTheFileChanges) {
    test::TempFolder folder("orvella-sound-files-");
    const fs::path file = write(folder.path / "kick.wav", { std::vector<float>(160, 0.5f) });
    const SoundWaveform first = file_waveform(file);
    EXPECT_EQ(first->size(), 80u);
    // This compares the pointers, not the values: a second decode would give an equal list at
    // another address.
    EXPECT_EQ(file_waveform(file), first) << "the same shared list";

    write(file, { std::vector<float>(100, 0.5f) });
    // A rewrite within the resolution of the file system's clock could keep the old time stamp, so
    // the time is moved on by hand. `first` is still held here, so the new list cannot reuse its
    // address.
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(2));
    const SoundWaveform second = file_waveform(file);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->size(), 100u) << "a file rewritten under its name gets a new thumbnail";

    // Silence and a missing file both give a pointer to an empty list, which can be dereferenced
    // without a null check.
    EXPECT_TRUE(file_waveform(write(folder.path / "silent.wav", { std::vector<float>(4800, 0.0f) }))->empty());
    EXPECT_TRUE(file_waveform(folder.path / "missing.wav")->empty());
}

TEST(SoundFilePreview, PlaysTheFirstTwoChannelsAtTheEnginesRate) {
    test::Rig rig;
    test::TempFolder folder("orvella-sound-preview-");
    DocumentEnv env = rig.env();
    // The environment gets its preview engine before the document is created from it, and the log
    // then collects what is played.
    const test::PreviewLog played = test::with_preview_engine(env, 48000);
    Document doc = Document::create(Project::create("Preview", 48000), std::nullopt, AppFolders{}, false, env);
    const auto last = [&] { return played->empty() ? nullptr : played->back(); };

    // One second at 44100 Hz must come out as 48000 frames. Sample 24000 of the result and sample
    // 22050 of the source both lie at half a second, and the sine moves slowly enough for a
    // tolerance of 0.001.
    std::vector<float> tone(44100);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<float>(std::sin(0.01 * static_cast<double>(i)));
    preview_sound_file(doc, write(folder.path / "tone.wav", { tone }, 44100));
    ASSERT_TRUE(last());
    EXPECT_EQ(last()->sample_rate, 48000u);
    EXPECT_EQ(last()->channel_count(), 1u);
    EXPECT_EQ(last()->frames, 48000u);
    EXPECT_NEAR(last()->channels[0][48000 / 2], tone[44100 / 2], 1e-3f);

    preview_sound_file(doc, write(folder.path / "four.wav",
                                  { std::vector<float>(480, 0.1f), std::vector<float>(480, 0.2f),
                                    std::vector<float>(480, 0.3f), std::vector<float>(480, 0.4f) }));
    ASSERT_EQ(last()->channel_count(), 2u);
    // The exact 0.2 shows that channels three and four are dropped and not mixed in.
    EXPECT_EQ(last()->channels[1][100], 0.2f);

    // The log still holds the earlier sounds, so its length is compared and not its last entry.
    const std::size_t started = played->size();
    preview_sound_file(doc, folder.path / "missing.wav");
    EXPECT_EQ(played->size(), started) << "a file that does not decode plays nothing";
}

} // namespace
} // namespace orvella::ui::trigger
