// A standard MIDI file read into new tracks: their names, from the file's
// own track names or else the file's name, and the first of them scrolled
// into view in the window.
#include "document/midi_files.hpp"

#include "support/document_fixture.hpp"
#include "support/window_rig.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

/** One track's events: a name event when `name` is given, then one note. */
Bytes track_events(std::optional<std::string> name) {
    Bytes e;
    if (name) {
        e.insert(e.end(), { 0x00, 0xFF, 0x03, static_cast<std::uint8_t>(name->size()) });
        e.insert(e.end(), name->begin(), name->end());
    }
    // A note on middle C, off 480 ticks later (a delta of two bytes).
    e.insert(e.end(), { 0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00 });
    return e;
}

/** A file of these tracks at 480 ticks a quarter: format 0 for one, 1 for more. */
fs::path midi_file(const fs::path& path, const std::vector<std::optional<std::string>>& names) {
    Bytes b = { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, static_cast<std::uint8_t>(names.size() > 1 ? 1 : 0), 0,
                static_cast<std::uint8_t>(names.size()), 0x01, 0xE0 };
    for (const auto& name : names) {
        const Bytes events = track_events(name);
        const auto n = static_cast<std::uint32_t>(events.size());
        b.insert(b.end(), { 'M', 'T', 'r', 'k', static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                            static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n) });
        b.insert(b.end(), events.begin(), events.end());
    }
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    return path;
}

std::vector<std::string> track_names(const Project& project) {
    std::vector<std::string> names;
    for (const auto& track : project.tracks)
        names.push_back(track->name);
    return names;
}

// An imported track was named "MIDI 1", its place in the file, where the
// file named it or had a name of its own.
TEST(MidiImport, TracksTakeTheFilesTrackNamesElseTheFilesName) {
    struct Case {
        const char* what;
        std::vector<std::optional<std::string>> names;
        std::vector<std::string> tracks;
    };
    const Case cases[] = {
        { "one track without a name", { std::nullopt }, { "groove" } },
        { "one named track", { "Lead" }, { "Lead" } },
        { "a named track and one without", { "Lead", std::nullopt }, { "Lead", "groove" } },
        { "two without names, numbered", { std::nullopt, std::nullopt }, { "groove 1", "groove 2" } },
        { "a name of spaces only is no name", { "   " }, { "groove" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempDir dir;
        test::Rig rig;
        Document document = Document::untitled(AppFolders{}, rig.env());
        const fs::path file = midi_file(dir / "in" / "groove.mid", c.names);
        const auto made = import_document_midi_file(document, file);
        ASSERT_TRUE(made) << made.error();
        EXPECT_EQ(*made, c.names.size());
        EXPECT_EQ(track_names(document.project()), c.tracks);
    }
}

// The new track came last, below the rows in view, and the timeline stayed
// where it was.
TEST(MidiImport, TheImportedTrackIsScrolledIntoView) {
    test::WindowRig t({ 1200, 640 }, [](test::AppRig& r) {
        r.adjust = [&r](AppStart& start) {
            Document document = r.untitled();
            document.history.edit("Tracks", std::nullopt, [](Project& p) {
                for (int i = 1; i <= 30; ++i)
                    p.add_track("Track " + std::to_string(i));
            });
            start.document = std::make_shared<Document>(std::move(document));
        };
    });
    ASSERT_TRUE(t.ready()) << t.error;
    for (int i = 0; i < 200 && !t.paints("Track 1"); ++i)
        t.frame();
    ASSERT_TRUE(t.paints("Track 1"));
    EXPECT_FALSE(t.paints("Track 30")) << "the last rows lie below the view";

    const fs::path file = midi_file(t.r.dir.path() / "in" / "Night Drive.mid", { std::nullopt });
    t.app->run_action(t.ui(), Action::ImportMidi);
    t.r.dialogs->answer("import-midi", file);
    std::optional<editors::Rect> header;
    for (int i = 0; i < 200 && !header; ++i)
        header = test::WindowRig::painted(t.record(), "Night Drive");
    ASSERT_TRUE(header) << "the new track's header is drawn";
    ImGuiWindow* window = t.shown("##transport");
    ASSERT_NE(window, nullptr);
    // Within the window, below the transport: where the rows are shown.
    EXPECT_GT(header->min.y, window->Pos.y + window->Size.y);
    EXPECT_LT(header->max.y, 640.0f);
}

} // namespace
} // namespace orvella::ui
