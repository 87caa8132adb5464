/*
 * Draws a window that compares the project's reference song with the mix, then carries out what
 * the user asked for. In each frame the host takes the reference and the listening state, and the
 * dialog callback draws the body or the footer, which put their requests into one shared result.
 * Once the dialog has been drawn, the host applies the requests in a fixed order: file choice,
 * removal, level match, listening. Loudness travels as optional values, where an empty one means
 * that there is no usable measurement.
 */
#include "transport/reference_window.hpp"

#include "transport/transport_context.hpp"
#include "transport/window_rows.hpp"

#include "dialogs/dialog_controls.hpp"
#include "document/notice_text.hpp"
#include "document/reference_track.hpp"
#include "orvella/ui/dialogs/dialog_window.hpp"
#include "orvella/ui/dialogs/file_dialogs.hpp"
#include "orvella/ui/document/document.hpp"
#include "transport/window_texts.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace orvella::ui {
namespace {

using editors::Vec2;

constexpr editors::FontId k_row_font{ editors::proportional_family, 13.0f };
constexpr editors::FontId k_status_font{ editors::proportional_family, 11.5f };

using transport_texts::text;

using transport_texts::filled;

// The format must hold exactly one conversion, for a double. Output longer than 47 characters is
// cut off by snprintf.
std::string one_decimal(const char* format, double value) {
    char out[48];
    std::snprintf(out, sizeof out, format, value);
    return editors::shown_decimals(out);
}

/** "+2.5", "-4.0", "+0.0": a value that rounds to zero shows no minus. */
std::string signed_db_text(double db) {
    double shown = std::round(db * 10.0) / 10.0;
    // Negative zero equals zero, so the assignment swaps it for the positive one. For example
    // -0.04 rounds to -0.0, which would print as "-0.0" without this step.
    if (shown == 0.0)
        shown = 0.0;
    return one_decimal("%+.1f", shown);
}

// Infinity and NaN become an empty value, so callers have a single case to test.
std::optional<double> finite(std::optional<double> value) {
    return value && std::isfinite(*value) ? value : std::nullopt;
}

/** A row's content after its label: a text, with a hover text when given. */
void row_text(editors::Ui& ui, std::string_view label, const std::string& shown, editors::Rgba colour,
              std::string_view hover = {}) {
    dialog_row_label(ui, label);
    // The file name can be empty, and the cell then still gets a width of 1.
    const Vec2 size{ std::max(1.0f, ui.fonts().text_size(shown, k_row_font).x), 24.0f };
    const editors::Rect cell = editors::Rect::from_min_size(ImGui::GetCursorScreenPos(), size);
    dialog_painted_text(ui, shown, k_row_font, colour, size);
    if (!hover.empty()) {
        // The hover id comes from the label, so rows with a hover text need different labels
        // within one id scope.
        editors::Response sensed = ui.interact(cell, ui.make_id(label), editors::Sense::Hover);
        editors::attach_tooltip(sensed, hover);
    }
}

// The two readings of one frame. The body shows an empty reference as "Measuring…" and an empty
// mix as "-".
struct Loudness {
    std::optional<double> reference;
    std::optional<double> mix;
};

// Without an engine the mix stays empty, just as when the engine reports a value that is not
// finite.
Loudness read_loudness(const Document& document) {
    Loudness out;
    if (document.reference_loudness)
        out.reference = document.reference_loudness->second;
    if (document.engine)
        out.mix = finite(document.engine->mix_loudness());
    return out;
}

void body(editors::Ui& ui, const Document& document, const std::optional<ReferenceTrack>& reference,
          ReferenceWindowResult& result) {
    const editors::Palette palette = editors::ui_palette(ui);
    dialog_section_heading(ui, "Song");
    if (reference)
        row_text(ui, "File", reference_file_name(reference->path.str()), palette.text, reference->path.str());
    else
        row_text(ui, "File", text("None"), palette.text_weak);
    if (reference) {
        // An empty item takes the place of a row label, so the buttons start further in.
        ImGui::Dummy({ 200.0f, 24.0f });
        ImGui::SameLine();
        if (dialog_button_fill(ui, editors::tr("Choose another…"), std::nullopt).clicked)
            result.choose = true;
        editors::same_line(k_dialog_button_gap);
        if (dialog_button_fill(ui, editors::tr("Remove"), std::nullopt).clicked)
            result.remove = true;
    } else {
        dialog_note(ui, text("A song in the style you aim at, well mixed and mastered: WAV, FLAC or MP3."));
    }
    ImGui::Dummy({ 0.0f, 8.0f });
    // Everything below dereferences the reference without another check.
    if (!reference)
        return;

    const Loudness loudness = read_loudness(document);
    dialog_section_heading(ui, "Loudness");
    row_text(ui, "Reference", loudness.reference ? loudness_text(*loudness.reference) : text("Measuring…"),
             palette.text);
    row_text(ui, "Your mix", loudness.mix ? loudness_text(*loudness.mix) : std::string("-"), palette.text,
             editors::tr("Integrated since the meters were reset, else short-term"));
    // Three cases: without a mix the user is told to play the song; with both values the
    // comparison is shown; with a mix but no reference value the comparison is empty and no note
    // appears.
    if (!loudness.mix)
        dialog_note(ui, text("Play the song to measure the mix."));
    else if (const auto compared = reference_comparison(loudness.reference, loudness.mix))
        dialog_note(ui, *compared);

    dialog_row_label(ui, "Match the level");
    // The check box works on a copy, and only a difference from the stored state becomes a
    // request. Frames without a click therefore leave the result empty, which is not the same as a
    // request for false.
    bool matched = reference->matched;
    const std::string box = text("Play the reference as loud as the mix");
    if (editors::check_box(box.c_str(), &matched) && matched != reference->matched)
        result.matched = matched;
    // The note follows the stored state and not the box, so it changes after the host has applied
    // the request. With the reference at -9 and the mix at -14 it says "-5.0"; while either value
    // is missing the gain is 0 and it says "+0.0".
    if (reference->matched)
        dialog_note(ui, filled("The reference plays {gain} dB, so you compare the sound and not the level.", "gain",
                               signed_db_text(reference_match_gain(reference, loudness.reference, loudness.mix))));
    else
        dialog_note(ui, text("The reference plays at its own level."));
    ImGui::Dummy({ 0.0f, 8.0f });
}

void footer(editors::Ui& ui, const std::optional<ReferenceTrack>& reference, ReferenceWindowResult& result,
            bool listening) {
    if (reference) {
        const editors::Palette palette = editors::ui_palette(ui);
        const std::string status = listening ? text("You hear the reference") : text("You hear the mix");
        // The text is as high as a button and as wide as its own measured size, so it lines up
        // with the button that follows.
        dialog_painted_text(ui, status, k_status_font, listening ? palette.accent : palette.text_weak,
                            Vec2{ ui.fonts().text_size(status, k_status_font).x, k_dialog_button_height });
        editors::same_line(k_dialog_button_gap);
    }
    reference_footer(ui, reference, listening, result.choose, result.listen);
}

} // namespace

std::string reference_file_name(std::string_view path) {
    // The size test keeps back() away from an empty view and leaves a lone "/" in place, which
    // then yields an empty last component. "/songs/a.wav/" becomes "a.wav".
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (last.empty() || last == "." || last == "..")
        return {};
    return std::string(last);
}

std::string loudness_text(double lufs) { return one_decimal("%.1f", lufs) + " LUFS"; }

std::optional<std::string> reference_comparison(std::optional<double> reference, std::optional<double> mix) {
    if (!finite(mix) || !reference)
        return std::nullopt;
    // The limits apply to the unrounded difference: 0.46 counts as about as loud although it would
    // print as 0.5. Values of -9 and -14 give 5, so the reference is "5.0 dB louder".
    const double d = *reference - *mix;
    if (d >= 0.5)
        return filled("The reference is {db} dB louder than the mix.", "db", one_decimal("%.1f", d));
    // The word "softer" already gives the direction, so the number is shown without its minus.
    if (d <= -0.5)
        return filled("The reference is {db} dB softer than the mix.", "db", one_decimal("%.1f", -d));
    return text("The reference and the mix are about as loud.");
}

double reference_match_gain(const std::optional<ReferenceTrack>& reference, std::optional<double> reference_lufs,
                            std::optional<double> mix) {
    // The finite test comes before the subtraction, as two equal infinities would give NaN, which
    // a clamp does not remove.
    if (!reference || !reference->matched || !finite(reference_lufs) || !finite(mix))
        return 0.0;
    return std::clamp(*mix - *reference_lufs, -30.0, 30.0);
}

void reference_window(editors::Ui& ui, const Document& document, const std::optional<ReferenceTrack>& reference,
                      ReferenceWindowResult& result, bool listening, bool footer_part) {
    if (footer_part)
        footer(ui, reference, result, listening);
    else
        body(ui, document, reference, result);
}

void reference_window_host(editors::Ui& ui, Document& document, FileDialogs* dialogs) {
    // This is a copy, so the whole frame is drawn from one state even though the calls further
    // down change the project's reference.
    const std::optional<ReferenceTrack> reference = document.project().reference;
    const bool listening = reference_listening(document);
    ReferenceWindowResult result;

    DialogSpec spec;
    spec.id = "reference";
    spec.title = text("Reference track");
    spec.subtitle = text("A finished song to compare your mix with; never exported");
    spec.width = k_reference_window_width;
    spec.modal = false;
    const bool closed = show_dialog(ui, spec, [&](editors::Ui& inner, DialogPart part) {
        reference_window(inner, document, reference, result, listening, part == DialogPart::Footer);
    });

    // The answer is looked for in every frame, not just after a click, because the dialog may
    // finish many frames later. It has two layers: whether an answer has arrived, and whether it
    // holds a path.
    if (dialogs != nullptr) {
        const std::string key(k_reference_dialog_key);
        // While a dialog waits under this key, another click on the button opens no second one.
        if (result.choose && !dialogs->waiting(key)) {
            FileDialogLaunch launch;
            launch.key = key;
            launch.kind = FileDialogKind::LocateAudio;
            if (const auto opened = dialogs->open(std::move(launch)); !opened)
                document.push_notice(
                    detail::notice_text("Cannot open the file dialog: {error}", { { "error", opened.error() } }));
        }
        // A cancelled dialog answers without a path and changes nothing.
        if (auto answer = dialogs->take_answer(key); answer && *answer)
            set_reference_track(document, **answer);
    }
    // Removal comes after the dialog's answer, so it wins if both fall into the same frame.
    if (result.remove)
        set_reference_track(document, std::nullopt);
    // This tests whether there is a request, not its value: a request to switch matching off also
    // enters here.
    if (result.matched)
        set_reference_loudness(document, *result.matched);
    if (result.listen)
        set_reference_listening(document, *result.listen);
    // The flag is written last, so requests made in the frame that closes the window are still
    // carried out.
    set_window_flag(ui, k_reference_window_open, !closed);
}

} // namespace orvella::ui
