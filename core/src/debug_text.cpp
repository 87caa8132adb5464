/*
 * Builds text for automation targets and chain owners, keeping no state between calls. Small
 * helpers write typed ids and quoted names, the target and owner texts are put together from
 * those, and the lane key and control id are put together in turn from the larger pieces. A change
 * to the wording of one small piece therefore changes every longer string that holds it.
 */
#include "orvella/core/debug_text.hpp"

#include <cstdio>

namespace orvella {

namespace {

std::string id_text(std::string_view type, std::uint64_t id) {
    std::string out(type);
    out += '(';
    out += std::to_string(id);
    out += ')';
    return out;
}

} // namespace

// Escaped like a debug string so that a name holding a quote cannot make two
// different targets read alike.
std::string quoted_text(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        // Plain char may be signed, and a byte from 0x80 up would then be negative and pass the
        // control character test. Read as unsigned, UTF-8 bytes are copied unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (byte < 0x20 || byte == 0x7f) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u{%x}", byte);
            out += buffer;
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

std::string track_id_text(std::uint64_t id) { return id_text("TrackId", id); }
std::string clip_id_text(std::uint64_t id) { return id_text("ClipId", id); }
std::string insert_id_text(std::uint64_t id) { return id_text("InsertId", id); }

std::string debug_text(const AutomationTarget& target) {
    using Kind = AutomationTarget::Kind;
    switch (target.kind) {
    case Kind::Gain:
        return "Gain";
    case Kind::Pan:
        return "Pan";
    case Kind::Mute:
        return "Mute";
    case Kind::Send:
        return "Send(" + track_id_text(target.id) + ")";
    case Kind::Param:
        return "Param { insert: " + insert_id_text(target.id) + ", param: " + quoted_text(target.param) + " }";
    }
    // Reached only when kind holds a value that has no case above.
    return "Gain";
}

std::string debug_text(const ChainOwner& owner) {
    switch (owner.kind) {
    case ChainOwner::Kind::Track:
        return "Track(" + track_id_text(owner.id) + ")";
    case ChainOwner::Kind::Clip:
        return "Clip(" + clip_id_text(owner.id) + ")";
    case ChainOwner::Kind::Master:
        break;
    }
    return "Master";
}

// The target goes inside the owner's brackets: track 3 with Gain gives "Track(TrackId(3), Gain)".
// Master has no id to show and gives "Master(Gain)".
std::string automation_lane_key_text(const ChainOwner& owner, const AutomationTarget& target) {
    switch (owner.kind) {
    case ChainOwner::Kind::Track:
        return "Track(" + track_id_text(owner.id) + ", " + debug_text(target) + ")";
    case ChainOwner::Kind::Clip:
        return "Clip(" + clip_id_text(owner.id) + ", " + debug_text(target) + ")";
    case ChainOwner::Kind::Master:
        break;
    }
    return "Master(" + debug_text(target) + ")";
}

// Here the owner's text is closed before the target follows: "control:Track(TrackId(3)):Gain".
std::string control_merge_id(const ChainOwner& owner, const AutomationTarget& target) {
    return "control:" + debug_text(owner) + ":" + debug_text(target);
}

} // namespace orvella
