#include "mixer/strip_operations.hpp"

#include "document/notice_text.hpp"

#include "orvella/core/numeric.hpp"
#include "orvella/core/routing.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvella::ui {
namespace {

using detail::notice_text;

constexpr std::string_view channel_key = "channel";

const char* section_switch(dsp::StripSection section) noexcept {
    switch (section) {
    case dsp::StripSection::filters: return "filters";
    case dsp::StripSection::gate: return "gate";
    case dsp::StripSection::compressor: return "comp";
    case dsp::StripSection::eq: return "eq";
    case dsp::StripSection::drive: return "drive";
    }
    return "";
}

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

StripOrder channel_strip_order(const Project& project, ChainOwner owner) {
    const std::vector<Insert>& chain = project.inserts(owner);
    const auto strip = std::find_if(chain.begin(), chain.end(), [](const Insert& i) { return i.effect == channel_key; });
    const Insert* insert = strip != chain.end() ? &*strip : nullptr;
    float order = 0.0f;
    if (insert != nullptr) {
        if (const auto it = insert->params.find("order"); it != insert->params.end())
            order = it->second;
    }
    const auto sections = dsp::strip_order_from_index(order);
    StripOrder out{};
    for (std::size_t i = 0; i < sections.size(); ++i) {
        bool on = false;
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
        if (before == target)
            return std::nullopt;
        document.history.edit(notice_text("Move send"), std::nullopt,
                              [&](Project& p) { p.reorder_send(from, target, before); });
        return std::nullopt;
    }
    const std::optional<TrackSend> source = send_of(document.project(), from, target);
    if (!source)
        return std::string(routing_error_text(RoutingError::UnknownTrack));
    const RoutingError error =
        document.history.edit(notice_text(move ? "Move send" : "Copy send"), std::nullopt, [&](Project& p) {
            const RoutingError added = p.add_send(to, target);
            if (added != RoutingError::Ok)
                return added;
            Track* destination = p.track_mut(to);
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
    const auto amount = static_cast<std::int32_t>(std::clamp(scaled, -2147483648.0, 2147483647.0));
    if (amount == 0)
        return "C";
    if (amount < 0)
        return notice_text("L: {amount}%", { { "amount", std::to_string(-static_cast<std::int64_t>(amount)) } });
    return notice_text("R: {amount}%", { { "amount", std::to_string(amount) } });
}

} // namespace orvella::ui
