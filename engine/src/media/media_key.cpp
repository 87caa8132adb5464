/*
 * Builds the keys that name a project's media: the resolved path, then the edits number, then the
 * stretch suffix, each added only when the clip needs it. Making a key for a clip with active
 * edits also registers its list, so the key can be traced back to the list later. Collecting a
 * project's keys relies on the hash and equality pair to drop clip keys that name the same media.
 */
#include "orvella/engine/media/media_key.hpp"

#include "orvella/core/media_key.hpp"

#include "orvella/core/file_path.hpp"
#include "orvella/core/project_paths.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <unordered_set>

namespace orvella::engine {
namespace {

std::string resolved_path(const std::optional<std::filesystem::path>& project_file,
                          const FilePath& stored) {
    if (!project_file)
        return stored.str();
    return resolve_media_path(*project_file, stored.fs()).native();
}

} // namespace

std::size_t MediaKeyHash::operator()(std::string_view key) const noexcept {
    // FNV-1a over the path's components as `hash_path` feeds them: every
    // spelling `paths_equal` takes as one path hashes alike.
    std::size_t hash = 1469598103934665603ull;
    hash_path(key, [&hash](std::string_view run) {
        for (const char c : run) {
            // The cast keeps bytes above 0x7F from being sign-extended where char is signed, which
            // would flip the upper bits of the hash.
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ull;
        }
    });
    return hash;
}

bool MediaKeyEqual::operator()(std::string_view a, std::string_view b) const noexcept {
    return paths_equal(a, b);
}

bool clip_is_stretched(const Clip& clip) noexcept {
    // The tolerances let rounding leftovers pass as neutral: a stretch of 1.000000000001 is not
    // stretched, 1.001 is.
    return std::fabs(clip.stretch - 1.0) > 1e-9 || std::fabs(clip.pitch) > 1e-6f;
}

// A stretch of 1.25 and a pitch of -2 end in "1.250000,-2.000". Values that round to the same
// digits share a key.
std::string stretch_suffix(double stretch, float pitch_semitones) {
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "%.6f,%.3f", stretch, static_cast<double>(pitch_semitones));
    std::string suffix(k_stretch_marker);
    suffix.append(numbers);
    return suffix;
}

std::optional<std::string> clip_media_path(const Project& project,
                                           const std::optional<std::filesystem::path>& project_file,
                                           const Clip& clip) {
    const auto source = project.sources.find(clip.source);
    if (source == project.sources.end())
        return std::nullopt;
    std::string key = resolved_path(project_file, source->second.path);
    if (clip.edits) {
        const auto& entries = (*clip.edits)->entries;
        // A list whose entries are all off leaves the plain path, so the clip shares the unedited
        // media and nothing is registered.
        if (std::any_of(entries.begin(), entries.end(), [](const auto& e) { return e.on; }))
            key = register_edited_source(key, *clip.edits);
    }
    // Must come after the edits: split_media_key cuts at the stretch marker first and then removes
    // the edits from what stands before it.
    if (clip_is_stretched(clip))
        key += stretch_suffix(clip.stretch, clip.pitch);
    return key;
}

std::vector<std::string> project_media_paths(const Project& project,
                                             const std::optional<std::filesystem::path>& project_file) {
    std::vector<std::string> keys;
    std::unordered_set<std::string, MediaKeyHash, MediaKeyEqual> clip_keys;
    for (const auto& [id, source] : project.sources)
        keys.push_back(resolved_path(project_file, source.path));
    if (project.reference)
        keys.push_back(resolved_path(project_file, project.reference->path));
    for (const auto& track : project.tracks) {
        for (const Clip& clip : track->clips) {
            // Such a clip plays its source's plain path, which is already listed above.
            if (!clip_is_stretched(clip) && !clip.edits)
                continue;
            auto key = clip_media_path(project, project_file, clip);
            if (!key)
                continue;
            // Filled at the first clip that gets this far, so a project without such clips never
            // builds the set. Seeding it with the source paths keeps a clip whose edits are all
            // off from adding its path twice.
            if (clip_keys.empty())
                clip_keys.insert(keys.begin(), keys.end());
            // The set stores its own copy, which leaves the key free to be moved into the list.
            if (clip_keys.insert(*key).second)
                keys.push_back(std::move(*key));
        }
    }
    return keys;
}

} // namespace orvella::engine
