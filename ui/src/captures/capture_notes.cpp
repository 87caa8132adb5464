/*
 * Reads and writes the notes kept for captures as one JSON object whose keys are file paths.
 * Reading is all or nothing: one fault refuses the whole text, and loading then gives empty notes.
 * Saving therefore first makes the new text, then has an existing file checked by the same reader,
 * and stores only when both steps succeed.
 */
#include "orvella/ui/captures/capture_library.hpp"

#include "captures/set_aside.hpp"
#include "state/state_file.hpp"
#include "state/state_json.hpp"

#include "orvella/core/file_path.hpp"
#include "orvella/core/json/json_writer.hpp"
#include "orvella/core/log.hpp"
#include "orvella/core/text.hpp"
#include "captures/capture_log.hpp"


namespace orvella::ui {

namespace {

using captures::k_log_target;

// An absent member leaves the default of CaptureMeta. An unknown one is skipped, and since
// capture_notes_text does not write it, it is gone from the file after the next save.
CaptureMeta read_note(state_json::Pull& in) {
    CaptureMeta note;
    state_json::SeenMembers seen;
    in.object([&](std::string_view key) {
        if (key == "name") {
            // The numbers only tell the members apart; a new member needs one of its own.
            seen.mark(0);
            if (in.null_next())
                note.name.reset();
            else
                note.name = in.string();
        } else if (key == "category") {
            seen.mark(1);
            if (in.null_next()) {
                note.category.reset();
            } else {
                auto category = gear_category_from_name(in.string());
                // An unknown category word is a fault of the whole text, not just of this note:
                // read_capture_notes catches it and returns no notes at all.
                if (!category.ok())
                    state_json::fault(category.error().message);
                note.category = *category;
            }
        } else if (key == "favorite") {
            seen.mark(2);
            note.favorite = in.boolean();
        } else if (key == "hidden") {
            seen.mark(3);
            note.hidden = in.boolean();
        } else {
            in.skip();
        }
    });
    return note;
}

} // namespace

// Paths that compare_paths finds equal are one key in this order, even when they are spelled
// differently.
bool CapturePathOrder::operator()(const std::filesystem::path& a, const std::filesystem::path& b) const noexcept {
    return compare_paths(a.native(), b.native()) < 0;
}

Result<CaptureNotes> read_capture_notes(std::string_view text) {
    state_json::Pull in(text, 128);
    try {
        CaptureNotes notes;
        in.object([&](std::string_view key) {
            std::filesystem::path path{ std::string(key) };
            CaptureMeta note = read_note(in);
            // The later spelling of one path replaces the earlier note whole.
            notes.erase(path);
            // emplace would keep an entry that is already there, hence the erase before it; the
            // key also takes the later spelling this way.
            notes.emplace(std::move(path), std::move(note));
        });
        in.finish();
        return notes;
    } catch (const state_json::StateFault& fault) {
        const strict_json::Place at = in.here();
        return fail(fault.message + " at line " + std::to_string(at.line) + " column " + std::to_string(at.column()));
    }
}

// Each note is written with all four members, with null for an unset name or category. A single
// path that is not valid UTF-8 fails the whole text, so no shortened set of notes is saved.
Result<std::string> capture_notes_text(const CaptureNotes& notes) {
    if (notes.empty())
        return std::string("{}");
    std::string out = "{";
    bool first = true;
    for (const auto& [path, note] : notes) {
        if (!is_valid_utf8(path.native()))
            return fail("path contains invalid UTF-8 characters");
        out += first ? "\n  " : ",\n  ";
        first = false;
        project_file::append_json_string(out, path.native());
        out += ": {\n    \"name\": ";
        if (note.name)
            project_file::append_json_string(out, *note.name);
        else
            out += "null";
        out += ",\n    \"category\": ";
        if (note.category)
            project_file::append_json_string(out, gear_category_word(*note.category));
        else
            out += "null";
        out += ",\n    \"favorite\": ";
        out += note.favorite ? "true" : "false";
        out += ",\n    \"hidden\": ";
        out += note.hidden ? "true" : "false";
        out += "\n  }";
    }
    out += "\n}";
    return out;
}

std::optional<std::filesystem::path> captures_path() { return state_file_path("captures.json"); }

// No path, no text and a text with a fault all give empty notes; the caller cannot tell them
// apart.
CaptureNotes load_capture_meta_from(const std::optional<std::filesystem::path>& file) {
    const auto text = read_state_text(file);
    if (!text)
        return {};
    auto notes = read_capture_notes(*text);
    return notes.ok() ? std::move(notes).value() : CaptureNotes{};
}

CaptureNotes load_capture_meta() { return load_capture_meta_from(captures_path()); }

// Returns nothing, so the caller does not learn of a save that was given up; the reason goes to
// the log.
void save_capture_meta_to(const std::optional<std::filesystem::path>& file, const CaptureNotes& notes) {
    if (!file)
        return;
    const auto text = capture_notes_text(notes);
    if (!text.ok()) {
        log::warn(k_log_target, "cannot save " + file->string() + ": " + text.error().message);
        return;
    }
    // Loading turns an unreadable file into empty notes, and a save made from those would replace
    // whatever the file held. So the old text is checked first, and if this step fails the save is
    // given up before anything is stored.
    const auto kept = captures::set_aside_unreadable(*file, [](const std::string& old) -> std::optional<std::string> {
        auto parsed = read_capture_notes(old);
        return parsed.ok() ? std::nullopt : std::optional(parsed.error().message);
    });
    if (!kept.ok()) {
        log::warn(k_log_target, kept.error().message);
        return;
    }
    store_state_text(file, *text);
}

void save_capture_meta(const CaptureNotes& notes) { save_capture_meta_to(captures_path(), notes); }

} // namespace orvella::ui
