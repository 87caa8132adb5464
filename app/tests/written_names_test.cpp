// The names the commands write, under each thing a folder made elsewhere may
// hold there (a file, a link to a file, a folder, a pipe, a device or to
// nowhere, a pipe, a folder): no call waits on a pipe's reader, nothing
// outside changes, and each refusal names the file. The outputs of render
// and measure-report are the user's own names, written where they lead: the
// file a link leads to is written and the link kept, a device as it is, a
// link to nothing refused; so is the file `measure --out` names.
#include "logging.hpp"
#include "measure/measure.hpp"
#include "support/run_orvella.hpp"

#include "orvella/media/wav_writer.hpp"
#include "orvella/testing/planted_names.hpp"
#include "orvella/testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace orvella::app {
namespace {

namespace fs = std::filesystem;
using orvella::testing::Planted;

dsp::Fingerprint small_fingerprint() {
    dsp::Fingerprint f;
    f.name = "Clean 50%";
    f.rate = 48000;
    return f;
}

TEST(WrittenNames, WhatLiesUnderACommandsNameIsWrittenOrRefusedByNameAndNothingOutsideChanges) {
    orvella::testing::TempDir dir;
    const fs::path in = dir / "in.wav";
    ASSERT_TRUE(media::write_wav_f32(in, media::AudioData::create({ std::vector<float>(4800, 0.25f) }, 48000)));
    struct Case {
        const char* what;
        fs::path name; ///< under a folder of its own
        /** Writes; the refusal's words, or none when it wrote. */
        std::function<std::optional<std::string>(const fs::path& name)> write;
        /** Whether it writes what lies there: else it is refused. */
        std::function<bool(Planted)> writes;
        /** Whether a link to a file is followed, the file outside written. */
        bool follows = false;
    };
    const auto in_place = [](Planted kind) { return kind == Planted::Nothing || kind == Planted::File; };
    const auto followed = [](Planted kind) {
        return kind == Planted::Nothing || kind == Planted::File || kind == Planted::LinkToFile;
    };
    const fs::path print = dir / "print.json";
    ASSERT_TRUE(write_fingerprint(small_fingerprint(), print));
    const auto command = [&](std::vector<std::string> arguments, const char* flag = "--output") {
        return [&dir, arguments, flag](const fs::path& name) -> std::optional<std::string> {
            std::vector<std::string> run_with = arguments;
            run_with.push_back(flag);
            run_with.push_back(name.string());
            const auto run = testing::run_orvella(run_with, testing::private_home_environment(dir.path()));
            if (run.status == 0)
                return std::nullopt;
            return run.err;
        };
    };
    const auto fingerprint = [](const fs::path& name) -> std::optional<std::string> {
        auto written = write_fingerprint(small_fingerprint(), name);
        if (written)
            return std::nullopt;
        return written.error().full_text();
    };
    const Case cases[] = {
        // A link to a folder or a pipe on the command line is refused; one to a
        // device is written as it is, and /dev/full fails by name.
        { "render --output", "mix.wav", command({ "render", in.string() }), followed, true },
        { "measure-report --output", "page.html", command({ "measure-report", print.string() }), followed, true },
        { "measure --out", "print.json", command({ "measure", "--console", "Clean" }, "--out"), followed, true },
        { "measure's fingerprint.json", "fingerprint.json", fingerprint, in_place },
        { "measure's file of a reference", "prints/clean-50.json", fingerprint, in_place },
        // A log that cannot be had is named with why; the window goes on
        // without it. orvella.log.1 a folder keeps the name as planted.
        { "the log", "state/orvella/orvella.log", [](const fs::path& name) -> std::optional<std::string> {
              // A folder with a file in it: no rename takes its place.
              const fs::path previous = name.string() + ".1";
              fs::create_directories(previous);
              std::ofstream(previous / "kept") << "kept";
              auto file = open_log_file(name);
              if (!file) {
                  EXPECT_TRUE(file.error().starts_with(name.string() + ": ")) << file.error();
                  return name.string();
              }
              std::fputs("log\n", *file);
              std::fclose(*file);
              return std::nullopt; }, [](Planted kind) { return !orvella::testing::is_special(kind); } },
    };
    int n = 0;
    for (const Case& c : cases) {
        for (const Planted kind : orvella::testing::k_planted) {
            SCOPED_TRACE(std::string(c.what) + " over " + std::string(orvella::testing::planted_name(kind)));
            const fs::path folder = dir / ("run " + std::to_string(++n));
            const orvella::testing::PlantedName planted(kind, folder / c.name, dir / ("outside " + std::to_string(n)));
            std::optional<std::string> refusal;
            ASSERT_TRUE(planted.ends_within(60.0, [&] { refusal = c.write(planted.name()); }))
                << "the write waited on the FIFO's reader";
            if (c.follows && kind == Planted::LinkToFile) {
                EXPECT_FALSE(refusal) << *refusal;
                EXPECT_TRUE(planted.left_as_planted());
                EXPECT_GT(fs::file_size(planted.outside_file()), 8u);
                continue;
            }
            EXPECT_TRUE(planted.outside_unchanged());
            if (c.writes(kind)) {
                EXPECT_FALSE(refusal) << *refusal;
                EXPECT_TRUE(planted.replaced());
                continue;
            }
            ASSERT_TRUE(refusal);
            EXPECT_NE(refusal->find(planted.name().string()), std::string::npos) << *refusal;
            if (kind != Planted::Nothing) {
                EXPECT_TRUE(planted.left_as_planted());
            }
        }
    }
}

} // namespace
} // namespace orvella::app
