/*
 * Draws the loudness target group (list, learn button, spinner) and runs the learning that moves
 * one parameter until the short-term loudness meets the target. The state lives in the
 * LoudnessLearning the caller passes in: the list writes its target, the button starts or stops
 * learning, and the step at the end of each call reads both. Learning also ends by itself after a
 * time limit, or when the parameter can move no further.
 */
#include <orvella/editors/effects/dynamics/limiter_editors.hpp>

#include "effects/kit/section_kit.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <imgui.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

namespace orvella::editors {
namespace {

// Short-term loudness covers a window of 3 s, so a shorter wait would judge a step partly by sound
// from before it.
constexpr double step_interval = 3.0;
constexpr double give_up_after = 30.0;
constexpr float quietest = -70.0f;
constexpr float close_enough = 0.3f;
constexpr float least_step = 0.05f;
constexpr float list_width = 160.0f;
constexpr FontId caption_font{proportional_family, 9.0f};

// The list: its closed text painted through the surface's painter.
void target_list(Ui& ui, ParamAccess& params, LoudnessLearning& learning) {
    const float effective = effective_target(learning);
    const std::string shown = target_text(effective);
    ImGui::PushID("limiter-target");
    // The owner's id joins the scope, so the lists of several editors keep separate popups.
    ImGui::PushID(static_cast<int>(params.id()));
    ImGui::SetNextItemWidth(list_width);
    // BeginCombo moves the cursor, and an open list makes the popup the current window, so the
    // closed frame's place has to be taken first.
    const Rect frame = Rect::from_min_size(ImGui::GetCursorScreenPos(), {list_width, ImGui::GetFrameHeight()});
    Painter painter = ui.painter();
    const bool open = ImGui::BeginCombo("##target", nullptr);
    painter.with_clip_rect(frame).text({frame.min.x + ImGui::GetStyle().FramePadding.x, frame.center().y},
                                       {Align::Min, Align::Center}, shown, ui.style().font(TextStyle::Body),
                                       ui_palette(ui).text);
    if (open) {
        for (const TargetEntry& entry : target_entries) {
            // Exact equality is enough: a target picked here is an entry's own value, and the
            // default of -14 is an entry too.
            if (selectable_label(ui, tr(entry.text), entry.lufs == effective).clicked) {
                learning.target = entry.lufs;
                ImGui::CloseCurrentPopup();
            }
        }
        ImGui::EndCombo();
    }
    ImGui::PopID();
    ImGui::PopID();
}

// A ring of dots whose brightest one goes round once a second.
void busy_spinner(Ui& ui, double now) {
    const float size = ImGui::GetFrameHeight();
    const Response r = ui.allocate({size, size}, Sense::Hover);
    Painter p = ui.painter();
    const Rgba ink = ui_palette(ui).text_weak;
    const Vec2 centre = r.rect.center();
    const float radius = size * 0.35f;
    // The fraction of the second picks one of eight dots: at 12.4 s, 0.4 × 8 = 3.2 lights dot 3.
    const int lit = static_cast<int>(std::fmod(now, 1.0) * 8.0);
    for (int i = 0; i < 8; ++i) {
        const float a = static_cast<float>(i) * std::numbers::pi_v<float> / 4.0f;
        const float k = i == lit ? 1.0f : 0.35f;
        p.circle_filled({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)}, size * 0.07f,
                        scale_opacity(ink, k));
    }
}

// One step of learning at most: every 3 s while the music is loud enough,
// toward the target, each step a finished undo step of its own.
void learning_step(ParamAccess& params, LoudnessLearning& learning, float short_term, std::string_view gain_id,
                   const Response& button, double now) {
    // This points into the variant, so setting Idle ends the object's life; each branch that does
    // so returns at once.
    auto* state = std::get_if<LoudnessLearning::Learning>(&learning.learning);
    if (state == nullptr) {
        return;
    }
    // Tested before the level, so that learning also times out during silence.
    if (now - state->started > give_up_after) {
        learning.learning = LoudnessLearning::Idle{};
        return;
    }
    // Written as a negated comparison so that a NaN loudness waits as well.
    if (now - state->last_step < step_interval || !(short_term >= quietest)) {
        return;
    }
    const dsp::ParamSpec* spec = find_param(params, gain_id);
    // Learning stays on when the parameter is not found, and is tried again each frame until the
    // time limit.
    if (spec == nullptr) {
        return;
    }
    const float current = params.get(gain_id);
    const float error = effective_target(learning) - short_term;
    if (std::fabs(error) < close_enough) {
        learning.learning = LoudnessLearning::Idle{};
        return;
    }
    // A loudness error in dB is added to the parameter one for one: target -14, reading -17.5 and
    // a value of 2 give 5.5. If the maximum is 5, the value stops there, and the next step finds
    // no room to move and ends learning.
    const float next = std::clamp(current + error, spec->min, spec->max);
    if (std::fabs(next - current) < least_step) {
        learning.learning = LoudnessLearning::Idle{};
        return;
    }
    params.edit_widget(gain_id, next, button, no_extra_menu());
    params.edit_done();
    // Only a real write restarts the interval, so after a quiet passage the next step comes as
    // soon as the music is loud enough.
    state->last_step = now;
}

} // namespace

const std::array<TargetEntry, 5> target_entries{{
    {-9.0f, "-9 LUFS (loud)"},
    {-11.0f, "-11 LUFS"},
    {-14.0f, "-14 LUFS (streaming)"},
    {-16.0f, "-16 LUFS (Apple Music)"},
    {-23.0f, "-23 LUFS (broadcast)"},
}};

// With no target chosen, -14 applies.
float effective_target(const LoudnessLearning& learning) noexcept { return learning.target.value_or(-14.0f); }

std::string target_text(float lufs) {
    char out[32];
    std::snprintf(out, sizeof out, "%.0f LUFS", static_cast<double>(lufs));
    return out;
}

void target_group(Ui& ui, ParamAccess& params, LoudnessLearning& learning, float short_term,
                  std::string_view gain_id) {
    const double now = ImGui::GetTime();
    label(ui, tr("TARGET"), caption_font, ui_palette(ui).text_weak);
    target_list(ui, params, learning);
    same_line(ImGui::GetStyle().ItemSpacing.x);
    const bool learning_now = std::holds_alternative<LoudnessLearning::Learning>(learning.learning);
    Response button = selectable_label(ui, tr(learning_now ? "Learning" : "Learn"), learning_now);
    attach_tooltip(button, tr("Play the loudest part: the threshold moves until the output reaches the target "
                              "loudness"));
    if (button.clicked) {
        if (learning_now) {
            learning.learning = LoudnessLearning::Idle{};
        } else {
            // The last step is set one interval back, so the first one need not wait: started at
            // 100 s, it counts as last stepped at 97 s.
            learning.learning = LoudnessLearning::Learning{now, now - step_interval};
        }
    }
    // Asked again rather than taken from learning_now, since the click above may just have changed
    // it.
    if (std::holds_alternative<LoudnessLearning::Learning>(learning.learning)) {
        same_line(ImGui::GetStyle().ItemSpacing.x);
        busy_spinner(ui, now);
    }
    // A learning step is written through the button's response, which is marked as changed for
    // that purpose, after its click has been handled.
    button.changed = true;
    learning_step(params, learning, short_term, gain_id, button, now);
}

} // namespace orvella::editors
