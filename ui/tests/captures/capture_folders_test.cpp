/*
 * Checks the way from a list of capture folders to the captures found in them, on real files in
 * temporary folders. The list comes from a JSON file or, when that is missing or unusable, from
 * default folders, and adding the library folder may write it back. The walk then goes through the
 * listed folders and yields one entry for each usable capture or impulse response. Reading a
 * single file is tested apart, because there a refusal carries a reason, while the walk just
 * leaves the file out.
 */
#include "orvella/testing/sparse_file.hpp"
#include "orvella/testing/temp_dir.hpp"
#include "orvella/ui/captures/capture_library.hpp"
#include "support/capture_files.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;

/** A throw-away configuration and home folder. */
struct Places {
    // Must stay declared before places, whose initialiser uses it: members are initialised in the
    // order of their declaration. Neither the config nor the home folder is created here, so a
    // test starts with no list file.
    testing::TempDir dir;
    CapturePlaces places{ dir / "config", dir / "home" };
    fs::path library() const { return dir / "config/orvella/nam"; }
    fs::path list_file() const { return dir / "config/orvella/nam-folders.json"; }
};

TEST(CaptureFolders, ListFileOrTheDefaultList) {
    struct Case {
        const char* name;
        std::optional<std::string> file;
        bool defaults;
    };
    // A file that is not wholly a JSON array of strings counts as no list at all: one wrong
    // element or text after the array drops everything. An empty array is valid and means that no
    // folders are wanted, so the defaults must not come back for it.
    const Case cases[] = {
        { "no file", std::nullopt, true },
        { "an object", R"({"a": "/x"})", true },
        { "a number", "7", true },
        { "an array with a number", "[1]", true },
        { "an array followed by text", R"(["/x"] ["/y"])", true },
        { "not UTF-8", "[\"/\xff\"]", true },
        { "empty array", " [ ] \n", false },
    };
    for (const auto& c : cases) {
        // Made anew for each case, so that the "no file" case and the defaults can't be touched by
        // what another case wrote.
        Places p;
        if (c.file)
            test::write_text(p.list_file(), *c.file);
        const auto folders = read_capture_folders(p.places);
        if (c.defaults)
            EXPECT_EQ(folders, std::vector<fs::path>{ p.library() }) << c.name;
        else
            EXPECT_TRUE(folders.empty()) << c.name;
    }
    // With neither a configuration nor a home folder there is nothing to build a default from, so
    // the list is empty.
    EXPECT_TRUE(read_capture_folders(CapturePlaces{ std::nullopt, std::nullopt }).empty());
}

TEST(CaptureFolders, LibraryFolderJoinsTheListOnlyWhenMissing) {
    {
        // Without a list file the defaults apply, and they hold the library already. Asking for
        // the folder therefore writes no list, and it doesn't create the folder either.
        Places p;
        EXPECT_EQ(capture_library_folder(p.places), p.library());
        EXPECT_FALSE(fs::exists(p.list_file()));
        EXPECT_FALSE(fs::exists(p.library()));
    }
    {
        Places p;
        // A valid list without the library gets it appended and is written back, with two spaces
        // of indent and no newline at the end.
        test::write_text(p.list_file(), "[]");
        EXPECT_EQ(capture_library_folder(p.places), p.library());
        EXPECT_EQ(test::read_text(p.list_file()), "[\n  \"" + p.library().string() + "\"\n]");
    }
    {
        Places p;
        // The trailing "//" still names the library folder, so the list counts as complete. The
        // file must stay byte for byte as it was, doubled slash included.
        const std::string listed = "[\n  \"/music/caps\",\n  \"" + p.library().string() + "//\"\n]";
        test::write_text(p.list_file(), listed);
        EXPECT_EQ(capture_library_folder(p.places), p.library());
        EXPECT_EQ(test::read_text(p.list_file()), listed);
    }
    {
        // A list that could not be read is kept aside when it is replaced.
        Places p;
        // "[1]" reads as the default list, which holds the library, so the first call has nothing
        // to write and the bad file stays in place. Only the explicit write below replaces it, and
        // that moves the old text to ".invalid".
        test::write_text(p.list_file(), "[1]");
        EXPECT_EQ(capture_library_folder(p.places), p.library());
        EXPECT_FALSE(fs::exists(p.list_file().string() + ".invalid"));
        EXPECT_TRUE(write_capture_folders(p.places, { p.library(), "/music" }).ok());
        EXPECT_EQ(test::read_text(p.list_file().string() + ".invalid"), "[1]");
        EXPECT_EQ(read_capture_folders(p.places), (std::vector<fs::path>{ p.library(), "/music" }));
    }
    EXPECT_FALSE(capture_library_folder(CapturePlaces{ std::nullopt, std::nullopt }));
}

TEST(CaptureFolders, DefaultFoldersOfDocumentsAndHome) {
    Places p;
    // Papers is not a usual name for the documents folder, so it can be found only through the
    // XDG_DOCUMENTS_DIR line of user-dirs.dirs.
    const fs::path docs = p.dir / "home/Papers";
    for (const auto& folder : { docs / "NAM", docs / "TONE3000", p.dir / "home/Neural Amp Modeler" })
        fs::create_directories(folder);
    // A default place counts only when it is a folder; this plain file has a fitting name and must
    // still be left out.
    test::write_text(p.dir / "home/NAM", "a file, not a folder");
    test::write_text(p.dir / "config/user-dirs.dirs", "# written by a tool\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                         "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    // The order is part of the result: the library, then the folders under documents, then those
    // under home. The library is listed although it doesn't exist yet, unlike the others, which
    // have to be there.
    const std::vector<fs::path> expected{ p.library(), docs / "NAM", docs / "TONE3000",
                                          p.dir / "home/Neural Amp Modeler" };
    EXPECT_EQ(read_capture_folders(p.places), expected);
}

TEST(CaptureFolders, DocumentsFolderOfUserDirs) {
    const fs::path home = "/home/ann";
    // The value must be quoted and either absolute or under $HOME. "$HOME/" alone names the home
    // folder itself and counts as no documents folder. The key must match whole, so the one ending
    // in DIRS is passed over, and of two assignments the later wins: "/a" then "/b" gives "/b".
    const std::vector<std::pair<std::string, std::optional<fs::path>>> cases{
        { "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"", home / "Documents" },
        { "  XDG_DOCUMENTS_DIR = \"/data/My \\\"Docs\\\"\"  ", fs::path("/data/My \"Docs\"") },
        { "XDG_DOCUMENTS_DIR=\"$HOME/\"", std::nullopt },
        { "XDG_DOCUMENTS_DIR=\"relative/docs\"", std::nullopt },
        { "XDG_DOCUMENTS_DIR=$HOME/Documents", std::nullopt },
        { "#XDG_DOCUMENTS_DIR=\"/x\"", std::nullopt },
        { "XDG_DOCUMENTS_DIRS=\"/x\"", std::nullopt },
        { "XDG_DOCUMENTS_DIR=\"/a\"\nXDG_DOCUMENTS_DIR=\"/b\"", fs::path("/b") },
    };
    for (const auto& [text, folder] : cases)
        EXPECT_EQ(documents_folder_in(text, home), folder) << text;
    // $HOME can't be replaced without a home folder, so the line yields nothing instead of a path
    // with the variable left in it.
    EXPECT_EQ(documents_folder_in("XDG_DOCUMENTS_DIR=\"$HOME/D\"", std::nullopt), std::nullopt);
}

TEST(CaptureFolders, ListTextRoundTrips) {
    // The quotes in the second path have to be escaped in the JSON and come back as plain quotes
    // on reading.
    const std::vector<fs::path> folders{ "/a", "/b \"q\"" };
    const auto text = capture_folders_text(folders);
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(*text, "[\n  \"/a\",\n  \"/b \\\"q\\\"\"\n]");
    EXPECT_EQ(read_capture_folders_text(*text).value(), folders);
    EXPECT_EQ(capture_folders_text({}).value(), "[]");
    // A path on Linux may hold any bytes but JSON text must be UTF-8, so such a path fails with an
    // error and isn't written in an altered form.
    EXPECT_EQ(capture_folders_text({ fs::path("/\xff") }).error().message, "path contains invalid UTF-8 characters");
}

// Sorted so that the tests don't depend on the order of the walk. Duplicates are kept, so a file
// found twice shows up as an extra title.
std::vector<std::string> titles(const std::vector<CaptureInfo>& found) {
    std::vector<std::string> out;
    for (const auto& info : found)
        out.push_back(info.title);
    std::sort(out.begin(), out.end());
    return out;
}

TEST(CaptureWalk, FindsCapturesAndImpulseResponses) {
    testing::TempDir dir;
    const fs::path root = dir / "Cabs";
    // The extension is matched without regard to case. Four bytes are no playable sound, so being
    // listed shows that the walk doesn't judge the content of a WAV file.
    test::write_text(root / "4x12 V30.WAV", "RIFF");
    test::write_text(root / "a.Nam", test::small_capture(R"("name": "A")"));
    // A leading dot doesn't hide a file, though it does hide a folder, as .hidden shows below.
    // With no name in its metadata the capture is titled by its file stem, ".x".
    test::write_text(root / ".x.nam", test::small_capture());
    // For std::filesystem a name that is only ".nam" is all stem and has no extension, so this is
    // not taken for a capture.
    test::write_text(root / ".nam", test::small_capture());
    test::write_text(root / "broken.nam", "{");
    test::write_text(root / "no model.nam", "{}");
    test::write_text(root / "linear.nam", test::k_linear_capture);
    test::write_text(root / "notes.txt", test::small_capture());
    test::write_text(root / ".hidden/h.nam", test::small_capture());
    fs::path deep = root;
    // Each level lies one folder deeper and holds one capture. Level 8 is still found and level 9
    // is not, which pins the depth limit at eight folders below the listed one.
    for (int level = 1; level <= 9; ++level) {
        deep /= "d" + std::to_string(level);
        test::write_text(deep / ("level " + std::to_string(level) + ".nam"), test::small_capture());
    }
    const auto found = walk_capture_folders({ root });
    EXPECT_EQ(titles(found), (std::vector<std::string>{ ".x", "4x12 V30", "A", "level 1", "level 2", "level 3",
                                                        "level 4", "level 5", "level 6", "level 7", "level 8" }));
    const auto ir = std::find_if(found.begin(), found.end(), [](const CaptureInfo& i) { return i.title == "4x12 V30"; });
    ASSERT_NE(ir, found.end());
    EXPECT_EQ(ir->subtitle, "Cabs");
    EXPECT_EQ(ir->category_word, "Cabinets (IR)");
    EXPECT_FALSE(ir->gain);

    // A listed folder that doesn't exist adds nothing and doesn't make the walk fail.
    EXPECT_TRUE(walk_capture_folders({ dir / "missing" }).empty());
}

TEST(CaptureWalk, EachRealFolderOnce) {
    testing::TempDir dir;
    const fs::path lib = dir / "lib";
    test::write_text(lib / "x.nam", test::small_capture());
    // A relative link target is resolved from the folder holding the link, so "." leads back to
    // lib itself, as does ".." from lib/sub. A walk that followed these without remembering real
    // folders would list x and y again and again.
    fs::create_directory_symlink(".", lib / "here");
    fs::create_directory_symlink(".", lib / "here too");
    test::write_text(lib / "sub/y.nam", test::small_capture());
    fs::create_directory_symlink("..", lib / "sub/up");
    test::write_text(dir / "outside/z.nam", test::small_capture());
    fs::create_symlink(dir / "outside/z.nam", lib / "linked.nam");
    test::write_text(dir / "other/w.nam", test::small_capture());
    fs::create_directory_symlink(dir / "other", lib / "to other");

    // Both listed folders are reached through links as well; each file
    // comes once, the linked one under the link's name.
    const auto found = walk_capture_folders({ lib, dir / "other", lib / "sub" });
    EXPECT_EQ(titles(found), (std::vector<std::string>{ "linked", "w", "x", "y" }));
}

TEST(CaptureFile, RefusedWithItsReason) {
    testing::TempDir dir;
    // The document {"a": 1} takes columns 1 to 8 and the space column 9, so the stray x is at
    // column 10.
    test::write_text(dir / "bad.nam", "{\"a\": 1} x");
    // The byte e9 opens a longer sequence in UTF-8, and a quote can't continue it.
    test::write_text(dir / "latin.nam", "{\"name\": \"\xe9\"}");
    EXPECT_NE(read_capture_file(dir / "bad.nam").error().message.find("trailing characters at line 1 column 10"),
              std::string::npos);
    EXPECT_NE(read_capture_file(dir / "latin.nam").error().message.find("invalid UTF-8"), std::string::npos);
    test::write_text(dir / "latin outside.nam", "{\"a\": 1}\xe9");
    EXPECT_FALSE(read_capture_file(dir / "latin outside.nam").ok());
    EXPECT_FALSE(read_capture_file(dir / "missing.nam").ok());

    // JSON with metadata, but no model the rig's loader runs.
    struct Model {
        const char* text;
        const char* reason;
    };
    // The last model is well formed but short of weights. With every size at 1 it needs 1 for the
    // input, 2 for the convolution and its bias, 1 for the condition, 2 for the 1x1 layer and its
    // bias, 1 for the head and 1 for the head scale: 8 in all, where 2 are given.
    const Model models[] = {
        { test::k_linear_capture, "the architecture \"Linear\" is not supported" },
        { R"({"metadata": {"name": "A"}})", "the model names no architecture" },
        { R"({"architecture":"WaveNet","config":{"layers":[{"input_size":1,"condition_size":1,"head_size":1,)"
          R"("channels":1,"kernel_size":1,"dilations":[1],"activation":"Tanh","gated":false,"head_bias":false}],)"
          R"("head_scale":1.0},"weights":[1,2]})",
          "the model has 2 weights where its layers need 8" },
    };
    for (const Model& m : models) {
        SCOPED_TRACE(m.text);
        test::write_text(dir / "model.nam", m.text);
        const auto read = read_capture_file(dir / "model.nam");
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().message, (dir / "model.nam").string() + ": " + m.reason);
    }
    // The path refused in each round above now holds a usable model and reads well, so the
    // refusals came from the content and not from the name.
    test::write_text(dir / "model.nam", test::small_capture(R"("name": "Runs")"));
    ASSERT_TRUE(read_capture_file(dir / "model.nam").ok());
    EXPECT_EQ(read_capture_file(dir / "model.nam").value().title, "Runs");

    // Sized beyond a model without writing its bytes.
    const fs::path huge = dir / "huge.nam";
    // One byte over the limit is the smallest size to be refused, and the message has to state
    // that size.
    ASSERT_TRUE(testing::make_sparse(huge, max_capture_file_bytes + 1));
    const auto refused = read_capture_file(huge);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().message.find(std::to_string(max_capture_file_bytes + 1) + " bytes"), std::string::npos);
}

} // namespace
} // namespace orvella::ui
