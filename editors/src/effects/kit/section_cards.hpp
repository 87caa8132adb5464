#pragma once
// The rows of cards most effect editors end with: one card per group of
// controls, all as tall as the tallest, with the width the row leaves over
// shared out so that the row ends flush with the available width. Widths
// and heights come from the previous layout pass (`CardRowMemory`, kept in
// the context's memory under the row's id), so a new card, or one whose
// title changed, shows at its own size for one pass and is stretched from
// the next. What goes inside the knob-section and Listen cards is here too.
//
// Threads: [ui], inside a frame (`card_target`: [any]).

#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/effects/editor_state.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::editors {

/** A switch under the knobs of a section; texts English. */
struct SectionToggle {
    std::string_view id;
    std::string_view label;
    std::string_view tooltip;
};

/** One card of knobs: a title (English), one knob per parameter id in
    order, and maybe a switch. */
struct KnobSection {
    std::string_view title;
    std::vector<std::string_view> knobs;
    std::optional<SectionToggle> toggle;
};

/** Whether the control of a parameter applies in the current mode; one
    that does not is drawn faded and ignores the pointer. */
using ParamApplies = std::function<bool(std::string_view)>;

/** What a row remembers from one pass to the next. */
struct CardRowMemory {
    int pass = -1;  // the pass the lists of this pass belong to
    float available_width = 0.0f;  // when the pass's first card was drawn
    bool changed = false;  // a card is new, or titled otherwise than before
    std::vector<std::string> titles;  // translated, in drawing order
    std::vector<Vec2> sizes;  // outer sizes
    std::vector<std::string> previous_titles;
    std::vector<Vec2> previous_sizes;
};

/** How the cards of a row follow each other. */
enum class CardFlow { row, column };

/** The size a card aims at: in a row, from the previous pass (its width
    plus an even share of the width the row left over, the tallest height),
    none while the row is changing or had no cards; in a column, the whole
    available width and the card's own previous height.  [any] */
Vec2 card_target(const CardRowMemory& memory, std::size_t position, CardFlow flow, float available_width,
                 float gap) noexcept;

/** The layout a row of cards is drawn into, at the cursor; cards that go
    into one layout share its memory. `key` names the row (salt it with the
    access's id where two editors may be open). */
class CardLayout {
public:
    CardLayout(Ui& ui, ImGuiID key, CardFlow flow, float gap);
    ~CardLayout();
    CardLayout(const CardLayout&) = delete;
    CardLayout& operator=(const CardLayout&) = delete;

    Ui& ui() const noexcept { return ui_; }
    ImGuiID key() const noexcept { return key_; }
    CardFlow flow() const noexcept { return flow_; }
    float gap() const noexcept { return gap_; }
    /** Places the cursor for the next card and counts it. */
    void next_card();

private:
    Ui& ui_;
    ImGuiID key_;
    CardFlow flow_;
    float gap_;
    std::size_t placed_ = 0;
};

/** The inner margins of a card, 10 left and right and 8 top and bottom. */
inline constexpr Vec2 card_margins{20.0f, 16.0f};
/** The least content height of a knob-section card and of a Listen card. */
inline constexpr float knob_card_min_height = 118.0f;
inline constexpr float listen_card_min_height = 146.0f;

/** What a card hands its body. */
struct CardBody {
    float min_content_height = 0.0f;
    Vec2 target;  // outer size the row aims at; 0 for the card's own
    Vec2 margins = card_margins;
    std::string_view title;  // translated
    Rgba title_color;
    Rgba accent;
};

/** One card of the row: its frame (corners 8; the well colour under a dark
    theme, surface 2 with a border under a light one) around `body`, which
    draws top-down in content at least as large as the row asks. Returns
    the card's outer rectangle. */
Rect section_card(CardLayout& row, std::string_view title, float min_content_height,
                  const std::function<void(const CardBody&)>& body);

/** One card per section, in order, each with `knob_section_body`. */
void knob_section_cards(CardLayout& row, ParamAccess& params, const std::vector<KnobSection>& sections,
                        const ParamApplies& applies);

/** The card titled "Listen" with `listen_card_body`. */
void listen_card(CardLayout& row, ParamAccess& params, ListenView& listen);

/** A left-to-right row over the rest of the editor, cards 8 apart, keyed
    by the access, with the sections' cards. */
void section_rows(Ui& ui, ParamAccess& params, const std::vector<KnobSection>& sections,
                  const ParamApplies& applies);

/** The limiter's row, cards 8 apart: "Time" (release, lookahead; "Auto
    release"), "Stereo" (link; "True peak"), then the Listen card. */
void limiter_card_row(Ui& ui, ParamAccess& params, ListenView& listen);

/** The maximizer's row: "Release" (release, link), then the Listen card. */
void maximizer_card_row(Ui& ui, ParamAccess& params, ListenView& listen);

/** The caption of a section's knob: "High pass" and "Low pass" for the
    sidechain filters, else the parameter's name, translated; empty for an
    id the descriptor lacks. */
std::string_view knob_caption(const ParamAccess& params, std::string_view id);

/** A card body's title at 11.5 in the title colour, and 2 of space. */
void card_body_title(Ui& ui, const CardBody& card);

/** A switch of a stored parameter: shows its value, writes the other state
    on a click and ends the step there, so that the click is an undo step of
    its own rather than the start of the next drag's. Texts English. */
void stored_switch(Ui& ui, ParamAccess& params, std::string_view id, std::string_view label,
                   std::string_view tooltip);

/** The section's title, its 44 px knobs 4 apart (the "color" knob amber)
    and its switch, each faded and inert when it does not apply. */
void knob_section_body(Ui& ui, const CardBody& card, ParamAccess& params, const KnobSection& section,
                       const ParamApplies& applies);

/** The title, the "Unity gain" and "Audition" switches, and "Before, same
    loudness", which holds a live value of "compare" while on and never
    writes it. */
void listen_card_body(Ui& ui, const CardBody& card, ParamAccess& params, ListenView& listen);

} // namespace orvella::editors
