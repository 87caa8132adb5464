/*
 * Finds, creates and reads the channel strip insert of a chain, moves or copies sends between
 * tracks, maps a listed insert position to a chain position and formats a pan. The lookups take a
 * const Project and change nothing; edits run in a lambda given to document.history.edit, which
 * hands the lambda's result back to the caller. Where a missing strip may have to be added, its
 * place is worked out before the edit starts, because that decision reads the document itself.
 */
#include "mixer/strip_operations.hpp"

#include "document/notice_text.hpp"
#include "mixer/strip_helpers.hpp"
#include "mixer/strip_input_section.hpp"

#include "orvella/core/numeric.hpp"
#include "orvella/core/routing.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvella::ui {
namespace {

using detail::notice_text;

constexpr std::string_view channel_key = "channel";

std::string section_switch(dsp::StripSection section) { return std::string(channel_module(section).key); }

// A track's strip goes behind the instrument that leads its chain.
bool strip_after_instrument(Document& document, ChainOwner owner) {
    // Only a track owner's id may be looked up as a track, so other owners leave before the
    // lookup.
    if (owner.kind != ChainOwner::Kind::Track)
        return false;
    const Track* track = document.project().track(owner.id);
    return track != nullptr && first_insert_is_instrument(document, *track);
}

// Gives a copy, so the values stay readable once an edit has changed or removed the original.
std::optional<TrackSend> send_of(const Project& project, std::uint64_t track, std::uint64_t target) {
    const Track* t = project.track(track);
    if (t == nullptr)
        return std::nullopt;
    const auto it = std::find_if(t->sends.begin(), t->sends.end(), [&](const TrackSend& s) { return s.target == target; });
    if (it == t->sends.end())
        return std::nullopt;
    return *it;
}

} // namespace

// The pointer leads into the chain's own insert list, so it holds only until that list changes;
// keep the id, not the pointer, across an edit.
const Insert* channel_strip_of(const Project& project, ChainOwner owner) {
    const std::vector<Insert>& chain = project.inserts(owner);
    const auto strip = std::find_if(chain.begin(), chain.end(), [](const Insert& i) { return i.effect == channel_key; });
    return strip != chain.end() ? &*strip : nullptr;
}

void set_channel_strip_switch(Document& document, ChainOwner owner, const std::string& name, bool on) {
    const bool after = strip_after_instrument(document, owner);
    document.history.edit(notice_text(on ? "Channel strip module on" : "Channel strip module off"), std::nullopt,
                          [&](Project& p) {
                              // An empty id means the chain took no strip, and then no switch is
                              // set.
                              if (const auto id = p.channel_strip_insert(owner, after))
                                  p.set_insert_param(owner, *id, name, on ? 1.0f : 0.0f);
                          });
}

void open_channel_strip(PaneState& view, Document& document, ChainOwner owner) {
    std::optional<std::uint64_t> id;
    // A strip that is already there is only selected, which adds no undo step.
    if (const Insert* strip = channel_strip_of(document.project(), owner))
        id = strip->id;
    else {
        const bool after = strip_after_instrument(document, owner);
        id = document.history.edit(notice_text("Channel strip"), std::nullopt,
                                   [&](Project& p) { return p.channel_strip_insert(owner, after); });
    }
    if (id)
        select_item(view, owner, *id);
}

StripOrder channel_strip_order(const Project& project, ChainOwner owner) {
    const Insert* insert = channel_strip_of(project, owner);
    // Stays 0 without a strip or a stored order, which stands for the base order.
    float order = 0.0f;
    if (insert != nullptr) {
        if (const auto it = insert->params.find("order"); it != insert->params.end())
            order = it->second;
    }
    const auto sections = dsp::strip_order_from_index(order);
    StripOrder out{};
    for (std::size_t i = 0; i < sections.size(); ++i) {
        bool on = false;
        // A bypassed strip keeps its order but shows every section off. A switch missing from the
        // params also counts as off.
        if (insert != nullptr && !insert->bypass) {
            const auto it = insert->params.find(section_switch(sections[i]));
            on = it != insert->params.end() && it->second >= 0.5f;
        }
        out[i] = { sections[i], on };
    }
    return out;
}

std::optional<std::string> move_or_copy_send(Document& document, std::uint64_t from, std::uint64_t target,
                                             std::uint64_t to, std::optional<std::uint64_t> before, bool move) {
    if (from == to) {
        // An empty `before` never equals a target, so a drop at the end still goes on to the
        // reorder.
        if (before == target)
            return std::nullopt;
        document.history.edit(notice_text("Move send"), std::nullopt,
                              [&](Project& p) { p.reorder_send(from, target, before); });
        return std::nullopt;
    }
    // Read before the edit, so a missing track or send is refused without opening an undo step.
    const std::optional<TrackSend> source = send_of(document.project(), from, target);
    if (!source)
        return std::string(routing_error_text(RoutingError::UnknownTrack));
    const RoutingError error =
        document.history.edit(notice_text(move ? "Move send" : "Copy send"), std::nullopt, [&](Project& p) {
            const RoutingError added = p.add_send(to, target);
            // A refusal leaves here before the source send is touched.
            if (added != RoutingError::Ok)
                return added;
            Track* destination = p.track_mut(to);
            // add_send is given only the two ids, so level, position and mute are carried over
            // here.
            for (TrackSend& send : destination->sends) {
                if (send.target == target) {
                    send.gain_db = source->gain_db;
                    send.pre_fader = source->pre_fader;
                    send.mute = source->mute;
                }
            }
            p.reorder_send(to, target, before);
            if (move)
                p.remove_send(from, target);
            return RoutingError::Ok;
        });
    if (error != RoutingError::Ok)
        return std::string(routing_error_text(error));
    return std::nullopt;
}

// With a section of A, strip, B the listed positions are 0 and 2, so index 1 gives 2 and index 2,
// past the end, gives 3. With A, strip the index 1 gives 2, since the place after A would be in
// front of the strip.
std::size_t insert_index_in_section(const Project& project, ChainOwner owner, bool monitor, std::size_t index) {
    std::vector<const Insert*> section;
    for (const Insert& insert : project.inserts(owner))
        if (insert.monitor == monitor)
            section.push_back(&insert);
    if (section.empty())
        return 0;
    std::vector<std::size_t> listed;
    std::optional<std::size_t> first_strip;
    for (std::size_t i = 0; i < section.size(); ++i) {
        if (section[i]->effect != channel_key)
            listed.push_back(i);
        else if (!first_strip)
            first_strip = i;
    }
    if (index < listed.size())
        return listed[index];
    const std::size_t after_last = listed.empty() ? section.size() : listed.back() + 1;
    return first_strip ? std::max(after_last, *first_strip + 1) : after_last;
}

std::string pan_text(float pan) {
    // Times 100 in the pan's own precision: a stored 0.005 reads 1 %.
    const double scaled = std::isnan(pan) ? 0.0 : round_half_away(static_cast<double>(pan * 100.0f));
    // The clamp keeps an infinite or huge pan within 32 bits, where the cast is defined.
    const auto amount = static_cast<std::int32_t>(std::clamp(scaled, -2147483648.0, 2147483647.0));
    // Tested after rounding, so a pan of -0.004 (-0.4 %) reads as centre too.
    if (amount == 0)
        return "C";
    // Widened to 64 bits before the sign changes, since the lowest 32-bit value has no positive
    // counterpart. A pan of -0.25 gives "L: 25%".
    if (amount < 0)
        return notice_text("L: {amount}%", { { "amount", std::to_string(-static_cast<std::int64_t>(amount)) } });
    return notice_text("R: {amount}%", { { "amount", std::to_string(amount) } });
}

} // namespace orvella::ui
