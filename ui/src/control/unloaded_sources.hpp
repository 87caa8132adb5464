#pragma once
/** The assistant tools' word on sources that could not be loaded: a project
    whose audio failed to load plays without it, so a tool that answers from
    what it heard (or opened, imported or exported) says so in its answer,
    since the assistant does not see the window's notice or the log.  [ui] */

#include "orvella/ui/control/tool_args.hpp"
#include "orvella/ui/document/document.hpp"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace orvella::ui {

/** "cannot load {path}: {why}" for each source of the project whose media
    failed to load, in source order; for the sources of `only` when given.  [ui] */
std::vector<std::string> unloaded_source_notes(const Document& document,
                                               const std::set<std::uint64_t>* only = nullptr);

/** Adds the notes of unloaded_source_notes to a tool's answer object: to its
    "notes" list when it has one, to a picture's caption, else to its "note"
    (after a note it already holds, joined by "; "). Other answers are left
    alone.  [ui] */
void note_unloaded_sources(const Document& document, json& answer);

/** Adds notes to a tool's answer object as note_unloaded_sources does.  [ui] */
void add_notes(json& answer, const std::vector<std::string>& notes);

/** Joins notes with "; ".  [any] */
std::string joined_notes(const std::vector<std::string>& notes);

} // namespace orvella::ui
