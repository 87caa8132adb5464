#include "orvella/ui/dialogs/dialog_window.hpp"

#include "dialogs/dialog_controls.hpp"
#include "keys/keyboard_filters.hpp"

#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace orvella::ui {

using editors::Mesh;
using editors::Painter;
using editors::Palette;
using editors::Rect;
using editors::Rgba;
using editors::Vec2;

namespace {

/** The start of a card's toolkit window name; the dialog's id follows. */
constexpr std::string_view k_card_prefix = "###dialog/";
constexpr float k_content_margin_x = 20.0f;
constexpr float k_content_margin_y = 16.0f;
constexpr int k_corner_steps = 8;

// The modal cards of each context, this frame's and the previous frame's, in
// the order drawn: the last one drawn is on top. A thread has few contexts,
// one per window.
struct ModalRecord {
    ImGuiContext* context = nullptr;
    int frame = -1;
    std::vector<std::string> previous;
    std::vector<std::string> current;
};

std::vector<ModalRecord>& modal_records() {
    thread_local std::vector<ModalRecord> records;
    return records;
}

ModalRecord* find_modal_record(ImGuiContext* context) noexcept {
    for (auto& r : modal_records())
        if (r.context == context)
            return &r;
    return nullptr;
}

// A record ends with its context: a window opened later may get a context
// at the same address, and would otherwise take the cards of the closed one
// for its own, its keymap skipped as if under a dialog on one frame.
void forget_modal_record(ImGuiContext* context, ImGuiContextHook*) {
    std::erase_if(modal_records(), [context](const ModalRecord& r) { return r.context == context; });
}

ModalRecord& modal_record(ImGuiContext* context) {
    if (ModalRecord* found = find_modal_record(context))
        return *found;
    ImGuiContextHook ending;
    ending.Type = ImGuiContextHookType_Shutdown;
    ending.Callback = forget_modal_record;
    ImGui::AddContextHook(context, &ending);
    modal_records().push_back({context, -1, {}, {}});
    return modal_records().back();
}

// Moves the record on to the context's current frame.
ModalRecord& modal_record_now(ImGuiContext* context) {
    ModalRecord& r = modal_record(context);
    if (r.frame != context->FrameCount) {
        // Swapped, not moved, so both lists keep their room from frame to frame.
        std::swap(r.previous, r.current);
        if (r.frame != context->FrameCount - 1)
            r.previous.clear();
        r.current.clear();
        r.frame = context->FrameCount;
    }
    return r;
}

// The outline of a rounded rectangle, clockwise from the top-left corner's
// start, the same number of points whatever the radius so that two outlines
// pair up point for point.
void rounded_outline(Rect r, float radius, std::vector<Vec2>& out) {
    // The unit circle at the outline's angles, worked out once: the card is
    // painted every frame a dialog is open.
    struct Unit {
        std::array<Vec2, 4 * (k_corner_steps + 1)> points{};
        Unit() {
            std::size_t n = 0;
            for (float from : {180.0f, 270.0f, 0.0f, 90.0f})
                for (int i = 0; i <= k_corner_steps; ++i) {
                    const float a = (from + 90.0f * static_cast<float>(i) / k_corner_steps) * std::numbers::pi_v<float> / 180.0f;
                    points[n++] = {std::cos(a), std::sin(a)};
                }
        }
    };
    static const Unit unit;
    radius = std::clamp(radius, 0.0f, std::min(r.width(), r.height()) / 2);
    const Vec2 centres[] = {
        {r.min.x + radius, r.min.y + radius},
        {r.max.x - radius, r.min.y + radius},
        {r.max.x - radius, r.max.y - radius},
        {r.min.x + radius, r.max.y - radius},
    };
    std::size_t n = 0;
    for (const Vec2& c : centres)
        for (int i = 0; i <= k_corner_steps; ++i, ++n)
            out.push_back({c.x + radius * unit.points[n].x, c.y + radius * unit.points[n].y});
}

// The panel colour of the footer strip (`paint_panel`), so header and footer match.
Rgba band_colour(const Palette& p) { return p.dark ? editors::mix(p.surface, p.widget_fill, 0.3f) : editors::white; }

// The ground of the body being drawn, for the texts of its controls.
thread_local std::optional<Rgba> body_ground;

/** Sets the ground for one part of the body, and takes it away after. */
struct BodyGround {
    explicit BodyGround(Rgba ground) noexcept { body_ground = ground; }
    ~BodyGround() { body_ground.reset(); }
    BodyGround(const BodyGround&) = delete;
    BodyGround& operator=(const BodyGround&) = delete;
};

// Header, content and footer touching, `width` wide.
bool frame_layout(editors::Ui& ui, const DialogSpec& spec, const Palette& palette, float width,
                  const DialogBody& body) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
    const bool closed = dialog_header(ui, spec, palette, width);

    const Vec2 content_origin = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(ImVec2(content_origin.x + k_content_margin_x, content_origin.y + k_content_margin_y));
    ImGui::BeginGroup();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 8));
    ImGui::PushItemWidth(width - 2 * k_content_margin_x);
    // Texts wrap at the content's right margin, not at the card's edge.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width - 2 * k_content_margin_x);
    if (body) {
        const BodyGround ground(card_look(palette).fill);
        body(ui, DialogPart::Content);
    }
    ImGui::PopTextWrapPos();
    ImGui::PopItemWidth();
    ImGui::PopStyleVar();
    ImGui::EndGroup();
    const float content_bottom = ImGui::GetItemRectMax().y + k_content_margin_y;
    ImGui::SetCursorScreenPos(ImVec2(content_origin.x, content_bottom));

    const Vec2 footer_origin = ImGui::GetCursorScreenPos();
    const Rect strip = Rect::from_min_size(footer_origin, {width, k_dialog_footer_height});
    ImGui::Dummy(ImVec2(width, k_dialog_footer_height));
    {
        Painter painter = ui.painter();
        editors::paint_panel(painter, palette, strip);
    }
    // The row holds dialog buttons: centred on their height.
    const float row_height = k_dialog_button_height;
    ImGui::SetCursorScreenPos(ImVec2(strip.min.x + k_dialog_footer_margin,
                                     strip.min.y + (k_dialog_footer_height - row_height) / 2));
    ImGui::PushClipRect(ImVec2(strip.min.x + k_dialog_footer_margin, strip.min.y),
                        ImVec2(strip.max.x - k_dialog_footer_margin, strip.max.y), true);
    ImGui::BeginGroup();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 0));
    if (body) {
        const BodyGround ground(band_colour(palette));
        body(ui, DialogPart::Footer);
    }
    ImGui::PopStyleVar();
    ImGui::EndGroup();
    ImGui::PopClipRect();
    ImGui::SetCursorScreenPos(ImVec2(strip.min.x, strip.max.y));
    ImGui::PopStyleVar();
    return closed;
}

// The card's own paint under everything the window holds: the toolkit draws
// no shadow, and its background would sit above one painted later.
void paint_window_card(editors::Ui& ui, const CardLook& look) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const Rect card{window->Pos, {window->Pos.x + window->Size.x, window->Pos.y + window->Size.y}};
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::PushClipRect(ImVec2(0, 0), display, false);
    Painter painter = ui.painter();
    paint_card(painter, card, look);
    ImGui::PopClipRect();
}

} // namespace

CardLook card_look(const Palette& palette) noexcept {
    CardLook look;
    look.fill = palette.surface;
    look.edge = palette.line;
    look.radius = std::clamp(std::round(static_cast<float>(palette.corner_radius) + 4.0f), 0.0f, 255.0f);
    return look;
}

float dialog_width(float wanted, float screen_width) noexcept {
    const float room = screen_width - 32.0f;
    if (std::isnan(room))
        return wanted;
    return std::min(wanted, room);
}

float dialog_content_height(float wanted, float screen_height) noexcept {
    const float room =
        screen_height - 32.0f - k_dialog_header_height - k_dialog_footer_height - 2 * k_content_margin_y;
    if (std::isnan(room))
        return wanted;
    return std::max(std::min(wanted, room), 1.0f);
}

Mesh card_shadow_mesh(Rect card, const CardLook& look) {
    Mesh mesh;
    build_card_shadow(card, look, mesh);
    return mesh;
}

void build_card_shadow(Rect card, const CardLook& look, Mesh& mesh) {
    const Rect moved{{card.min.x + look.shadow_offset.x, card.min.y + look.shadow_offset.y},
                     {card.max.x + look.shadow_offset.x, card.max.y + look.shadow_offset.y}};
    const float half = look.shadow_blur / 2;
    const Vec2 c = moved.center();
    // The core shrinks toward the centre but never turns inside out.
    const Rect inner{{std::min(moved.min.x + half, c.x), std::min(moved.min.y + half, c.y)},
                     {std::max(moved.max.x - half, c.x), std::max(moved.max.y - half, c.y)}};
    const Rect outer = moved.shrink(-half);
    thread_local std::vector<Vec2> in_points;
    thread_local std::vector<Vec2> out_points;
    in_points.clear();
    out_points.clear();
    rounded_outline(inner, std::max(look.radius - half, 0.0f), in_points);
    rounded_outline(outer, look.radius + half, out_points);

    mesh.vertices.clear();
    mesh.indices.clear();
    const auto n = static_cast<std::uint32_t>(in_points.size());
    mesh.vertices.reserve(2 * n + 1);
    mesh.indices.reserve(9 * n);
    mesh.vertices.push_back({c, look.shadow});
    for (const Vec2& p : in_points)
        mesh.vertices.push_back({p, look.shadow});
    for (const Vec2& p : out_points)
        mesh.vertices.push_back({p, editors::transparent});
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t j = (i + 1) % n;
        mesh.indices.insert(mesh.indices.end(), {0, 1 + i, 1 + j});
        mesh.indices.insert(mesh.indices.end(), {1 + i, 1 + n + i, 1 + n + j});
        mesh.indices.insert(mesh.indices.end(), {1 + i, 1 + n + j, 1 + j});
    }
}

void paint_card(Painter& painter, Rect card, const CardLook& look) {
    // One mesh per thread, refilled: a card is painted every frame it is open.
    thread_local Mesh shadow;
    build_card_shadow(card, look, shadow);
    painter.mesh(shadow);
    painter.rect(card, look.radius, look.fill, {look.edge_width, look.edge});
}

bool dialog_header(editors::Ui& ui, const DialogSpec& spec, const Palette& palette, float width) {
    // The band takes no pointer of its own: the close control under it must
    // get the hover, and a press on the band drags a floating card.
    const Rect band = Rect::from_min_size(ImGui::GetCursorScreenPos(), {width, k_dialog_header_height});
    ImGui::Dummy(ImVec2(width, k_dialog_header_height));
    const Rect upper{band.min, {band.max.x, band.max.y - k_dialog_accent_height}};
    Painter painter = ui.painter();
    painter.rect_filled(upper, 0.0f, band_colour(palette));
    painter.rect_filled({{band.min.x, upper.max.y}, band.max}, 0.0f, spec.accent.value_or(palette.accent));
    const std::string& subtitle = spec.subtitle;
    editors::title_row(
        painter, palette, upper, spec.title, width - 110.0f,
        [&](Painter& clipped, Vec2 at) {
            const editors::FontId font{editors::proportional_family, 11.5f};
            if (!subtitle.empty())
                clipped.text(at, {editors::Align::Min, editors::Align::Center}, subtitle, font,
                             editors::readable_text_on(palette.text_weak, band_colour(palette), font.size));
        },
        false);

    const Vec2 mid{band.max.x - 24.0f, (upper.min.y + upper.max.y) / 2};
    const Rect close{{mid.x - k_dialog_close_size / 2, mid.y - k_dialog_close_size / 2},
                     {mid.x + k_dialog_close_size / 2, mid.y + k_dialog_close_size / 2}};
    const editors::Response response =
        editors::icon_button(ui, close, ui.make_id("dialog-close"), editors::IconKind::Close, std::nullopt, true);
    if (response.hovered)
        ImGui::SetTooltip("%s", std::string(editors::tr("Close")).c_str());
    return response.clicked;
}

namespace {

/** Where a floating card drawn at `pos` with `size` lies wholly inside the
    window's area; at its top left corner when it is larger than the area. */
ImVec2 kept_inside(ImVec2 pos, ImVec2 size, ImVec2 display) noexcept {
    return { std::clamp(pos.x, 0.0f, std::max(0.0f, display.x - size.x)),
             std::clamp(pos.y, 0.0f, std::max(0.0f, display.y - size.y)) };
}

} // namespace

bool show_dialog(editors::Ui& ui, const DialogSpec& spec, const DialogBody& body) {
    const Palette palette = editors::ui_palette(ui);
    const CardLook look = card_look(palette);
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const float width = dialog_width(spec.width, display.x);
    // The window name carries only the id, so two dialogs never share a
    // place or a size unless they share an id.
    thread_local std::string name;
    name.assign(k_card_prefix).append(spec.id);

    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, look.radius);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoCollapse |
                                   ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground |
                                   ImGuiWindowFlags_NoScrollbar;
    bool closed = false;
    if (spec.modal) {
        ImGuiContext& g = *ImGui::GetCurrentContext();
        ModalRecord& record = modal_record_now(&g);
        // On top: drawn last in the previous frame, or new this frame. The
        // toolkit's own popup stack is not used, since two cards opened side
        // by side there would replace each other.
        const bool top = record.previous.empty() || record.previous.back() == spec.id ||
                         std::find(record.previous.begin(), record.previous.end(), spec.id) == record.previous.end();
        record.current.push_back(spec.id);

        ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Always);
        ImGui::SetNextWindowSize(display, ImGuiCond_Always);
        bool backdrop_hovered = false;
        thread_local std::string backdrop_name;
        backdrop_name.assign("###dialog-backdrop/").append(spec.id);
        if (ImGui::Begin(backdrop_name.c_str(), nullptr,
                         ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                             ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav |
                             ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoBringToFrontOnFocus)) {
            ImGuiWindow* backdrop = ImGui::GetCurrentWindow();
            ImGui::BringWindowToDisplayFront(backdrop);
            Painter painter = ui.painter();
            painter.rect_filled({{0, 0}, {display.x, display.y}}, 0.0f, k_dialog_backdrop);
            backdrop_hovered = g.HoveredWindow == backdrop;
        }
        ImGui::End();

        // The width is the card's: given before the backdrop, it went to the
        // backdrop, which then dimmed a strip of the card's width only.
        ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0), ImVec2(width, FLT_MAX));
        ImGui::SetNextWindowPos(ImVec2(display.x / 2, display.y / 2), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
        if (ImGui::Begin(name.c_str(), nullptr, flags | ImGuiWindowFlags_NoMove)) {
            ImGuiWindow* card = ImGui::GetCurrentWindow();
            ImGui::BringWindowToDisplayFront(card);
            if (ImGui::IsWindowAppearing())
                ImGui::SetWindowFocus();
            paint_window_card(ui, look);
            closed = frame_layout(ui, spec, palette, width, body);
        }
        ImGui::End();
        // The card came to the front above, after the lists and menus opened
        // from it were placed: they go back above it, or a combo's list sits
        // under the card from its second frame on and cannot be clicked.
        for (const ImGuiPopupData& popup : g.OpenPopupStack)
            if (popup.Window != nullptr && popup.Window->Active)
                ImGui::BringWindowToDisplayFront(popup.Window);
        // A list or a menu open above the card takes the key and the click.
        if (top && g.OpenPopupStack.empty()) {
            const bool backdrop_clicked = backdrop_hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left);
            if (escape_pressed(ui) || (spec.read_before_closing ? return_pressed(ui) : backdrop_clicked))
                closed = true;
        }
    } else {
        ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0), ImVec2(width, FLT_MAX));
        ImGui::SetNextWindowPos(ImVec2(display.x / 2, display.y / 2), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
        // Placed once, the card stays where it is: after the window shrank,
        // or the card grew, it comes back inside, its footer in reach.
        // A minimized window has no area: the card keeps its place for the restore.
        const ImGuiWindow* shown = ImGui::FindWindowByName(name.c_str());
        if (shown != nullptr && shown->WasActive && display.x > 0.0f && display.y > 0.0f) {
            const ImVec2 inside = kept_inside(shown->Pos, shown->Size, display);
            if (inside.x != shown->Pos.x || inside.y != shown->Pos.y)
                ImGui::SetNextWindowPos(inside, ImGuiCond_Always);
        }
        if (ImGui::Begin(name.c_str(), nullptr,
                         spec.take_keyboard ? flags
                                            : flags | ImGuiWindowFlags_NoFocusOnAppearing)) {
            paint_window_card(ui, look);
            closed = frame_layout(ui, spec, palette, width, body);
        }
        ImGui::End();
    }
    ImGui::PopStyleVar(4);
    return closed;
}

std::optional<Rgba> dialog_ground() noexcept { return body_ground; }

Rgba dialog_ink(Rgba colour, editors::FontId font) noexcept {
    return body_ground ? editors::readable_text_on(colour, *body_ground, font.size) : colour;
}

bool is_dialog_card(std::string_view window_name) noexcept { return window_name.starts_with(k_card_prefix); }

bool is_modal_card(const ImGuiWindow& window) noexcept {
    return is_dialog_card(window.Name) && (window.Flags & ImGuiWindowFlags_NoMove) != 0;
}

bool dialog_has_keyboard(const ImGuiContext* context) noexcept {
    if (context == nullptr)
        return false;
    const ImGuiContext& g = *context;
    // Read at the start of a frame: the toolkit has moved last frame's
    // Active over to WasActive already. A floating card is left out: it
    // leaves the window behind it usable, shortcuts included, and its boxes
    // and fields hold the keys typed into them as every field does.
    const auto modal_or_popover = [](const ImGuiWindow* w) {
        const ImGuiWindow* root = w != nullptr ? w->RootWindow : nullptr;
        return root != nullptr && (root->WasActive || root->Active) &&
               ((root->Flags & ImGuiWindowFlags_Popup) != 0 || is_modal_card(*root));
    };
    return modal_or_popover(g.NavWindow) ||
           (g.ActiveId != 0 && modal_or_popover(g.ActiveIdWindow)) ||
           (g.HoveredIdPreviousFrame != 0 && modal_or_popover(g.HoveredWindow));
}

bool modal_shown_last_frame(ImGuiContext* context) noexcept {
    if (context == nullptr)
        return false;
    const ModalRecord* found = find_modal_record(context);
    if (found == nullptr)
        return false;
    const ModalRecord& r = *found;
    if (r.frame == context->FrameCount)
        return !r.previous.empty();
    return r.frame == context->FrameCount - 1 && !r.current.empty();
}

} // namespace orvella::ui
