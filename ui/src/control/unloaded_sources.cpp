/*
 * Turns media files that could not be loaded into readable notes and adds them to a tool's JSON
 * answer.
 */
#include "control/unloaded_sources.hpp"

#include <fmt/format.h>

namespace orvella::ui {

std::vector<std::string> unloaded_source_notes(const Document& document, const std::set<std::uint64_t>* only) {
    std::vector<std::string> notes;
    for (const MissingMedia& missing : document.media_files()) {
        // A null `only` lets every file through, whereas an empty set lets none through.
        if (only != nullptr && !only->contains(missing.source_id))
            continue;
        notes.push_back("cannot load " + missing.path + ": " + missing.error);
    }
    return notes;
}

std::string joined_notes(const std::vector<std::string>& notes) {
    return fmt::format("{}", fmt::join(notes, "; "));
}

void note_unloaded_sources(const Document& document, json& answer) {
    add_notes(answer, unloaded_source_notes(document));
}

void add_notes(json& answer, const std::vector<std::string>& notes) {
    // Answers that are not objects have no place for notes and stay unchanged.
    if (!answer.is_object() || notes.empty())
        return;
    if (const auto list = answer.find("notes"); list != answer.end() && list->is_array()) {
        for (const std::string& note : notes)
            list->push_back(note);
        return;
    }
    // A picture's answer becomes an image and its caption: the caption is
    // what the assistant reads.
    const char* member = answer.contains("image_png") ? "text" : "note";
    std::vector<std::string> all;
    // Text already there is kept in front: "a" with the notes "b" and "c" becomes "a; b; c". A
    // member that is not a string is replaced.
    if (const auto held = answer.find(member); held != answer.end() && held->is_string())
        all.push_back(held->get<std::string>());
    all.insert(all.end(), notes.begin(), notes.end());
    answer[member] = joined_notes(all);
}

} // namespace orvella::ui
