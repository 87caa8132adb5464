#pragma once
// The media of a project loaded as the render command loads them: nothing
// is drawn, so no waveform overviews, and the loads may use every processor
// but one. Returns once no file is still loading.

#include "orvella/core/project.hpp"
#include "orvella/engine/media/media_key.hpp"
#include "orvella/engine/media/media_pool.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace orvella::bench {

inline void load_media_for_render(engine::MediaPool& pool, const Project& project,
                                  const std::filesystem::path& project_file) {
    pool.set_make_peaks(false);
    pool.use_offline_loader_limit();
    const auto keys = engine::project_media_paths(project, project_file);
    pool.sync(keys);
    for (;;) {
        pool.poll();
        const bool ready = std::all_of(keys.begin(), keys.end(), [&](const std::string& k) {
            const engine::MediaEntry* e = pool.entry(k);
            return e != nullptr && e->state != engine::LoadState::Loading;
        });
        if (ready)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace orvella::bench
