/*
 * Checks how media paths are shortened for storing, resolved again on loading, and how the path of
 * a new project file is formed, all by comparing paths that need not exist on disk.
 */
#include "orvella/core/project_paths.hpp"

#include <gtest/gtest.h>

namespace orvella {
namespace {

namespace fs = std::filesystem;

TEST(ProjectPaths, MediaPathsAreStoredRelativeToTheProjectFolderOnly) {
    struct Case {
        const char* project;
        const char* media;
        const char* stored;
    };
    // The last row has a project path without a folder, so there is nothing to strip and the media
    // path stays as given.
    const Case cases[] = {
        { "/x/song.kesto", "/x/Audio Files/a.wav", "Audio Files/a.wav" },
        { "/x/song.kesto", "/xy/a.wav", "/xy/a.wav" }, // no partial component match
        { "/x/song.kesto", "/elsewhere/a.wav", "/elsewhere/a.wav" },
        { "/x/y/song.kesto", "/x/a.wav", "/x/a.wav" }, // above the folder stays absolute
        { "song.kesto", "Audio Files/a.wav", "Audio Files/a.wav" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.project) + " " + c.media);
        EXPECT_EQ(relative_media_path(c.project, c.media), fs::path(c.stored));
    }
}

TEST(ProjectPaths, StoredPathsResolveAgainstTheProjectFolder) {
    EXPECT_EQ(resolve_media_path("/x/song.kesto", "Audio Files/a.wav"),
              fs::path("/x/Audio Files/a.wav"));
    // Without a project folder the stored path stays relative.
    EXPECT_EQ(resolve_media_path("song.kesto", "Audio Files/a.wav"), fs::path("Audio Files/a.wav"));
    // An absolute stored path wins over the project folder, which is what files outside it rely
    // on.
    EXPECT_EQ(resolve_media_path("/x/song.kesto", "/abs/a.wav"), fs::path("/abs/a.wav"));
    // A stored path made relative comes back to the same file.
    const fs::path project = "/music/My Song/My Song.kesto";
    const fs::path media = "/music/My Song/Audio Files/take (2).wav";
    EXPECT_EQ(resolve_media_path(project, relative_media_path(project, media)), media);
}

TEST(ProjectPaths, NewProjectFileLiesInAFolderOfItsName) {
    // The name is used twice, for the folder and for the file inside it.
    EXPECT_EQ(project_file_in_folder("/music", "My Song"),
              fs::path("/music/My Song/My Song.kesto"));
}

} // namespace
} // namespace orvella
