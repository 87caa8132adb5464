/*
 * Builds the sound grid anew each frame and carries out clicks on it. `trigger_sound_grid` gathers
 * the parameter, the slot's file and the own sounds into a `GridInputs`, lets `sound_cards` list
 * the cards and passes them on row by row; each card then paints itself and handles its own click.
 * The drum's parameter holds a set's index, or the number of built-in sets to mean the slot's
 * file. Adding and removing own sounds is only requested, through the two optionals the caller
 * passes in.
 */
#include "effect_windows/trigger/sound_chooser.hpp"

#include "effect_windows/effect_files.hpp"
#include "effect_windows/trigger/sound_files.hpp"

#include "orvella/core/project_paths.hpp"
#include "orvella/core/text.hpp"
#include "orvella/dsp/trigger_sounds.hpp"
#include "orvella/editors/controls/widgets.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/toolkit/fonts.hpp"
#include "orvella/editors/toolkit/painter.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/drums/pad_overview.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace orvella::ui::trigger {
namespace {

using editors::Rect;
using editors::Rgba;
using editors::Vec2;

constexpr std::size_t k_max_columns = 8;
constexpr std::size_t k_thumbnail_columns = 80;
// The unlit card colour; `sound_card` moves it toward the accent for hovered and chosen cards.
constexpr Rgba k_card_base = Rgba::rgb(25, 29, 38);
constexpr Rgba k_title = Rgba::rgb(236, 240, 246);
// `k_title` at 60% opacity with the colour scaled as well: 236 * 0.6 = 142 and 255 * 0.6 = 153.
// The two colours below follow the same pattern at 55% and 70%, so colour and alpha must be
// changed together.
constexpr Rgba k_subtitle{ 142, 144, 148, 153 };
constexpr Rgba k_wave_idle{ 130, 132, 135, 140 };
constexpr Rgba k_plus{ 165, 168, 172, 179 };
const editors::FontId k_title_font{ editors::semibold_family, 13.0f };
const editors::FontId k_subtitle_font{ editors::proportional_family, 10.5f };
const editors::FontId k_plus_font{ editors::proportional_family, 24.0f };
const editors::FontId k_add_font{ editors::proportional_family, 11.0f };

// Both views point at string literals and hold English text, which is translated only when it is
// shown.
struct BuiltinSet {
    std::string_view description;
    std::string_view credits;
};

constexpr std::string_view k_credit_a = "Karoryfer Samples, drum set 1 (CC0 1.0)";
constexpr std::string_view k_credit_b = "Karoryfer Samples, drum set 2 (CC0 1.0)";
constexpr std::string_view k_credit_c = "A drum sample set by its three authors (public domain)";
constexpr std::string_view k_credit_d = "Karoryfer Samples, drum set 3 (CC0 1.0)";
constexpr std::string_view k_credit_e = "The DrumGizmo team, rock kit (CC BY 4.0)";
constexpr std::string_view k_credit_f = "The DrumGizmo team, session kit (CC BY 4.0)";

// The position is the value stored in the parameter, so reordering rows would give existing
// projects wrong descriptions and credits. Too many rows for the DSP's count do not compile, but
// too few leave empty entries without an error.
constexpr std::array<BuiltinSet, dsp::k_kick_sets> k_kicks{ {
    { "20-inch, clean", k_credit_a },
    { "20-inch, rough", k_credit_a },
    { "24-inch, damped", k_credit_b },
    { "24-inch, open and long", k_credit_b },
    { "Vintage, stereo mix", k_credit_c },
    { "Two mics and room", k_credit_e },
} };
constexpr std::array<BuiltinSet, dsp::k_snare_sets> k_snares{ {
    { "13-inch, center", k_credit_a },
    { "14-inch, center", k_credit_a },
    { "14-inch, rimshot", k_credit_b },
    { "Short and dry", k_credit_c },
    { "Long ring", k_credit_d },
    { "Top, bottom and room", k_credit_e },
    { "Top, bottom and room", k_credit_f },
} };

// The count is also the parameter value that means "the slot's file". Every kind other than 0 is
// treated as snare, here and in the functions below.
std::size_t builtin_count(std::size_t kind) noexcept { return kind == 0 ? dsp::k_kick_sets : dsp::k_snare_sets; }

// Null past the end of the table, so callers must test the result before they read a text from it.
const BuiltinSet* builtin_set(std::size_t kind, std::size_t index) noexcept {
    if (kind == 0)
        return index < k_kicks.size() ? &k_kicks[index] : nullptr;
    return index < k_snares.size() ? &k_snares[index] : nullptr;
}

std::string_view file_name(const FilePath& path) noexcept { return path.file_name(); }

// An empty stored path counts as no file, which keeps `sound_cards` from making a card without a
// name.
std::optional<FilePath> slot_of(const InsertParamHost& host, std::string_view slot) {
    const Insert* insert = find_insert(host.document().project().inserts(host.owner()), host.id());
    if (insert == nullptr)
        return std::nullopt;
    const auto file = insert->files.find(std::string(slot));
    if (file == insert->files.end() || file->second.empty())
        return std::nullopt;
    return file->second;
}

// A project that has no path yet has no folder to resolve against, so the stored path is used
// unchanged.
std::filesystem::path resolved(const Document& document, const FilePath& stored) {
    return document.path ? resolve_media_path(*document.path, stored.fs()) : stored.fs();
}

void play_builtin(InsertParamHost& host, std::size_t kind, std::size_t index) {
    const std::uint32_t rate = preview_rate(host.document());
    // The parameter is in percent, so 30 becomes 0.3; an insert without `room` plays dry.
    const float room = host.index_of("room") ? host.get("room") / 100.0f : 0.0f;
    std::vector<float> mono = dsp::builtin_drum_preview(kind, index, rate, 0.9f, room);
    // The preview gets the same samples on both channels. The copy must be made before `mono` is
    // moved away.
    std::vector<float> copy = mono;
    host.document().engine->play_preview(std::make_shared<const engine::AudioData>(
        engine::AudioData::create({ std::move(mono), std::move(copy) }, rate)));
}

/** What one frame of the grid needs of the insert. */
struct GridInputs {
    // The reference, the span and the views borrow from the caller, so a `GridInputs` must not
    // outlive the frame it was made for.
    InsertParamHost& host;
    std::size_t kind;
    std::span<const OwnSound> own;
    Rgba accent;
    std::string_view choice;
    std::string_view slot_name;
    std::uint64_t current;
    // The parameter value that selects the slot's file: one past the last built-in set.
    std::uint64_t file_choice;
    // Read once before the cards are drawn, so a file loaded by a click shows as chosen from the
    // next frame.
    std::optional<FilePath> slot;
};

bool selected(const GridInputs& in, const SoundCard& card) {
    switch (card.kind) {
    case SoundCard::Kind::Builtin: return in.current == card.index;
    case SoundCard::Kind::Own:
        // The parameter says only that the slot's file plays, so the file name has to tell which
        // own sound that is: a slot with "Models/kick.wav" marks an own sound stored as
        // "/sounds/kick.wav".
        return in.current == in.file_choice && in.slot &&
               FilePath(in.own[card.index].path).file_name() == file_name(*in.slot);
    // This card exists only when no own sound has the slot's file name, so the parameter alone
    // decides.
    case SoundCard::Kind::ProjectFile: return in.current == in.file_choice;
    case SoundCard::Kind::Add: return false;
    }
    return false;
}

void add_card(editors::Ui& ui, const GridInputs& in, Rect rect, std::optional<NewOwnSound>& new_own_sound) {
    editors::Response r = ui.interact(rect, ui.make_id("add"), editors::Sense::Click);
    const float t = r.hovered ? 0.16f : 0.06f;
    editors::Painter painter = ui.painter();
    // The outline has an opacity of 0.31 at rest and 0.41 under the pointer.
    painter.rect_stroke(rect.shrink(1.0f), 8.0f, { 1.5f, editors::scale_opacity(k_title, t + 0.25f) });
    painter.text({ rect.center().x, rect.center().y - 8.0f }, editors::center_center, "+", k_plus_font, k_plus);
    painter.text({ rect.center().x, rect.center().y + 16.0f }, editors::center_center, editors::tr("Your sound"),
                 k_add_font, k_subtitle);
    editors::attach_tooltip(r, editors::tr("Add a sound of your own: a file with one hit, named as you like"));
    // Starts with an empty name and no file, but with the drum now shown already selected.
    if (r.clicked)
        new_own_sound = NewOwnSound{ {}, std::nullopt, in.kind };
}

// Paints first with the choice as it was, then writes the parameter, then plays. `chosen` is
// therefore the state before the click, which is what tells a new choice from a repeated one.
void sound_card(editors::Ui& ui, const GridInputs& in, const SoundCard& card, Rect rect,
                std::optional<std::size_t>& removal) {
    // The kind is part of the id because indices repeat between kinds: the first built-in set is
    // "0:0" and an own sound at place 0 is "1:0".
    const std::string id = std::to_string(static_cast<int>(card.kind)) + ":" + std::to_string(card.index);
    editors::Response r = ui.interact(rect, ui.make_id(id), editors::Sense::Click);
    const bool chosen = selected(in, card);
    const float t = chosen ? 0.32f : r.hovered ? 0.16f : 0.06f;
    // Mixes one colour channel toward the accent by `t`: base 25 and accent 255 at 0.32 give 25 +
    // 73.6, rounded to 99.
    const auto toward = [&](std::uint8_t base, std::uint8_t accent) {
        return static_cast<std::uint8_t>(
            std::clamp(std::lround(base + (static_cast<float>(accent) - base) * t), 0l, 255l));
    };
    editors::Painter painter = ui.painter();
    painter.rect_filled(rect, 8.0f,
                        Rgba::rgb(toward(k_card_base.r, in.accent.r), toward(k_card_base.g, in.accent.g),
                                  toward(k_card_base.b, in.accent.b)));
    if (chosen)
        painter.rect_stroke(rect, 8.0f, { 2.0f, in.accent });

    std::string title;
    std::string subtitle;
    std::string hover;
    drums::PadEnvelope levels;
    switch (card.kind) {
    case SoundCard::Kind::Builtin: {
        const BuiltinSet* set = builtin_set(in.kind, card.index);
        // The title comes from the parameter's own list of choices; without that parameter, or
        // past the end of its list, it stays empty.
        const auto* spec = in.host.index_of(in.choice) ? &in.host.info().params[*in.host.index_of(in.choice)] : nullptr;
        title = spec != nullptr && card.index < spec->choices.size() ? std::string(editors::tr(spec->choices[card.index]))
                                                                      : std::string();
        subtitle = set != nullptr ? std::string(editors::tr(set->description)) : std::string();
        hover = std::string(editors::tr("Click to choose it and hear it")) + "\n" +
                std::string(trigger_sound_credits(in.kind, card.index));
        levels = std::make_shared<const std::vector<float>>(
            dsp::builtin_drum_waveform(in.kind, card.index, k_thumbnail_columns));
        break;
    }
    case SoundCard::Kind::Own: {
        const OwnSound& own = in.own[card.index];
        title = own.name;
        subtitle = editors::tr("Your sound");
        hover = std::string(editors::tr("Click to choose it and hear it; right-click to take it off the list")) +
                "\n" + utf8_lossy(own.path.native());
        levels = file_waveform(own.path);
        break;
    }
    case SoundCard::Kind::ProjectFile: {
        // The slot can be dereferenced unchecked because `sound_cards` adds this card only when
        // there is a slot file.
        title = utf8_lossy(in.slot->fs().filename().stem().native());
        subtitle = editors::tr("File of this project");
        hover = editors::tr("Click to choose it and hear it");
        levels = file_waveform(resolved(in.host.document(), *in.slot));
        break;
    }
    // `sound_card_row` sends add cards to `add_card`. Returning here also keeps the null `levels`
    // from being dereferenced below.
    case SoundCard::Kind::Add: return;
    }
    painter.text({ rect.min.x + 9.0f, rect.min.y + 8.0f }, editors::left_top, title, k_title_font, k_title);
    painter.text({ rect.min.x + 9.0f, rect.min.y + 26.0f }, editors::left_top, subtitle, k_subtitle_font, k_subtitle);
    drums::paint_wave_samples(painter, { { rect.min.x + 9.0f, rect.min.y + 44.0f }, { rect.max.x - 9.0f, rect.max.y - 7.0f } },
                              *levels, chosen ? in.accent : k_wave_idle);
    editors::attach_tooltip(r, hover);

    // Stays empty unless a card that was not yet chosen is clicked, so a repeated click writes
    // nothing and makes no undo step.
    std::optional<float> value{};
    if (r.clicked && !chosen) {
        if (card.kind == SoundCard::Kind::Builtin) {
            value = static_cast<float>(card.index);
        } else {
            // An own sound has to be brought into the slot before the parameter is turned to it;
            // the project file is already there.
            if (card.kind == SoundCard::Kind::Own) {
                Document& document = in.host.document();
                auto loaded = load_sound_file(document, in.host.owner(), in.host.id(), in.slot_name,
                                              in.own[card.index].path);
                if (!loaded.ok())
                    document.push_notice(loaded.error().message);
            }
            value = static_cast<float>(in.file_choice);
        }
        // The card is a plain click area, so the response is marked as changed by hand for
        // `insert_param_knob`.
        r.changed = true;
    }
    // Captures by reference and so must not be kept beyond this call. It only notes the index:
    // erasing the sound here would shift the indices of cards still to be drawn in this frame.
    const editors::ExtraMenu take_off = [&](editors::Ui&) {
        if (ImGui::MenuItem(std::string(editors::tr("Take off the list")).c_str()))
            removal = card.index;
    };
    // Called for every card in every frame, even without a value, because the extra menu entry of
    // own sounds is passed along here.
    insert_param_knob(in.host, in.choice, value, r,
                      card.kind == SoundCard::Kind::Own ? take_off : editors::no_extra_menu());
    if (value)
        in.host.edit_done();
    if (!r.clicked)
        return;
    // An own sound is played from its own path, whereas the project's file first has to be
    // resolved against the project.
    switch (card.kind) {
    case SoundCard::Kind::Builtin: play_builtin(in.host, in.kind, card.index); break;
    case SoundCard::Kind::Own: preview_sound_file(in.host.document(), in.own[card.index].path); break;
    case SoundCard::Kind::ProjectFile:
        preview_sound_file(in.host.document(), resolved(in.host.document(), *in.slot));
        break;
    case SoundCard::Kind::Add: break;
    }
}

/** One row of cards from the layout cursor, `width` each, 8 apart. */
void sound_card_row(editors::Ui& ui, const GridInputs& in, std::span<const SoundCard> cards, float width,
                    std::optional<NewOwnSound>& new_own_sound, std::optional<std::size_t>& removal) {
    const Vec2 at = ImGui::GetCursorScreenPos();
    // Three cards of 100 take 3 * 100 + 2 * 8 = 316. The test for zero keeps `size() - 1` from
    // wrapping around on an empty row.
    const float row_width = static_cast<float>(cards.size()) * width +
                            static_cast<float>(cards.size() > 0 ? cards.size() - 1 : 0) * k_sound_card_gap;
    // Claims the whole row in the layout at once; the cards are then placed by computed rectangles
    // and do not move the cursor themselves.
    ImGui::Dummy({ row_width, k_sound_card_height });
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const float left = at.x + static_cast<float>(i) * (width + k_sound_card_gap);
        const Rect rect{ { left, at.y }, { left + width, at.y + k_sound_card_height } };
        if (cards[i].kind == SoundCard::Kind::Add)
            add_card(ui, in, rect, new_own_sound);
        else
            sound_card(ui, in, cards[i], rect, removal);
    }
}

} // namespace

std::string_view trigger_sound_credits(std::size_t kind, std::size_t index) {
    const BuiltinSet* set = builtin_set(kind, index);
    return set != nullptr ? editors::tr(set->credits) : std::string_view();
}

std::vector<SoundCard> sound_cards(std::size_t kind, std::span<const OwnSound> own,
                                   const std::optional<FilePath>& slot) {
    std::vector<SoundCard> cards;
    for (std::size_t i = 0; i < builtin_count(kind); ++i)
        cards.push_back({ SoundCard::Kind::Builtin, i });
    bool slot_is_own = false;
    for (std::size_t i = 0; i < own.size(); ++i) {
        // Skipped sounds still count, so `index` refers to the whole list: with kick, snare, kick
        // the kick cards get 0 and 2. That makes it valid for `in.own` and for `removal`.
        if (own[i].kind != kind)
            continue;
        cards.push_back({ SoundCard::Kind::Own, i });
        // Reached only for sounds of this drum, so a snare sound of the same file name does not
        // hide the kick slot's file.
        if (slot && FilePath(own[i].path).file_name() == file_name(*slot))
            slot_is_own = true;
    }
    if (slot && !slot_is_own)
        cards.push_back({ SoundCard::Kind::ProjectFile, 0 });
    // Added unconditionally, so the list is never empty.
    cards.push_back({ SoundCard::Kind::Add, 0 });
    return cards;
}

// Ten cards give 8 columns. The lower limit of 1 matters because the grid's loop advances by this
// number and would not end with 0.
std::size_t sound_grid_columns(std::size_t cards) noexcept { return std::clamp<std::size_t>(cards, 1, k_max_columns); }

float sound_card_width(float width, std::size_t columns) noexcept {
    const float gaps = k_sound_card_gap * static_cast<float>(columns > 0 ? columns - 1 : 0);
    // A width of 900 with 8 columns leaves 900 - 56 = 844, or 105.5 each, cut to 105. Rounding
    // down keeps the row, here 896, within the width.
    return std::max(0.0f, std::floor((width - gaps) / static_cast<float>(std::max<std::size_t>(columns, 1))));
}

void trigger_sound_grid(editors::Ui& ui, InsertParamHost& host, std::size_t kind, std::span<const OwnSound> own,
                        Rgba accent, std::optional<NewOwnSound>& new_own_sound, std::optional<std::size_t>& removal) {
    const std::string_view choice = kind == 0 ? "kick" : "snare";
    const std::string_view slot_name = kind == 0 ? "kick_file" : "snare_file";
    // An insert without this parameter is shown as if the first built-in set were chosen.
    const float current_value = host.index_of(choice) ? host.get(choice) : 0.0f;
    // The values are matched to the fields by position, so their order must follow the struct.
    GridInputs in{ host,
                   kind,
                   own,
                   accent,
                   choice,
                   slot_name,
                   current_value > 0.0f ? static_cast<std::uint64_t>(std::lround(current_value)) : 0,
                   builtin_count(kind),
                   slot_of(host, slot_name) };
    const std::vector<SoundCard> cards = sound_cards(kind, own, in.slot);
    const std::size_t columns = sound_grid_columns(cards.size());
    const float width = sound_card_width(ui.available_width(), columns);
    ImGui::PushID("trigger-sounds");
    // Sets the vertical spacing to the card gap, so rows lie as far apart as columns; the
    // horizontal value is kept.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, { ImGui::GetStyle().ItemSpacing.x, k_sound_card_gap });
    // Ten cards make a row of 8 and a row of 2. Both use the same card width, so the columns line
    // up and the last row may end early.
    for (std::size_t start = 0; start < cards.size(); start += columns) {
        const std::size_t count = std::min(columns, cards.size() - start);
        sound_card_row(ui, in, std::span<const SoundCard>(cards).subspan(start, count), width, new_own_sound,
                       removal);
    }
    ImGui::PopStyleVar();
    ImGui::PopID();
}

} // namespace orvella::ui::trigger
