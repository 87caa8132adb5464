/*
 * Draws a piano keyboard of semitone shifts, on which a click picks the shift of voice A and a
 * secondary click that of voice B, and puts such shifts into words. interval_keyboard has
 * interval_key_layout make the key rects anew on each call; the drawing and interval_key_at use
 * the same list, so what is hit is what is drawn. The whole keyboard is one widget, and the key is
 * found from the pointer after the drawing, so a new choice is marked from the next frame.
 */
#include "effects/pitch/pitch_correct_editor.hpp"
#include "effects/pitch/pitch_editor.hpp"

#include "effects/kit/section_kit.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>

#include <imgui.h>

#include <cstdlib>
#include <string>

namespace orvella::editors {
namespace {

constexpr float keyboard_height = 112.0f;
constexpr Rgba keyboard_fill = Rgba::rgb(10, 12, 17);
constexpr Rgba white_key = Rgba::rgb(222, 222, 216);
constexpr Rgba black_key = Rgba::rgb(30, 32, 38);
constexpr Rgba white_key_border{0, 0, 0, 120};
constexpr Rgba unshifted_dot = Rgba::rgb(40, 40, 44);
constexpr Rgba keyboard_label = Rgba::rgb(150, 150, 150);
// Four octaves of seven white keys and the closing one, 4 * 7 + 1, which spans -24 to +24. With
// another range the keys would no longer fill the area exactly.
constexpr int white_key_count = 29;

bool black_class(std::int32_t semis) {
    // The remainder keeps the sign of `semis`, so 12 is added before the second one: -2 gives 10,
    // a black key.
    const int pc = ((semis % 12) + 12) % 12;
    return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}

} // namespace

const std::array<const char*, 12> INTERVAL_NAMES{
    "unison", "minor second", "second", "minor third", "major third", "fourth",
    "tritone", "fifth", "minor sixth", "major sixth", "minor seventh", "major seventh",
};

std::vector<IntervalKey> interval_key_layout(Rect area) {
    std::vector<IntervalKey> keys;
    const float w = area.width() / static_cast<float>(white_key_count);
    // The left edge of each white key, by semitone, for the black keys
    // that sit over its right edge.
    std::array<float, interval_highest - interval_lowest + 1> white_left{};
    int j = 0;
    for (std::int32_t s = interval_lowest; s <= interval_highest; ++s) {
        if (black_class(s)) {
            continue;
        }
        const float left = area.min.x + static_cast<float>(j) * w;
        white_left[static_cast<std::size_t>(s - interval_lowest)] = left;
        // The half pixel off each side leaves a gap of 1 px between neighbours, where
        // interval_key_at finds no white key.
        keys.push_back({s, {{left + 0.5f, area.min.y}, {left + w - 0.5f, area.max.y}}, false});
        ++j;
    }
    const float black_bottom = area.min.y + 0.6f * area.height();
    for (std::int32_t s = interval_lowest; s <= interval_highest; ++s) {
        if (!black_class(s)) {
            continue;
        }
        // No two black keys are adjacent, so `s - 1` is white and its edge was stored by the first
        // loop; for that the range has to start on a white key. 0.68 plus half of 0.64 is 1, which
        // centres the black key on the white key's right edge: with `w` 20 and a left edge of 100,
        // it is centred on 120.
        const float left = white_left[static_cast<std::size_t>(s - 1 - interval_lowest)] + 0.68f * w;
        keys.push_back({s, {{left + 0.5f, area.min.y}, {left + 0.64f * w - 0.5f, black_bottom}}, true});
    }
    return keys;
}

std::optional<std::int32_t> interval_key_at(const std::vector<IntervalKey>& keys, Vec2 point) {
    const auto inside = [&](const IntervalKey& k) {
        return point.x >= k.rect.min.x && point.x <= k.rect.max.x && point.y >= k.rect.min.y &&
               point.y <= k.rect.max.y;
    };
    // Black keys overlap the white ones, so they are asked first; otherwise the white key
    // underneath would win.
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
        if (it->black && inside(*it)) {
            return it->semis;
        }
    }
    for (const IntervalKey& k : keys) {
        if (!k.black && inside(k)) {
            return k.semis;
        }
    }
    return std::nullopt;
}

std::string interval_words(std::int32_t semis) {
    // Widened before the absolute value, as the lowest 32-bit number has no positive counterpart
    // in 32 bits. -19 leaves `r` 7 and `o` 1, so it reads as a fifth and one octave, down.
    const std::int64_t m = std::llabs(static_cast<long long>(semis));
    const std::size_t r = static_cast<std::size_t>(m % 12);
    const std::int64_t o = m / 12;
    std::string text;
    if (m < 12) {
        text = std::string(tr(INTERVAL_NAMES[r]));
    } else if (r == 0 && o == 1) {
        text = std::string(tr("octave"));
    } else if (r == 0) {
        text = fill_placeholders(tr("{count} octaves"), {{"count", std::to_string(o)}});
    } else {
        text = fill_placeholders(tr("{interval} + {count} octave(s)"),
                                 {{"interval", std::string(tr(INTERVAL_NAMES[r]))}, {"count", std::to_string(o)}});
    }
    if (semis > 0) {
        return fill_placeholders(tr("{interval} up"), {{"interval", text}});
    }
    if (semis < 0) {
        return fill_placeholders(tr("{interval} down"), {{"interval", text}});
    }
    return text;
}

void interval_keyboard(Ui& ui, ParamAccess& params) {
    const std::int32_t a = rounded_key(params.get("a_semis"));
    const std::int32_t b = rounded_key(params.get("b_semis"));
    const float b_level = params.get("b_level");

    const ImGuiID id = access_widget_id(ui, "interval-keyboard", params);
    Response r = allocate_as(ui, {ui.available_width(), keyboard_height}, id, Sense::Click);
    const Rect K = r.rect;
    Painter p = ui.painter();
    p.rect_filled(K, 8.0f, keyboard_fill);

    const Rect area{{K.min.x + 10.0f, K.min.y + 26.0f}, {K.max.x - 10.0f, K.max.y - 10.0f}};
    const std::vector<IntervalKey> keys = interval_key_layout(area);
    // Voice A wins where both voices share a key, and voice B is marked only while its level is
    // above 0.
    const auto marked = [&](std::int32_t s) -> std::optional<Rgba> {
        if (s == a) {
            return pitch_voice_a;
        }
        if (b_level > 0.0f && s == b) {
            return pitch_voice_b;
        }
        return std::nullopt;
    };
    for (const IntervalKey& k : keys) {
        if (k.black) {
            continue;
        }
        const std::optional<Rgba> voice = marked(k.semis);
        p.rect_filled(k.rect, 2.0f, voice ? at_opacity(*voice, 0.85f) : white_key);
        p.rect_stroke(k.rect, 2.0f, {1.0f, white_key_border});
        if (k.semis == 0) {
            p.circle_filled({k.rect.center().x, k.rect.max.y - 9.0f}, 4.0f, unshifted_dot);
        }
    }
    // A second pass, since the black keys have to be painted over the white ones.
    for (const IntervalKey& k : keys) {
        if (k.black) {
            p.rect_filled(k.rect, 2.0f, marked(k.semis).value_or(black_key));
        }
    }

    const FontId label_font{proportional_family, 10.0f};
    const std::pair<std::int32_t, std::string> labels[] = {
        {-24, "-2 oct"}, {-12, "-1 oct"}, {0, std::string(tr("Original"))}, {12, "+1 oct"}, {24, "+2 oct"},
    };
    for (const auto& [semis, text] : labels) {
        for (const IntervalKey& k : keys) {
            if (!k.black && k.semis == semis) {
                p.text({k.rect.center().x, K.min.y + 13.0f}, center_center, text, label_font, keyboard_label);
            }
        }
    }

    attach_tooltip(r, tr("Click: voice A. Right-click: voice B"));
    const std::optional<Vec2> pointer = ui.input().pointer;
    const std::optional<std::int32_t> key = pointer ? interval_key_at(keys, *pointer) : std::nullopt;
    if (!key) {
        return;
    }
    const float s = static_cast<float>(*key);
    // The right-click is voice B's choice, not a request for the
    // parameter's menu, which a host opens on a secondary click.
    Response write = r;
    write.secondary_clicked = false;
    if (r.clicked) {
        params.edit_widget("a_semis", s, write, no_extra_menu());
        params.edit_done();
    } else if (r.secondary_clicked) {
        params.edit_widget("b_semis", s, write, no_extra_menu());
        // At level 0 voice B would stay unmarked after the choice, so the level goes up to 100;
        // one already above 0 is kept. Both writes come before the one edit_done.
        if (b_level <= 0.0f) {
            params.edit_widget("b_level", 100.0f, write, no_extra_menu());
        }
        params.edit_done();
    }
}

} // namespace orvella::editors
