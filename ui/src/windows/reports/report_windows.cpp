/*
 * Draws the crash report and feedback windows with ImGui, each in two passes chosen by DialogPart:
 * the content, then the footer with its status and buttons. The fields write straight into the
 * form, and the footer reads the form's SendState to choose the status line and what can be
 * clicked. The two windows differ in who acts: the feedback footer starts its send itself, while
 * the crash footer only raises flags in CrashAnswers for its caller. Nothing here polls a running
 * send, so the state changes only when poll_report is called elsewhere.
 */
#include "windows/reports/report_windows.hpp"

#include "dialogs/dialog_controls.hpp"
#include "dialogs/segmented_control.hpp"
#include "dialogs/site_address.hpp"

#include <orvella/core/text.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <array>

namespace orvella::ui {

namespace {

constexpr editors::Rgba k_amber{ 230, 170, 40, 255 };
constexpr editors::FontId k_status_font{ editors::proportional_family, 11.5f };
constexpr editors::FontId k_preview_font{ editors::monospace_family, 10.5f };
constexpr float k_preview_height = 180.0f;

// Gives an owned string, because the ImGui calls below need zero-terminated text and a string_view
// does not promise that.
std::string text(std::string_view english) { return std::string(editors::tr(english)); }

/** The rest of the row, up to the content's right margin (where the
    dialog wraps its texts). */
float field_width() {
    // A wrap position above zero is an x inside the window, so the cursor's x is taken off:
    // wrapping at 580 with the cursor at 120 leaves 460. Zero or less names no such position, and
    // the free content width is used.
    const float wrap = ImGui::GetCurrentWindow()->DC.TextWrapPos;
    return wrap > 0.0f ? wrap - ImGui::GetCursorPosX() : ImGui::GetContentRegionAvail().x;
}

// ImGui calls this when an edit needs a different buffer length. A std::string always has room for
// its terminator after the resize, so the length alone is enough.
int grow(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        auto* s = static_cast<std::string*>(data->UserData);
        s->resize(static_cast<std::size_t>(data->BufTextLen));
        // The resize may have moved the characters; without the new pointer ImGui would go on
        // writing into freed memory.
        data->Buf = s->data();
    }
    return 0;
}

/** A text field of `lines` lines over `value`, as wide as the window
    allows, showing `hint` while empty (the toolkit's own field of several
    lines has no hint). */
void lines_field(const char* id, std::string& value, std::string_view hint, int lines) {
    if (value.capacity() < 64)
        value.reserve(64);
    // Taken before the field is drawn, since drawing moves the cursor and the hint has to land on
    // the field's first line.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float height = ImGui::GetTextLineHeight() * static_cast<float>(lines) + ImGui::GetStyle().FramePadding.y * 2;
    // The size passed is the capacity plus one for the terminator: the field may fill the spare
    // room before it asks for more through the callback.
    ImGui::InputTextMultiline(id, value.data(), value.capacity() + 1, ImVec2(field_width(), height),
                              ImGuiInputTextFlags_CallbackResize, grow, &value);
    // The hint also goes as soon as the field has the focus, so it never lies under the text
    // cursor.
    if (value.empty() && !ImGui::IsItemActive()) {
        const ImVec2 pad = ImGui::GetStyle().FramePadding;
        const std::string shown(hint);
        ImGui::GetWindowDrawList()->AddText(ImVec2(at.x + pad.x, at.y + pad.y),
                                            ImGui::GetColorU32(ImGuiCol_TextDisabled), shown.c_str());
    }
}

void line_field(const char* id, std::string& value, std::string_view hint) {
    const std::string shown(hint);
    ImGui::SetNextItemWidth(field_width());
    text_field(id, value, shown.c_str());
}

void report_email_row(editors::Ui& ui, std::string& email) {
    dialog_row_label(ui, "Your email");
    line_field("##report-email", email, text("Optional, to be answered"));
}

void status_line(editors::Ui& ui, std::string_view line, editors::Rgba colour) {
    dialog_painted_text(ui, line, k_status_font, colour,
                        editors::Vec2{ ImGui::CalcTextSize(std::string(line).c_str()).x, k_dialog_button_height });
    // Keeps the row open, so that the buttons drawn next stand beside the status and not below it.
    ImGui::SameLine();
}

// Gives an empty string for any state but SendFailed, so a caller need not check first.
std::string not_sent(const SendState& state) {
    const auto* failed = std::get_if<SendFailed>(&state);
    return failed ? editors::fill_placeholders(editors::tr("Not sent: {error}"), { { "error", failed->message } })
                  : std::string{};
}

/** The right-hand pair: `primary` at the right end, drawn ready or plain,
    `plain` to its left. Whether each was clicked. */
std::pair<bool, bool> button_pair(editors::Ui& ui, std::string_view primary, bool ready, std::string_view plain) {
    const std::string first = text(primary);
    const std::string second = text(plain);
    // Needs the same labels, from left to right, as the buttons that follow, because the pair's
    // place is worked out from them.
    move_to_footer_right(ui, { second, first });
    const bool second_clicked = dialog_button_fill(ui, second, std::nullopt).clicked;
    editors::same_line(k_dialog_button_gap);
    // A click on the plain-looking button is dropped here, so callers can act on the result
    // without testing `ready` again.
    const bool first_clicked = dialog_button(ui, first, ready).clicked && ready;
    return { first_clicked, second_clicked };
}

struct KindTexts {
    std::string_view label;
    std::string_view title_hint;
    std::string_view details_hint;
};

// Returns the English texts, which callers pass through text() when they draw, so the hints follow
// the current language.
KindTexts kind_texts(FeedbackKind kind) {
    switch (kind) {
    case FeedbackKind::Bug:
        return { "A bug", "What goes wrong, in a few words", "What you did, what you expected, what happened instead" };
    case FeedbackKind::Idea:
        return { "An idea", "The feature, in a few words", "What it would let you do, and how you picture it" };
    case FeedbackKind::Other: break;
    }
    return { "Something else", "A title", "Your message" };
}

void feedback_kind_selector(editors::Ui& ui, FeedbackForm& form) {
    dialog_row_label(ui, "About");
    std::vector<SegmentOption<FeedbackKind>> options;
    for (FeedbackKind kind : { FeedbackKind::Bug, FeedbackKind::Idea, FeedbackKind::Other })
        options.push_back({ text(kind_texts(kind).label), kind });
    segmented_control_list(ui, form.kind, options);
}

void feedback_buttons(editors::Ui& ui, FeedbackForm& form, bool& close) {
    // After a success only "Close" is offered, so the same message cannot be sent twice from one
    // form. A failed send falls through to the pair below, where the text can be sent again.
    if (std::holds_alternative<SendSent>(form.send)) {
        const std::string label = text("Close");
        move_to_footer_right(ui, { label });
        if (dialog_button(ui, label, true).clicked)
            close = true;
        return;
    }
    const auto [send, cancel] = button_pair(ui, "Send the message", feedback_ready(form), "Cancel");
    if (cancel)
        close = true;
    // The body is built on the interface thread at the click, including the end of the log when it
    // is attached; later edits to the form do not reach the worker.
    if (send)
        send_report(form.send, "feedback", feedback_body(form));
}

// Reduces the site's address to its bare host: the scheme goes first, then all from the first
// slash, then all from the first colon. "host:8443/path" becomes "host". When a mark is absent,
// find returns npos and substr keeps the whole rest.
std::string site_domain() {
    const std::string address = site_address();
    std::string_view rest = address;
    if (rest.starts_with("https://"))
        rest.remove_prefix(8);
    rest = rest.substr(0, rest.find('/'));
    return std::string(rest.substr(0, rest.find(':')));
}

} // namespace

DialogSpec crash_report_spec() {
    DialogSpec spec;
    // The id stays fixed while the title follows the language.
    spec.id = "crash-report";
    spec.title = text("Orvella closed unexpectedly");
    spec.subtitle = text("A report can help fix it: nothing is sent without you");
    spec.width = 620.0f;
    spec.modal = true;
    return spec;
}

DialogSpec feedback_spec() {
    DialogSpec spec;
    spec.id = "feedback";
    spec.title = text("Report a bug or an idea");
    spec.subtitle = text("Straight to the people who make Orvella; we read everything");
    spec.width = 600.0f;
    spec.modal = false;
    return spec;
}

std::string crash_report_message(std::size_t count) {
    // Zero counts as one here; from two on, the number is put into the plural text.
    if (count < 2)
        return text("Orvella stopped on an error. The report holds the version, the system, where the error happened "
                    "and the end of the log: no audio, no project.");
    return editors::fill_placeholders(
        editors::tr("Orvella stopped on an error {count} times. The reports hold the version, the system, where the "
                    "error happened and the end of the log: no audio, no project."),
        { { "count", std::to_string(count) } });
}

std::string feedback_note() {
    return editors::fill_placeholders(editors::tr("Neither audio nor projects are ever sent. Sent through {site}."),
                                      { { "site", site_domain() } });
}

// A failed send does not block another try. A title of blanks alone does, since the trimmed text
// is what would be sent.
bool feedback_ready(const FeedbackForm& form) {
    return !std::holds_alternative<SendSending>(form.send) && !trim_white_space(form.title).empty() &&
           !trim_white_space(form.details).empty();
}

void crash_report_window_body(editors::Ui& ui, DialogPart part, CrashForm& form, std::size_t count,
                              std::string_view newest, CrashAnswers& answers) {
    if (part == DialogPart::Footer) {
        if (std::holds_alternative<SendFailed>(form.send))
            status_line(ui, not_sent(form.send), k_amber);
        // Only "Send the report" waits for a running send; "Don't send" can still be clicked.
        const bool ready = !std::holds_alternative<SendSending>(form.send);
        const auto [send, discard] = button_pair(ui, "Send the report", ready, "Don't send");
        // Or-ed with the old value, so a request already set in the flags is not wiped by a pass
        // without a click.
        answers.send = answers.send || send;
        answers.discard = answers.discard || discard;
        return;
    }
    dialog_text(ui, crash_report_message(count));
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    dialog_row_label(ui, "What were you doing?");
    lines_field("##crash-comment", form.comment, text("Optional: what you did just before"), 3);
    report_email_row(ui, form.email);
    const std::string always = text("Always send crash reports without asking");
    ImGui::Checkbox(always.c_str(), &form.always_send);
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
    const std::string section = text("What is sent");
    if (ImGui::CollapsingHeader(section.c_str())) {
        // Only the newest report is shown, although all are sent.
        if (ImGui::BeginChild("##crash-preview", ImVec2(0.0f, k_preview_height)))
            dialog_wrapped_text(ui, newest, k_preview_font, editors::ui_palette(ui).text_weak);
        // ImGui wants EndChild after every BeginChild, even one that returned false, so it stands
        // outside the condition.
        ImGui::EndChild();
    }
}

void feedback_window_body(editors::Ui& ui, DialogPart part, FeedbackForm& form, bool& close) {
    if (part == DialogPart::Footer) {
        if (std::holds_alternative<SendSent>(form.send))
            status_line(ui, text("Sent. Thank you!"), editors::ui_palette(ui).accent);
        else if (std::holds_alternative<SendFailed>(form.send))
            status_line(ui, not_sent(form.send), k_amber);
        feedback_buttons(ui, form, close);
        return;
    }
    // Read before the selector is drawn, so after a change of kind the new hints appear from the
    // next frame.
    const KindTexts texts = kind_texts(form.kind);
    feedback_kind_selector(ui, form);
    dialog_row_label(ui, "Title");
    line_field("##feedback-title", form.title, text(texts.title_hint));
    dialog_row_label(ui, "Details");
    lines_field("##feedback-details", form.details, text(texts.details_hint), 6);
    report_email_row(ui, form.email);
    const std::string attach = text("Attach the version, the system and the end of the log");
    ImGui::Checkbox(attach.c_str(), &form.attach);
    dialog_note(ui, feedback_note());
}

} // namespace orvella::ui
