/*
 * Checks the conversions on both sides of a native file dialog without opening one. A launch
 * becomes a request through native_dialog_request, and zenity_arguments turns a request into an
 * argument list. On the way back, zenity_paths splits the printed text into paths and
 * shape_dialog_answer adjusts them to the launch's kind. The tables hold literal values, so a
 * changed title, filter or extension needs its row changed too.
 */
#include "orvella/ui/dialogs/file_dialog_kinds.hpp"
#include "orvella/ui/dialogs/zenity_dialogs.hpp"

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;
using Op = DialogOperation;

// The import and locate rows share this list. The trigger and rig rows spell out shorter ones, so
// a format added here is not expected there.
const std::vector<std::string> audio{ "wav", "wave", "aif", "aiff", "aifc", "flac", "mp3", "mp2", "ogg", "oga",
                                      "caf", "m4a", "m4b", "aac",  "mp4",  "mov",  "mka", "mkv", "webm" };

TEST(FileDialogKinds, EachKindShowsItsDialog) {
    struct Case {
        FileDialogLaunch launch;
        NativeDialogRequest expected;
        bool several;
    };
    FileDialogLaunch export_window{ "export", FileDialogKind::Export, "Song", "Exporter", "WAV 24-bit", { "wav" } };
    // The trailing true turns an effect-file launch into a folder pick, which has no filter, so
    // "nam" is dropped from the request. The next launch has the same kind without the flag: it
    // opens a file, and its title doubles as the filter's label.
    FileDialogLaunch amp_slot{ "effect-file:1", FileDialogKind::EffectFile, "Amp captures", {}, {}, { "nam" }, true };
    FileDialogLaunch ir_slot{ "effect-file:2", FileDialogKind::EffectFile, "Impulse", {}, {}, { "wav", "flac" } };
    // Suggested names come without an extension and the request adds it: "Song" becomes
    // "Song.kesto" or "Song.mid". For the archive the name gains ".tar.gz" while the filter holds
    // just "gz".
    const Case cases[] = {
        { { "open-project-tab", FileDialogKind::OpenProject },
          { Op::OpenFile, "Open project", std::nullopt, { { "Orvella project", { "kesto" } } } }, false },
        { { "save-project", FileDialogKind::SaveProject, "Song" },
          { Op::SaveFile, "Save project", "Song.kesto", { { "Orvella project", { "kesto" } } } }, false },
        { { "import-audio", FileDialogKind::ImportAudio },
          { Op::OpenFiles, "Import audio", std::nullopt, { { "Audio", audio } } }, true },
        { { "import-midi", FileDialogKind::ImportMidi },
          { Op::OpenFile, "Import MIDI file", std::nullopt, { { "MIDI file", { "mid", "midi" } } } }, false },
        { { "export-midi", FileDialogKind::ExportMidi, "Song" },
          { Op::SaveFile, "Export MIDI file", "Song.mid", { { "MIDI file", { "mid" } } } }, false },
        { { "archive", FileDialogKind::Archive, "Song" },
          { Op::SaveFile, "Archive project", "Song.tar.gz", { { "Project archive", { "gz" } } } }, false },
        { export_window, { Op::SaveFile, "Exporter", "Song.wav", { { "WAV 24-bit", { "wav" } } } }, false },
        { { "export-track", FileDialogKind::ExportTrack, "Demo - Bass", {}, {}, { "opus" } },
          { Op::SaveFile, "Export track", "Demo - Bass.opus", { { "Audio file", { "opus" } } } }, false },
        { { "nam-captures", FileDialogKind::NamCaptures },
          { Op::OpenFiles, std::nullopt, std::nullopt, { { "NAM captures", { "nam" } } } }, true },
        { { "nam-folder", FileDialogKind::NamFolder }, { Op::PickFolder, std::nullopt, std::nullopt, {} }, false },
        { { "trigger-own-file", FileDialogKind::TriggerOwnFile },
          { Op::OpenFile, std::nullopt, std::nullopt,
            { { "Audio", { "wav", "flac", "aif", "aiff", "ogg", "mp3" } } } }, false },
        { { "plugin-folder", FileDialogKind::PluginFolder },
          { Op::PickFolder, "Plugin folder", std::nullopt, {} }, false },
        { { "locate", FileDialogKind::LocateAudio },
          { Op::OpenFile, "Locate audio file", std::nullopt, { { "Audio", audio } } }, false },
        { amp_slot, { Op::PickFolder, "Amp captures", std::nullopt, {} }, false },
        { ir_slot, { Op::OpenFile, "Impulse", std::nullopt, { { "Impulse", { "wav", "flac" } } } }, false },
        { { "rig-ir", FileDialogKind::RigIr },
          { Op::OpenFile, std::nullopt, std::nullopt, { { "Impulse response", { "wav", "flac", "aif", "aiff" } } } },
          false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.launch.key);
        EXPECT_EQ(native_dialog_request(c.launch), c.expected);
        // Takes the kind alone, so both effect-file launches give the same result although one
        // picks a folder.
        EXPECT_EQ(answers_several_paths(c.launch.kind), c.several);
    }
}

TEST(FileDialogKinds, SavedProjectsLandInAFolderOfTheirName) {
    struct Case {
        fs::path chosen, saved;
    };
    // The last extension is cut, whatever it is, and the rest names both folder and file:
    // "My.Song" gives "My/My.kesto". A parent that already has the name is reused, so saving
    // "Song/Song.kesto" again does not nest it deeper.
    const Case cases[] = {
        { "Music/Song.kesto", "Music/Song/Song.kesto" },
        { "Song/Song.kesto", "Song/Song.kesto" },
        { "Music/Song", "Music/Song/Song.kesto" },
        { "Song/Take.wav", "Song/Take/Take.kesto" },
        { "Music/My.Song", "Music/My/My.kesto" },
        // The folder's name is compared byte for byte.
        { "Song/song.kesto", "Song/song/song.kesto" },
        { "Song.kesto", "Song/Song.kesto" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        EXPECT_EQ(save_project_answer(c.chosen), c.saved);
        EXPECT_EQ(shape_dialog_answer(FileDialogKind::SaveProject, { c.chosen }), std::vector<fs::path>{ c.saved });
    }
    EXPECT_TRUE(shape_dialog_answer(FileDialogKind::SaveProject, {}).empty()) << "nothing chosen stays nothing";
    // An export keeps the path as chosen, even with a foreign extension.
    EXPECT_EQ(shape_dialog_answer(FileDialogKind::ExportMidi, { "a/b.txt" }), std::vector<fs::path>{ "a/b.txt" });
}

TEST(ZenityDialogs, EveryValueIsAnArgumentOfItsOwn) {
    struct Case {
        NativeDialogRequest request;
        std::vector<std::string> args;
    };
    // The leading dash, spaces, quotes and shell syntax must come through unchanged inside one
    // argument, with no quoting added.
    const std::string odd = "-my \"odd\" 'song' $(x).kesto";
    // Several paths are requested with a newline between them because zenity_paths splits on
    // newlines; zenity's default separator is "|".
    const Case cases[] = {
        { { Op::SaveFile, "Save project", odd, { { "Orvella project", { "kesto" } } } },
          { "--file-selection", "--save", "--title=Save project", "--filename=" + odd,
            "--file-filter=Orvella project | *.kesto" } },
        { { Op::OpenFiles, std::nullopt, std::nullopt, { { "Audio", { "wav", "flac" } } } },
          { "--file-selection", "--multiple", "--separator=\n", "--file-filter=Audio | *.wav *.flac" } },
        { { Op::PickFolder, "-folder", std::nullopt, {} }, { "--file-selection", "--directory", "--title=-folder" } },
        { { Op::OpenFile, std::nullopt, std::nullopt, {} }, { "--file-selection" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(zenity_arguments(c.request), c.args);

    EXPECT_EQ(zenity_paths("/a b/c.wav\n/d \"e\".wav\n"), (std::vector<fs::path>{ "/a b/c.wav", "/d \"e\".wav" }));
    // Blank lines yield no path, so a trailing newline adds no empty entry.
    EXPECT_EQ(zenity_paths("/x\n\n"), std::vector<fs::path>{ "/x" });
    EXPECT_TRUE(zenity_paths("").empty());
}

} // namespace
} // namespace orvella::ui
