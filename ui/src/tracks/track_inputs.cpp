/*
 * Labels audio inputs, lists those a track can take and records the one picked in the menu.
 * Channels are stored from 0 and shown from 1, and a choice is a first channel together with a
 * mono or stereo flag.
 */
#include "tracks/track_inputs.hpp"

#include "document/notice_text.hpp"

#include <imgui.h>

#include <algorithm>

namespace orvella::ui {
namespace {

using detail::notice_text;

// A chosen row that leaves the menu open: the caller decides.
bool open_row(const std::string& text, bool selected) {
    return ImGui::Selectable(text.c_str(), selected, ImGuiSelectableFlags_DontClosePopups);
}

} // namespace

std::string input_label(std::uint16_t input, bool stereo) {
    // Added as unsigned int, so channel 65535 reads 65536 instead of wrapping to 0.
    const unsigned first = input + 1U;
    if (!stereo)
        return notice_text("In {input}", { { "input", std::to_string(first) } });
    return notice_text("In {first}-{second}",
                       { { "first", std::to_string(first) }, { "second", std::to_string(first + 1U) } });
}

std::vector<InputChoice> track_input_choices(std::uint32_t device_inputs, InputChoice current) {
    // The device's count bounds the rows; a stored input past it adds one.
    const std::uint32_t d = std::clamp<std::uint32_t>(device_inputs, 1, 0xFFFF);
    std::vector<InputChoice> out;
    // Room for the mono rows, the pairs and one stored extra: 5 + 2 + 1 = 8 for five channels.
    out.reserve(d + d / 2 + 1);
    for (std::uint32_t i = 0; i < d; ++i)
        out.push_back({ static_cast<std::uint16_t>(i), false });
    // With five channels the pairs start at 0 and 2; 4 has no partner, as 4 + 1 < 5 fails.
    for (std::uint32_t first = 0; first + 1 < d; first += 2)
        out.push_back({ static_cast<std::uint16_t>(first), true });
    // Both fields are compared, so a stored pair starting at the last channel is added even though
    // that channel has a mono row.
    if (std::find(out.begin(), out.end(), current) == out.end())
        out.push_back(current);
    return out;
}

bool track_input_menu(editors::Ui&, Document& document, std::uint64_t track) {
    const Track* t = document.project().track(track);
    if (t == nullptr)
        return false;
    const InputChoice current{ t->input, t->stereo };
    for (const InputChoice& choice : track_input_choices(document.input_channels, current)) {
        // The row comes first in the test so that it is drawn even when current; clicking the
        // current input makes no undo step.
        if (!open_row(input_label(choice.first, choice.stereo), choice == current) || choice == current)
            continue;
        document.history.edit(notice_text("Track input"), std::nullopt, [&](Project& p) {
            if (Track* changed = p.track_mut(track)) {
                changed->input = choice.first;
                changed->stereo = choice.stereo;
            }
        });
        return true;
    }
    return false;
}

} // namespace orvella::ui
