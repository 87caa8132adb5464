#include "state/trigger_sounds.hpp"

#include "orvella/core/json/json_writer.hpp"
#include "orvella/core/text.hpp"
#include "state/state_file.hpp"
#include "state/state_json.hpp"

namespace orvella::ui {

using namespace state_json;

std::vector<OwnSound> parse_trigger_sounds(std::string_view text) {
    try {
        const Value root = parse(text);
        std::vector<OwnSound> out;
        for (const auto& item : read_array(root)) {
            const Record r(item, { "name", "path", "kind" });
            out.push_back(OwnSound{ read_string(r.require("name")), read_string(r.require("path")),
                                    read_u64(r.require("kind")) });
        }
        return out;
    } catch (const StateFault&) {
        return {};
    }
}

Result<std::string> trigger_sounds_text(const std::vector<OwnSound>& sounds) {
    project_file::JsonWriter w;
    w.begin_array();
    for (const auto& s : sounds) {
        if (!is_valid_utf8(s.path.native()))
            return fail("path contains invalid UTF-8 characters");
        w.begin_object();
        w.key("name");
        w.string(s.name);
        w.key("path");
        w.string(s.path.native());
        w.key("kind");
        w.u64(s.kind);
        w.end_object();
    }
    w.end_array();
    return w.take();
}

std::optional<std::filesystem::path> trigger_sounds_path() {
    return state_file_path("trigger_sounds.json");
}

std::vector<OwnSound>& TriggerSoundsSlot::load() {
    if (!sounds_) {
        auto text = read_state_text(path_);
        sounds_ = text ? parse_trigger_sounds(*text) : std::vector<OwnSound>{};
    }
    return *sounds_;
}

Status<> TriggerSoundsSlot::save() {
    auto text = trigger_sounds_text(load());
    if (!text.ok())
        return fail(text.error());
    store_state_text(path_, *text);
    return k_ok;
}

} // namespace orvella::ui
