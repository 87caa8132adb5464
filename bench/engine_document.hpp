#pragma once
// A project opened as the window opens it: the system's folders and a real
// engine link, for benchmarks whose frames read the running engine (meters,
// load errors, plug-in parameters).

#include <orvella/ui/document/document.hpp>

#include <optional>
#include <utility>

namespace orvella::bench {

inline ui::Document engine_document(Project project) {
    ui::DocumentEnv env = ui::DocumentEnv::system();
    env.make_engine = ui::make_engine_link;
    return ui::Document::create(std::move(project), std::nullopt, ui::AppFolders{}, false, env);
}

} // namespace orvella::bench
