#include "orvella/ui/document/unsaved_renders.hpp"

#include "orvella/core/file_path.hpp"
#include "orvella/engine/media/media_key.hpp"

#include <algorithm>

namespace orvella::ui {

namespace fs = std::filesystem;

namespace {

bool same_file(const fs::path& a, const fs::path& b) {
    return paths_equal(a.native(), b.native());
}

} // namespace

UnsavedRenders& UnsavedRenders::operator=(UnsavedRenders&& other) noexcept {
    if (this != &other) {
        let_go();
        files_ = std::exchange(other.files_, {});
        autosave_ = std::exchange(other.autosave_, {});
    }
    return *this;
}

void UnsavedRenders::add(fs::path file) {
    if (std::none_of(files_.begin(), files_.end(),
                     [&](const fs::path& held) { return same_file(held, file); }))
        files_.push_back(std::move(file));
}

void UnsavedRenders::saved(const Project& saved, const fs::path& project_file) {
    if (files_.empty())
        return;
    // What a save names is what opening it plays: its sources and the
    // reference file, resolved as the player resolves them.
    for (const std::string& named : engine::project_media_paths(saved, project_file))
        keep(fs::path(named));
}

void UnsavedRenders::carried(const fs::path& file) {
    keep(file);
}

void UnsavedRenders::autosave_at(const std::optional<fs::path>& file) {
    autosave_ = file;
}

void UnsavedRenders::keep(const fs::path& file) {
    std::erase_if(files_, [&](const fs::path& held) { return same_file(held, file); });
}

void UnsavedRenders::let_go() noexcept {
    if (files_.empty())
        return;
    std::error_code error;
    // A recovery of the autosave may name any of them.
    if (!(autosave_ && fs::exists(fs::symlink_status(*autosave_, error)))) {
        for (const fs::path& file : files_)
            fs::remove(file, error);
    }
    files_.clear();
}

} // namespace orvella::ui
