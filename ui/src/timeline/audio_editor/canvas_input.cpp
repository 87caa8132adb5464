// The audio editor canvas' view gestures, ruler, zoom tool and debugging variables.

#include "timeline/audio_editor/canvas_input.hpp"

#include "timeline/audio_editor/hit_zones.hpp"
#include "timeline/audio_editor/tools.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/menus/menu_rows.hpp"
#include "orvella/ui/timeline/audio_editor/retouch.hpp"
#include "orvella/ui/timeline/timeline_view.hpp"
#include "timeline/editors/zoom_tool.hpp"
#include "timeline/navigation.hpp"

#include <orvella/core/numeric.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>

#include <imgui.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace orvella::ui {

namespace {

// Frames that scripted_frame has counted since the start or the last reset. There is one counter
// for the whole process, and the schedules of AE_DO and AE_DRAG are read from it, so a second call
// within one frame would bring them forward.
std::uint64_t g_frames = 0;

constexpr const char* k_ruler_menu = "audio-editor-ruler-menu";

// Returns at least one piece, as the loop also runs for an empty text; hover_of_variable relies on
// that when it takes front(). Empty pieces are kept: "a,,b" gives "a", "" and "b". The pieces
// point into the text, which has to outlive them.
std::vector<std::string_view> pieces_of(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t from = 0;
    // The test is <= so that a trailing separator still yields its empty last piece. After the
    // last piece `at` equals the size, so `from` becomes size + 1 and the loop ends.
    while (from <= text.size()) {
        const std::size_t at = std::min(text.find(separator, from), text.size());
        pieces.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    return pieces;
}

/** A finite decimal number, the whole piece. */
std::optional<double> number_of(std::string_view piece) {
    // from_chars takes no leading plus, so it is cut off first.
    if (!piece.empty() && piece.front() == '+')
        piece.remove_prefix(1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // Comparing `end` refuses trailing characters, as in "3x"; isfinite is needed because
    // from_chars also reads "inf" and "nan".
    if (piece.empty() || error != std::errc{} || end != piece.data() + piece.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

/** An unsigned decimal (a leading "+" allowed); 0 when it does not parse. */
std::uint64_t index_of(std::string_view piece) {
    if (!piece.empty() && piece.front() == '+')
        piece.remove_prefix(1);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // A minus sign, trailing characters or a value past 64 bits all end here, so callers cannot
    // tell a bad index from a written 0.
    if (error != std::errc{} || end != piece.data() + piece.size())
        return 0;
    return value;
}

// Pieces that are no numbers are dropped, and the later ones move up. scripted_frame builds on
// this: "hit:3:-20" gives 3 and -20, with the word gone.
std::vector<double> numbers_of(std::string_view text, char separator) {
    std::vector<double> numbers;
    for (const std::string_view piece : pieces_of(text, separator))
        if (const std::optional<double> n = number_of(piece))
            numbers.push_back(*n);
    return numbers;
}

// Null when the variable is not set, so callers test the pointer before they make a string_view of
// it.
const char* variable(const char* name) {
    const char* value = std::getenv(name);
    return value;
}

} // namespace

// Start and length in seconds, as "2,10"; numbers after the second are ignored.
std::optional<std::pair<double, double>> view_of_variable(std::string_view text) {
    const std::vector<double> numbers = numbers_of(text, ',');
    if (numbers.size() < 2)
        return std::nullopt;
    return std::pair{ numbers[0], numbers[1] };
}

// Turns seconds into a scroll in samples and a zoom in samples per pixel. With a view of 2 and 10
// s, a rate of 48000 and a width of 960, the scroll is 96000 and the zoom 480000 / 960 = 500, if
// that lies within the limits.
void apply_view_variable(AudioEditor& editor, std::pair<double, double> view, std::uint32_t rate,
                         float width) noexcept {
    const double r = static_cast<double>(std::max<std::uint32_t>(rate, 1));
    editor.scroll = std::max(0.0, view.first * r);
    // A length of 0 or a canvas of no width would leave the zoom unbounded.
    const double z = width > 0.0f ? view.second * r / static_cast<double>(width) : k_editor_max_zoom;
    // A length of 0 or less gives a zoom at or below 0 and so ends at the minimum.
    editor.zoom = z > k_editor_min_zoom ? std::min(z, k_editor_max_zoom) : k_editor_min_zoom;
}

// Reads "line:band:region", "region:band:region", "attack:n" or "threshold". An attack is counted
// from the first visible hit: "attack:2" with first_hit 10 is hit 12. An unknown word or too few
// pieces gives nullopt, and the zone found by other means then stands.
std::optional<Zone> hover_of_variable(std::string_view text, std::uint64_t first_hit) {
    const std::vector<std::string_view> pieces = pieces_of(text, ':');
    const std::string_view word = pieces.front();
    if (word == "line" && pieces.size() >= 3)
        return editor_zone::LevelHandle{ index_of(pieces[1]), index_of(pieces[2]) };
    if (word == "region" && pieces.size() >= 3)
        return editor_zone::Inside{ index_of(pieces[1]), index_of(pieces[2]) };
    if (word == "attack" && pieces.size() >= 2)
        return editor_zone::Hit{ saturating_add(first_hit, index_of(pieces[1])) };
    if (word == "threshold")
        return editor_zone::ThresholdLine{};
    return std::nullopt;
}

// Each piece yields one item, an unknown word an empty one, because scripted_frame uses the
// position as the time slot: "even,x,shorten=0.5" leaves the second slot idle and still runs the
// third in its own turn.
std::vector<std::optional<EditorRequest>> requests_of_variable(std::string_view text) {
    struct Word {
        std::string_view word;
        ChipKind kind;
        std::int32_t action;
    };
    // The action numbers are the ones retouch_chip_menu picks, so both places have to change
    // together. "breaths=-9" asks for the same as the menu row that lowers breaths by 9 dB.
    static constexpr std::array<Word, 8> k_words{ {
        { "even", ChipKind::Phrases, 2 },
        { "snap", ChipKind::Hits, 5 },
        { "grid", ChipKind::Hits, 6 },
        { "clicks", ChipKind::Clicks, 1 },
        { "breaths", ChipKind::Breaths, 0 },
        { "shorten", ChipKind::Background, 3 },
        { "sibilants", ChipKind::Sibilants, 0 },
        { "background", ChipKind::Background, 0 },
    } };
    std::vector<std::optional<EditorRequest>> items;
    for (const std::string_view item : pieces_of(text, ',')) {
        const std::size_t equals = item.find('=');
        // Without "=" the position is npos, and substr then takes the whole piece as the word.
        const std::string_view word = item.substr(0, equals);
        const double value = equals == std::string_view::npos ? 0.0 : number_of(item.substr(equals + 1)).value_or(0.0);
        const auto found = std::find_if(k_words.begin(), k_words.end(), [&](const Word& w) { return w.word == word; });
        if (found == k_words.end())
            items.emplace_back();
        else
            items.push_back(EditorRequest{ found->kind, found->action, static_cast<float>(value) });
    }
    return items;
}

std::uint64_t audio_editor_frame_count() noexcept { return g_frames; }
void reset_audio_editor_frame_count() noexcept { g_frames = 0; }

// The order decides who wins: the fit comes first so that this frame's wheel acts on the fitted
// view, AE_VIEW then overrides both, and the clamp of the scroll comes last.
bool canvas_view_gestures(editors::Ui& ui, AudioEditor& editor, const Clip& clip, editors::Rect rect,
                          std::uint32_t rate) {
    if (!editor.fitted || editor.refit)
        editor.fit_view(clip.start, clip.length, rect.width());
    const editors::FrameInput& input = ui.input();
    const bool inside = input.pointer && input.pointer->x >= rect.min.x && input.pointer->x <= rect.max.x &&
                        input.pointer->y >= rect.min.y && input.pointer->y <= rect.max.y;
    if (inside) {
        const WheelInput wheel = wheel_input_of(input);
        // Zoom is held in samples per pixel, so the wheel's factor is inverted: a pinch of 2
        // halves the samples per pixel. Factors within 0.001 of 1 are taken as no zoom.
        if (std::abs(wheel.zoom - 1.0) > 0.001)
            editor.zoom_about(input.pointer->x, rect.min.x, 1.0 / wheel.zoom);
        // Both axes are added, so a vertical wheel moves along time just as a horizontal one does.
        const float d = wheel.dx + wheel.dy;
        if (d != 0.0f) {
            // With Alt the wheel scales the waveform's height instead. The exponential makes
            // opposite moves cancel: +10 multiplies by about 1.105 and -10 by about 0.905. Without
            // Alt, d pixels become d * zoom samples.
            if (wheel.alt)
                editor.amp_zoom = std::clamp(editor.amp_zoom * std::exp(0.01f * d), 0.25f, 16.0f);
            else
                editor.scroll -= static_cast<double>(d) * editor.zoom;
        }
        if (d != 0.0f || wheel.zoom != 1.0)
            ui.consume_scroll();
    }
    if (const char* text = variable("AE_VIEW"))
        if (const auto asked = view_of_variable(text))
            apply_view_variable(editor, *asked, rate, rect.width());
    // The wheel can push the scroll below 0, and positions on the canvas are later turned into
    // unsigned samples.
    editor.scroll = std::max(editor.scroll, 0.0);
    return inside;
}

// Writes its request or drag into the editor just as the panel or the pointer would, so
// canvas_input and canvas_hover_zone treat scripted and real input alike.
void scripted_frame(AudioEditor& editor, const ToolView& tv, std::uint64_t first_visible_hit) {
    const std::uint64_t frame = g_frames++;
    // Item n falls on frame 40 + 25n, that is 40, 65, 90 and so on. The test for 40 comes first
    // because the subtraction is unsigned and would wrap.
    if (const char* text = variable("AE_DO"); text != nullptr && frame >= 40 && (frame - 40) % 25 == 0) {
        const std::vector<std::optional<EditorRequest>> items = requests_of_variable(text);
        const std::uint64_t item = (frame - 40) / 25;
        if (item < items.size() && items[item])
            editor.request = *items[item];
    }
    const char* drag = variable("AE_DRAG");
    // From frame 41 on the drag is written anew each frame, which holds it in place for as long as
    // the variable is set.
    if (drag == nullptr || frame < 41)
        return;
    const std::string_view text(drag);
    const std::vector<double> numbers = numbers_of(text, ':');
    if (text.starts_with("hit")) {
        if (numbers.size() < 2 || numbers[0] < 0.0)
            return;
        // The first number counts from the first visible hit, the second is a shift in
        // milliseconds.
        const std::uint64_t index = saturating_add(first_visible_hit, saturate_u64(numbers[0]));
        if (index >= tv.hits.size())
            return;
        const HitMove& hit = tv.hits[index];
        // The shift starts from where the hit now lies, not from its detected place: 20 ms at an
        // analysis rate of 44100 adds 882 frames to hit.to.
        const double to = static_cast<double>(hit.to) + numbers[1] / 1000.0 * static_cast<double>(tv.analysis_rate);
        editor.drag = editor_drag::Hit{ hit.at, saturate_u64(std::max(0.0, to)), 0, false };
        return;
    }
    // The other form is "band:region:level", as in "0:2:-6". The two indexes may not be negative,
    // while the level may.
    if (numbers.size() < 3 || numbers[0] < 0.0 || numbers[1] < 0.0)
        return;
    const std::uint64_t band = saturate_u64(numbers[0]);
    if (band >= tv.bands.size())
        return;
    editor.drag = editor_drag::Level{ band, saturate_u64(numbers[1]), static_cast<float>(numbers[2]), false };
}

// A running drag keeps its own zone even when the pointer slips off it, so the handle in use stays
// marked.
Zone canvas_hover_zone(editors::Ui& ui, const AudioEditor& editor, const ToolView& tv, std::uint64_t first_visible_hit) {
    Zone zone{};
    if (const auto* d = std::get_if<editor_drag::Level>(&editor.drag)) {
        zone = editor_zone::LevelHandle{ d->band, d->region };
    } else if (const auto* d = std::get_if<editor_drag::Edge>(&editor.drag)) {
        zone = editor_zone::Edge{ d->band, d->region, d->start };
    } else if (const auto* d = std::get_if<editor_drag::Pause>(&editor.drag)) {
        zone = editor_zone::PauseHandle{ d->pause };
    } else if (std::holds_alternative<editor_drag::Threshold>(editor.drag)) {
        zone = editor_zone::ThresholdLine{};
    } else if (const auto* d = std::get_if<editor_drag::Hit>(&editor.drag)) {
        // The drag knows its hit by `at`, but the zone wants an index into tv.hits, hence the
        // search. If the hit is no longer in the list, the zone stays at its default.
        const auto found =
            std::find_if(tv.hits.begin(), tv.hits.end(), [&](const HitMove& h) { return h.at == d->at; });
        if (found != tv.hits.end())
            zone = editor_zone::Hit{ static_cast<std::uint64_t>(found - tv.hits.begin()) };
    }
    const std::optional<editors::Vec2> pointer = ui.input().pointer;
    // The monostate means that no drag runs. The popup test keeps zones from lighting up beneath
    // an open menu.
    if (std::holds_alternative<std::monostate>(editor.drag) && tv.pointer_inside && pointer &&
        editor.tool != k_tool_zoom && !ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId))
        zone = hit_test_zone(tv, pointer->x, pointer->y);
    // The variable stands in for a pointer in scripted runs.
    if (const char* text = variable("AE_HOVER"))
        if (const std::optional<Zone> asked = hover_of_variable(text, first_visible_hit))
            zone = *asked;
    return zone;
}

// The selection belongs to the editor and is reset directly; the loop belongs to the project, so
// its removal goes through the history as a named edit.
void canvas_ruler_menu(editors::Ui& ui, std::optional<SampleRange>& selection, bool has_loop, History& history) {
    if (selection && menu_row(ui, editors::tr("Deselect"), {}, false, true))
        selection.reset();
    if (has_loop && menu_row(ui, editors::tr("Remove loop"), {}, false, true))
        history.edit(std::string(editors::tr("Clear loop")), std::nullopt,
                     [](Project& project) { project.loop_range.reset(); });
}

// The ruler and the whole-clip selection are handled on every call. After them a pending request
// or the zoom tool returns early, so on such a frame the tools do not run and delete_request is
// not passed on.
void canvas_input(TimelineView& view, editors::Ui& ui, Document& document, const Project& project, const Clip& clip,
                  AudioEditor& editor, const ToolView& tv, const TimelineSettings& settings, std::uint64_t playhead,
                  bool delete_request) {
    const editors::Rect& rect = tv.rect;
    const editors::FrameInput& input = ui.input();

    // The ruler: press to hear from there while held.
    const editors::Rect ruler{ rect.min, { rect.max.x, tv.body_top } };
    editors::Response r = ui.interact(ruler, ui.make_id("audio-editor-ruler"), editors::Sense::ClickAndDrag);
    editors::attach_tooltip(r, editors::tr("Press to hear from there while held, drag to follow the pointer; "
                                           "right-click for the loop"));
    EngineLink* engine = document.engine.get();
    // editor.audition remembers how the press began: 2 is no press, 1 a press while playing, 0 a
    // press while stopped. The release needs this to know whether to stop the sound.
    if (r.pressed && input.pointer) {
        // Pixels from the left edge times samples per pixel, plus the scroll: 100 px at zoom 500
        // and scroll 96000 is sample 146000. Left of the start it is held at 0.
        const std::uint64_t p = saturate_u64(std::max(0.0, static_cast<double>(input.pointer->x - rect.min.x) *
                                                               editor.zoom + editor.scroll));
        if (editor.audition == 2) {
            const bool playing = engine != nullptr ? engine->transport().playing : document.transport.playing;
            editor.audition = playing ? 1 : 0;
            if (engine != nullptr) {
                // The seek goes before the start, so that the sound begins at the pressed place
                // and not at the old playhead.
                engine->seek(p);
                if (!playing) {
                    engine->set_playing(true);
                    engine->send_transport(TransportCommand::Play);
                }
            }
        } else if (r.drag_delta.x != 0.0f || r.drag_delta.y != 0.0f) {
            // Taken larger minus smaller, since an unsigned difference would wrap. The threshold
            // of rate / 25 is 40 ms, or 1920 samples at 48000.
            const std::uint64_t gap = playhead > p ? playhead - p : p - playhead;
            // Small moves would restart the sound for every pixel.
            if (gap > tv.project_rate / 25 && engine != nullptr)
                engine->seek(p);
        }
    } else {
        // Playback that was running before the press goes on after the release; only one started
        // by the press is stopped. This branch runs on each frame without a press, and the 2 set
        // below keeps it from stopping again.
        if (editor.audition == 0 && engine != nullptr) {
            engine->set_playing(false);
            engine->send_transport(TransportCommand::Stop);
        }
        editor.audition = 2;
    }
    // The menu opens only when at least one of its two rows would appear.
    if (r.secondary_clicked && (project.loop_range || editor.selection))
        ImGui::OpenPopup(k_ruler_menu);
    if (ImGui::BeginPopup(k_ruler_menu)) {
        canvas_ruler_menu(ui, editor.selection, project.loop_range.has_value(), document.history);
        ImGui::EndPopup();
    }

    // The exchange clears the flag as it reads it, so the clip is selected once and the user can
    // change the selection afterwards.
    if (std::exchange(editor.select_clip_request, false))
        editor.selection = SampleRange{ clip.start, clip.end() };

    // An action of -1 means no request. Others come from the chips panel or from AE_DO.
    if (editor.request.action != -1) {
        run_editor_request(view, document, clip, editor, settings, tv.magnets);
        return;
    }
    // The hint outlives a frame only during a drag; otherwise it is cleared here and set again by
    // whatever runs below.
    if (std::holds_alternative<std::monostate>(editor.drag))
        editor.hint.reset();
    if (editor.tool == k_tool_zoom) {
        const editors::Rect body{ { rect.min.x, tv.body_top }, rect.max };
        // ZoomDrag is rebuilt each frame from the optional start position, where an empty optional
        // stands for no drag, and written back after the call.
        ZoomDrag drag{ editor.zoom_drag.has_value(), editor.zoom_drag.value_or(0.0f) };
        editors::Painter painter = ui.painter().with_clip_rect(rect);
        const ZoomAction action = zoom_tool_canvas(ui, body, "audio-editor-zoom", painter, drag);
        editor.zoom_drag = drag.active ? std::optional<float>(drag.start_x) : std::nullopt;
        if (const auto* in = std::get_if<zoom_action::In>(&action)) {
            editor.zoom_about(in->x, rect.min.x, 0.5);
        } else if (const auto* out = std::get_if<zoom_action::Out>(&action)) {
            editor.zoom_about(out->x, rect.min.x, 2.0);
        } else if (const auto* span = std::get_if<zoom_action::Span>(&action)) {
            // The scroll is worked out first because it needs the old zoom. With zoom 500, scroll
            // 0 and a width of 1000, a span from 200 to 400 px gives scroll 100000 and zoom 200 *
            // 500 / 1000 = 100. The floor of 1 on the width avoids a division by zero.
            editor.scroll = std::floor(
                std::max(0.0, static_cast<double>(span->x0 - rect.min.x) * editor.zoom + editor.scroll));
            editor.zoom = std::clamp(static_cast<double>(span->x1 - span->x0) * editor.zoom /
                                         static_cast<double>(std::max(rect.width(), 1.0f)),
                                     k_editor_min_zoom, k_editor_max_zoom);
        }
        editor.hint = std::string(editors::tr(
            "Drag across a span to fill the view with it, click to zoom in, Alt+click to zoom out"));
        return;
    }
    editors::Painter painter = ui.painter().with_clip_rect(rect);
    audio_editor_tools(view, ui, document, clip, editor, tv, painter, delete_request);
}

} // namespace orvella::ui
