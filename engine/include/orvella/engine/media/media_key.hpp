#pragma once
/** Media keys: the names under which the media pool keeps audio.

    A key is a file path, optionally followed by "#orvella-edits=" and the
    number of the clip's edit list (16 lowercase hex digits), optionally
    followed by "#orvella-stretch=" with the stretch factor (6 decimals), a
    comma and the pitch shift in semitones (3 decimals). Keys compare as paths,
    component by component, so "/a//b.wav" and "/a/b.wav" are one key.  [ui] */

#include "orvella/core/clip.hpp"
#include "orvella/core/project.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::engine {

/** Hash of a key that agrees with paths_equal: separators, repeated
    separators and "." components do not count.  [any] */
struct MediaKeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const noexcept;
};

/** Component-wise key equality (paths_equal).  [any] */
struct MediaKeyEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept;
};

/** Whether the clip plays a stretched or pitch-shifted variant: stretch off 1
    by more than 1e-9 or pitch off 0 by more than 1e-6 semitones.  [any] */
bool clip_is_stretched(const Clip& clip) noexcept;

/** The stretch suffix of a clip, "#orvella-stretch=1.500000,0.000".  [any] */
std::string stretch_suffix(double stretch, float pitch_semitones);

/** The key of one clip: its source's path (resolved against the project
    file's folder when a project file is given), with the edits suffix when at
    least one edit entry is on (registering the list) and the stretch suffix
    when stretched. None when the clip's source is not in the project.  [ui] */
std::optional<std::string> clip_media_path(const Project& project,
                                           const std::optional<std::filesystem::path>& project_file,
                                           const Clip& clip);

/** Every key the project needs: each source in id order (used or not), the
    reference track's file, then the key of every clip that is stretched or
    carries edits, each key once.  [ui] */
std::vector<std::string> project_media_paths(const Project& project,
                                             const std::optional<std::filesystem::path>& project_file);

} // namespace orvella::engine
