/*
 * Checks the list of a project's saved versions, from the pure helpers that word an age, sum up a
 * project and mix the selected row's colour, to the window drawn without a screen. The window
 * tests write real files into a temporary Versions folder, draw frames through the harness, and
 * find rows and buttons by their painted text. Clicks go to those painted places, and the results
 * are read from the document, the selection kept in the interface's memory and the info cache.
 * Ages stay predictable because the window's clock and the files' dates both derive from one fixed
 * instant, and counting every read shows when the cache spared one.
 */
#include "transport/versions_window.hpp"

#include "transport/transport_context.hpp"

#include "orvella/ui/document/document.hpp"
#include "support/document_fixture.hpp"
#include "support/painted_text.hpp"

#include <orvella/core/project_file/project_writer.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>
#include <orvella/testing/temp_dir.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using editors::PaintRecording;
using editors::Rgba;
using editors::Shape;
using editors::testing::Harness;
using test::painted_text;

const WallClock::time_point k_now = WallClock::time_point(std::chrono::seconds(1'800'000'000));

// `tracks` tracks, the first holding a clip that ends `seconds` in.
Project song(std::size_t tracks, double seconds, std::uint32_t rate = 48000) {
    // The clip starts halfway and runs to the end, so a summary that took a clip's length for its
    // end would show half the time. The length is end - end / 2 rather than end / 2 so that an odd
    // end loses no sample.
    Project p = Project::create("Song", rate);
    for (std::size_t i = 0; i < tracks; ++i)
        p.add_track("Track " + std::to_string(i + 1));
    if (seconds > 0 && tracks > 0) {
        const auto end = static_cast<std::uint64_t>(seconds * (rate == 0 ? 1 : rate));
        EXPECT_TRUE(p.add_midi_clip(p.tracks.front()->id, end / 2, end - end / 2, NoteList{}));
    }
    return p;
}

std::string json_of(const Project& project) {
    // A failed conversion is reported without stopping the test, since the fatal ASSERT macros
    // cannot be used in a function that returns a value. The empty string then avoids asking a
    // failed result for its value.
    auto json = project_to_json(project);
    EXPECT_TRUE(json.ok());
    return json.ok() ? json.value() : std::string{};
}

TEST(VersionAge, WholeUnitsRoundedDownFromJustNowToDays) {
    struct Case {
        std::optional<std::chrono::seconds> ago; // none: no time known
        const char* text;
    };
    // Each pair sits close to a limit: 59 min 59 s is still 59 minutes, while 61 min is already 1
    // hour. From 24 to 48 hours the text is "yesterday", and 49 h gives 2 whole days. The negative
    // age is a file dated an hour after now, as a clock set back can leave behind; it reads as new
    // rather than as a negative number.
    const Case cases[] = {
        { 59s, "just now" },     { 61s, "1 min ago" },      { 59min + 59s, "59 min ago" },
        { 61min, "1 h ago" },    { 25h, "yesterday" },      { 47h + 59min, "yesterday" },
        { 49h, "2 days ago" },   { -3600s, "just now" },    { std::nullopt, "?" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto modified = c.ago ? std::optional(k_now - *c.ago) : std::nullopt;
        EXPECT_EQ(version_age_text(modified, k_now), c.text);
    }
}

TEST(VersionSummary, EveryTrackCountedAndTheLatestClipEndInWholeSeconds) {
    struct Case {
        Project project;
        const char* text;
    };
    // Both 125.9 and 125.5 seconds give 2:05, so the fraction is dropped, not rounded. Minutes do
    // not roll over into hours: 3607 seconds are 60:07. That case also runs at 44100, where a
    // summary assuming 48000 would show 55:13.
    const Case cases[] = {
        { song(3, 125.9), "3 tracks · 2:05" },
        { song(1, 125.5), "1 tracks · 2:05" },
        { song(2, 0), "2 tracks · 0:00" },
        { song(0, 0), "0 tracks · 0:00" },
        { song(1, 3600 + 7, 44100), "1 tracks · 60:07" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(version_summary(c.project), c.text);
    }
    // A rate of 0 counts samples as seconds.
    Project zero = song(1, 0);
    // The clip is added while the rate is still 48000 and the rate is cleared afterwards. Its end
    // at sample 90 then reads as 90 seconds, 1:30.
    EXPECT_TRUE(zero.add_midi_clip(zero.tracks.front()->id, 0, 90, NoteList{}));
    zero.sample_rate = 0;
    EXPECT_EQ(version_summary(zero), "1 tracks · 1:30");
}

TEST(VersionSelectedFill, TheHoverShadeMovedTowardTheAccentRoundedHalvesAway) {
    EXPECT_EQ(version_selected_fill(editors::dark_palette()), Rgba::rgb(57, 87, 124));
    EXPECT_EQ(version_selected_fill(editors::light_palette()), Rgba::rgb(163, 197, 241));
    editors::Palette halves = editors::dark_palette();
    // The accent's share is 35 percent: 10 + 0.35 × 10 = 13.5 becomes 14, and 255 - 0.35 × 10 =
    // 251.5 becomes 252. The falling channel shows that the mixed value is rounded, not the step:
    // a step of -3.5 rounded away from zero to -4 would end at 251.
    halves.widget_fill = Rgba::rgb(10, 0, 255);
    halves.accent = Rgba::rgb(20, 10, 245); // 13.5, 3.5, 251.5
    EXPECT_EQ(version_selected_fill(halves), Rgba::rgb(14, 4, 252));
}

// A saved project with its Versions folder, drawn by the owner on a
// headless harness with a fixed wall clock and counted reads.
struct VersionsHost : ::testing::Test {
    // Members are built in the order they are declared, so dir and rig must stay above doc, whose
    // initializer uses both.
    testing::TempDir dir{};
    test::Rig rig{};
    Document doc = Document::create(song(1, 10), dir / "Song.kesto", AppFolders{}, false, rig.env());
    Harness h{ { 1000, 700 } };
    std::map<fs::path, int> reads{};
    // The window gets its clock and its file reader from here. The reader counts the call before
    // reading, so an attempt that fails counts too.
    VersionFiles files{ [] { return k_now; },
                        [this](const fs::path& path) {
                            ++reads[path];
                            return read_whole_file(path, k_max_project_file_bytes);
                        } };

    VersionsHost() {
        h.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        fs::create_directories(dir / "Versions");
        set_window_flag(h.ui(), k_versions_window_open, true);
    }
    fs::path version(std::uint32_t n) const { return dir / "Versions" / ("Song v" + std::to_string(n) + ".kesto"); }
    fs::path write(std::uint32_t n, const std::string& bytes, std::chrono::seconds ago = 600s) {
        // The unnamed stream is closed at the end of this statement, before the date is set. A
        // stream still open could write its buffered bytes later and replace the chosen date with
        // the real time.
        std::ofstream(version(n), std::ios::binary) << bytes;
        fs::last_write_time(version(n), std::chrono::file_clock::from_sys(k_now - ago));
        return version(n);
    }
    Harness::Body body() {
        // The flag is looked at on each frame, so once a click on Close clears it the following
        // frames draw no window, as in the running program.
        return [this](editors::Ui& ui) {
            if (window_flag(ui, k_versions_window_open))
                versions_window_host(ui, doc, files);
        };
    }
    PaintRecording settle() {
        h.frame(body());
        h.frame(body());
        return h.record(body());
    }
    bool open() { return window_flag(h.ui(), k_versions_window_open); }
    // Null means that no row is selected, which is what the tests check after a file vanishes or
    // the window is opened again.
    const fs::path* selected() { return h.ui().find_memory<fs::path>(window_flag_key(k_selected_version)); }
    const VersionInfoCache& cache() { return version_info_cache(h.ui()); }
    // Draws a frame of its own to learn where the text is now. A text that is not there fails the
    // test without ending it, and the caller's click then lands at the origin.
    editors::Vec2 at(std::string_view text) {
        const PaintRecording rec = h.record(body());
        const Shape* shape = painted_text(rec, text);
        EXPECT_NE(shape, nullptr) << text;
        return shape ? shape->rect.center() : editors::Vec2{};
    }
    void click(std::string_view text) {
        h.click(at(text));
        h.frames_until_idle(body());
    }
    void double_click(std::string_view text) {
        h.double_click(at(text));
        h.frames_until_idle(body());
    }
};

TEST_F(VersionsHost, RowsShowNumberAgeAndSummaryAndEachFileIsReadOnce) {
    write(3, json_of(song(3, 125.9)), 59s);
    // Cut off in the middle, so it can be read but not parsed. It must still be read only once: a
    // failed parse is remembered like a good one.
    write(2, "{ \"format\": ", 61min);
    write(1, json_of(song(1, 125.5)), 49h);
    PaintRecording rec = settle();
    for (int i = 0; i < 20; ++i)
        rec = h.record(body());
    const auto texts = test::painted_texts(rec);
    for (const char* text : { "Project versions", "Saved versions", "Version 3", "just now", "3 tracks · 2:05",
                              "Version 2", "1 h ago", "Version 1", "2 days ago", "1 tracks · 2:05",
                              "3 versions kept", "Restore", "Close" })
        EXPECT_NE(painted_text(rec, text), nullptr) << text;
    // The unparsable version has a row and an age but no summary.
    EXPECT_EQ(cache().at(version(2)).summary, std::nullopt);
    EXPECT_TRUE(cache().at(version(2)).modified.has_value());
    // Two summaries end in ":05", those of versions 3 and 1. A third would mean that version 2 had
    // borrowed one.
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return t.ends_with(":05"); }), 2);
    // Newest first; the age 110 points right of the number, both 10 from the row.
    const Shape* three = painted_text(rec, "Version 3");
    const Shape* two = painted_text(rec, "Version 2");
    ASSERT_TRUE(three && two);
    // The distance from row to row is the 30-point row plus a gap of 2.
    EXPECT_FLOAT_EQ(two->rect.center().y - three->rect.center().y, 32.0f);
    EXPECT_FLOAT_EQ(painted_text(rec, "just now")->rect.min.x - three->rect.min.x, 110.0f);
    for (const fs::path& file : { version(1), version(2), version(3) })
        EXPECT_EQ(reads[file], 1) << file;

    // A file written anew under the same name between two frames (the
    // folder emptied, numbers starting again) is read again.
    fs::remove(version(3));
    // The new file differs from the old one in content and in date, 5 seconds old instead of 59,
    // while its path, the key of the cache, is the same.
    write(3, json_of(song(2, 0)), 5s);
    rec = h.record(body());
    rec = h.record(body());
    EXPECT_EQ(reads[version(3)], 2);
    EXPECT_NE(painted_text(rec, "2 tracks · 0:00"), nullptr);
    EXPECT_EQ(painted_text(rec, "3 tracks · 2:05"), nullptr);
}

// A folder that has not changed for long is not listed again every frame;
// a file coming or going still shows on the next one.
TEST_F(VersionsHost, AFolderUnchangedForLongStillShowsAFileComingOrGoingOnTheNextFrame) {
    write(1, json_of(song(1, 1)));
    write(2, json_of(song(2, 1)));
    // Adding files renews the folder's own date, so it is set back after the writes. It counts
    // from the real clock, not from k_now, because the file system stamps later changes with real
    // time.
    fs::last_write_time(dir / "Versions", fs::file_time_type::clock::now() - 1h);
    PaintRecording rec = settle();
    EXPECT_NE(painted_text(rec, "Version 2"), nullptr);
    EXPECT_NE(painted_text(rec, "2 versions kept"), nullptr);

    fs::remove(version(2));
    rec = h.record(body());
    EXPECT_EQ(painted_text(rec, "Version 2"), nullptr);
    EXPECT_NE(painted_text(rec, "1 versions kept"), nullptr);
    EXPECT_FALSE(cache().contains(version(2)));

    // The removal has just renewed the folder's date, so it is set back again before the next file
    // arrives.
    fs::last_write_time(dir / "Versions", fs::file_time_type::clock::now() - 1h);
    settle();
    write(3, json_of(song(3, 1)));
    rec = h.record(body());
    EXPECT_NE(painted_text(rec, "Version 3"), nullptr);
    EXPECT_NE(painted_text(rec, "3 tracks · 0:01"), nullptr);
}

TEST_F(VersionsHost, ASelectedRowIsTheHoverShadeMovedTowardTheAccent) {
    for (const editors::Palette* palette : { &editors::dark_palette(), &editors::light_palette() }) {
        SCOPED_TRACE(palette->dark ? "dark" : "light");
        h.ui().set_visuals(editors::apply_visuals(*palette));
        write(2, json_of(song(1, 1)));
        settle();
        click("Version 2");
        ASSERT_NE(selected(), nullptr);
        const PaintRecording rec = h.record(body());
        const Shape* label = painted_text(rec, "Version 2");
        ASSERT_NE(label, nullptr);
        const Shape* row = nullptr;
        // The search keeps the last matching rectangle. The selected fill differs from the plain
        // hover shade, so a row merely under the pointer is not taken for it.
        for (const Shape& s : rec)
            if (s.kind == Shape::Kind::Rect && s.fill == version_selected_fill(*palette))
                row = &s;
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->fill, palette->dark ? Rgba::rgb(57, 87, 124) : Rgba::rgb(163, 197, 241));
        EXPECT_FLOAT_EQ(row->rect.height(), 30.0f);
        EXPECT_EQ(row->rounding, 4.0f);
        EXPECT_FLOAT_EQ(label->rect.min.x - row->rect.min.x, 10.0f);
    }
}

TEST_F(VersionsHost, TheRestoreButtonFollowsTheSelectionAndAVanishedFileTakesItsRowAndSelectionAlong) {
    write(6, json_of(song(2, 5)));
    write(5, json_of(song(3, 5)));
    PaintRecording rec = settle();
    EXPECT_NE(painted_text(rec, "Restore"), nullptr);
    EXPECT_EQ(painted_text(rec, "Restore version 5"), nullptr);
    // A copy, not a reference, so the comparison after the click is with the earlier state. With
    // no row selected, Restore must change nothing and give no notice.
    const Project before = doc.project();
    click("Restore");
    EXPECT_EQ(doc.project(), before);
    EXPECT_TRUE(doc.notices.empty());

    click("Version 5");
    rec = h.record(body());
    const Shape* primary = painted_text(rec, "Restore version 5");
    ASSERT_NE(primary, nullptr);
    // The label alone does not tell which button is the primary one, so this looks for an
    // accent-filled rectangle around the label's centre.
    const bool filled = std::any_of(rec.begin(), rec.end(), [&](const Shape& s) {
        return s.kind == Shape::Kind::Rect && s.fill == editors::dark_palette().accent &&
               s.rect.contains(primary->rect.center());
    });
    EXPECT_TRUE(filled) << "the primary button is filled with the accent";

    fs::remove(version(5));
    // A single frame must drop the row, the cache entry and the selection together. Otherwise the
    // button would go on offering a version whose file is gone.
    rec = h.record(body());
    EXPECT_EQ(painted_text(rec, "Version 5"), nullptr);
    EXPECT_EQ(painted_text(rec, "Restore version 5"), nullptr);
    EXPECT_NE(painted_text(rec, "Restore"), nullptr);
    EXPECT_EQ(cache().count(version(5)), 0u);
    EXPECT_EQ(cache().count(version(6)), 1u);
    EXPECT_EQ(selected(), nullptr);
}

TEST_F(VersionsHost, WithoutAFileOrWithoutVersionsOnlyCloseIsOffered) {
    PaintRecording rec = settle();
    EXPECT_NE(painted_text(rec, "No earlier version yet: they appear from the second save."), nullptr);
    EXPECT_NE(painted_text(rec, "0 versions kept"), nullptr);
    EXPECT_NE(painted_text(rec, "Close"), nullptr);
    EXPECT_EQ(painted_text(rec, "Restore"), nullptr);

    // Without a path the document has no place for versions, so both the hint and the footer's
    // count change, even though the Versions folder still exists on disk.
    doc.path.reset();
    rec = settle();
    EXPECT_NE(painted_text(rec, "Save the project once to start keeping versions."), nullptr);
    EXPECT_NE(painted_text(rec, "Close"), nullptr);
    EXPECT_EQ(painted_text(rec, "Restore"), nullptr);
    const auto texts = test::painted_texts(rec);
    EXPECT_TRUE(std::none_of(texts.begin(), texts.end(), [](const std::string& t) { return t.ends_with("kept"); }));

    click("Close");
    EXPECT_FALSE(open());
}

TEST_F(VersionsHost, ADoubleClickRestoresAtOnceKeepingTheWindowOpenAndTheRowSelected) {
    const Project seven = song(3, 20);
    write(7, json_of(seven));
    write(6, "not json");
    settle();
    double_click("Version 7");
    EXPECT_EQ(doc.project().tracks.size(), 3u);
    ASSERT_EQ(doc.history.undo_stack.size(), 1u);
    // The undo label takes the file's name without its extension, while the notice gives only the
    // version number.
    EXPECT_EQ(doc.history.undo_stack.back().label, "Restore Song v7");
    ASSERT_FALSE(doc.notices.empty());
    EXPECT_EQ(doc.notices.back().text, "Version 7 restored");
    EXPECT_TRUE(open());
    ASSERT_NE(selected(), nullptr);
    EXPECT_EQ(*selected(), version(7));

    // The same version again: nothing recorded, the same notice.
    click("Restore version 7");
    EXPECT_EQ(doc.history.undo_stack.size(), 1u);
    EXPECT_EQ(doc.notices.back().text, "Version 7 restored");

    // A file that is not a project gives a notice with the reason, and the three tracks restored
    // before stay in place.
    double_click("Version 6");
    EXPECT_TRUE(doc.notices.back().text.starts_with("Cannot restore this version: not an Orvella project: "))
        << doc.notices.back().text;
    EXPECT_EQ(doc.project().tracks.size(), 3u);
    EXPECT_TRUE(open());
}

TEST_F(VersionsHost, OpeningTheWindowAgainForgetsTheSelectionButNotWhatWasRead) {
    write(4, json_of(song(1, 1)));
    settle();
    click("Version 4");
    ASSERT_NE(selected(), nullptr);
    click("Close");
    EXPECT_FALSE(open());
    // Opens through the function rather than by setting the flag as the fixture does, since
    // opening is what has to start without a selection. The cache outlives the closed window, so
    // version 4 is still read just once.
    open_versions_window(h.ui());
    EXPECT_TRUE(open());
    const PaintRecording rec = settle();
    EXPECT_EQ(selected(), nullptr);
    EXPECT_EQ(painted_text(rec, "Restore version 4"), nullptr);
    EXPECT_EQ(reads[version(4)], 1);
}

} // namespace
} // namespace orvella::ui
