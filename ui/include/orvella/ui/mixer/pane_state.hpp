#pragma once
/** The interface state shared by the panes that draw channel strips and
    insert chains: the Mixer pane (with the Rack and the effect browser),
    the Track strip pane, and one parked copy per inactive project tab.
    Lives in memory only, never saved. The tab's `TabView` mirrors
    `compact` and `master_left`.  [ui] */

#include "orvella/core/insert.hpp"
#include "orvella/plugins/plugin_records.hpp"
#include "orvella/ui/actions/action.hpp"
#include "orvella/ui/browser/effect_browser.hpp"
#include "orvella/ui/prefs/keymap.hpp"
#include "orvella/ui/windows/prepare_window/express_mix_state.hpp"

#include <orvella/editors/toolkit/geometry.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvella::ui {

class Document;
class FileDialogs;
struct InsertWindowState;

/** The section heights every strip of one pane uses, handed to each strip
    by value. Not tall: `inserts_height` 0 and `sends_shown` false. */
struct StripLayout {
    /** The SENDS section (the master's monitoring section) is shown. */
    bool sends_shown = true;
    float sends_height = 63.08f;
    /** 0 hides the INSERTS section. */
    float inserts_height = 102.92f;
    /** The pane offers at least 520 px of height. */
    bool roomy = true;
    friend bool operator==(const StripLayout&, const StripLayout&) = default;
};

/** An insert whose editor window is open. */
struct SelectedInsert {
    ChainOwner owner{};
    std::uint64_t insert = 0;
    /** The master's owner id takes no part. */
    bool same_as(const SelectedInsert& other) const noexcept {
        return owner.kind == other.owner.kind &&
               (owner.kind == ChainOwner::Kind::Master || owner.id == other.owner.id) && insert == other.insert;
    }
};

/** The two settings of one insert the Rack compares: each slot, once
    filled, a whole copy of the insert's parameter map. */
struct RackAbSlots {
    /** 0 is A, 1 is B. */
    std::uint32_t active = 0;
    std::array<std::optional<std::map<std::string, float>>, 2> slots{};
};

/** Where an insert goes in the Rack: the owner's main chain (`kind` 0,
    `position` in its ordinary section, the channel strip counted) or
    branch `branch` of the container insert `parallel` (`kind` 1,
    `position` in the branch); `kind` 2 names no place. */
struct InsertTarget {
    std::uint64_t kind = 0;
    std::uint64_t parallel = 0;
    std::uint64_t branch = 0;
    std::uint64_t position = 0;

    friend bool operator==(const InsertTarget&, const InsertTarget&) = default;
};

/** A place of the Rack where a dragged insert can be let go, registered
    for one frame: a gap, the add area or a branch lane. */
struct RackDropZone {
    InsertTarget target{};
    editors::Rect rect{};
};

/** Where a dragged insert would land: a listed position of one section of
    one owner's chain, and how the place is marked while the button is
    held. */
struct InsertDropTarget {
    ChainOwner owner{};
    bool monitor = false;
    /** Counts the rows the section lists (the channel strip left out). */
    std::uint64_t position = 0;
    /** The insertion line, drawn unless `outline` is set. */
    std::pair<editors::Vec2, editors::Vec2> line{};
    /** A whole strip or plate takes the insert: its box is outlined. */
    bool outline = false;
    editors::Rect box{};

    friend bool operator==(const InsertDropTarget&, const InsertDropTarget&) = default;
};

/** The insert being dragged from a strip's row, and where it would land
    this frame. */
struct InsertDrag {
    /** None: no drag under way. */
    std::optional<InsertRef> source{};
    /** The dragged insert's display name, for the label under the pointer. */
    std::string name{};
    /** The toolkit window in which the drag began (its drawing context):
        only that window's strips take the drop. */
    std::uint64_t window = 0;
    /** The insert row under the pointer, else the strip or name plate under
        it; both cleared before each window draws its strips. */
    std::optional<InsertDropTarget> row_target{};
    std::optional<InsertDropTarget> strip_target{};
};

struct PaneState {
    /** The active document; mutably borrowed for a whole drawing call. */
    std::shared_ptr<Document> document{};
    /** Differs between all states of the process. */
    std::uint32_t id = 0;
    /** Actions chosen while drawing; the application runs them in queue
        order in its next logic step and empties the list. */
    std::vector<Action> pending_actions{};
    /** The key bindings the mixer's menus show, a copy of the keymap's
        kept up to date by the application (detached panes draw between its
        frames, so nothing is borrowed). */
    std::vector<Binding> menu_bindings{};
    /** A track whose export a strip's track menu asked for; the
        application takes it with `pending_actions`. */
    std::optional<std::uint64_t> export_track_request{};
    std::optional<std::vector<std::uint64_t>> dragged_tracks{};
    /** The track whose name a strip's plate edits, with the text so far. */
    std::optional<std::pair<std::uint64_t, std::string>> renaming{};

    StripLayout strip_layout{};
    std::optional<float> fixed_height_with_sends{};
    std::optional<float> fixed_height_without_sends{};
    /** A whole number of pixels, never below 116. */
    float fader_height = 160.0f;
    /** (content height, height in view) of the strip row: what shows of
        it without scrolling the mixer, less its sideways bar. */
    std::optional<std::pair<float, float>> scroll_metrics{};
    /** Heights the strips measure while drawn, and last frame's: the part
        above the fader area (the master's and every track strip's, so that
        all fader areas start on one line), the master's part below it, and
        a track strip's whole body above its name plate less the fader area
        (so that the plates line up at any fader height).  */
    float measured_top = 0.0f;
    float measured_top_previous = 0.0f;
    float measured_bottom = 0.0f;
    float measured_bottom_previous = 0.0f;
    float measured_extra = 0.0f;
    float measured_extra_previous = 0.0f;
    /** Widths the strip area measures for the Track strip pane. */
    float strip_width = 122.0f;
    float strip_content_width = 0.0f;

    /** This state draws the Track strip pane. */
    bool strip_view = false;
    bool compact = false;
    /** In compact mode, the track shown as a full strip. */
    std::optional<std::uint64_t> expanded_track{};
    bool master_left = false;
    /** Set by the pane host before every call. */
    bool in_own_window = true;
    /** The window's file dialogs, for the file rows under the built-in
        editors of insert windows; set by the mixer window each frame, none
        hides those rows.  [ui] */
    FileDialogs* file_dialogs = nullptr;
    /** Last frame showed the INSERTS and SENDS sections. */
    bool tall = true;

    /** A refused routing, shown by the mixer until replaced. */
    std::optional<std::string> mixer_notice{};
    /** The send whose settings dialog is open: (source, destination) track ids. */
    std::optional<std::pair<std::uint64_t, std::uint64_t>> send_settings{};

    /** The chain the Rack pane is pinned to; none: the Rack follows the
        selection. Only its toggles and focusing a chain from a strip change
        it; a pin to something deleted stays until released. */
    std::optional<ChainOwner> rack_pin{};
    /** The Rack's channel strip unit shows its title row alone. */
    bool rack_folded = false;
    /** The section (0 filters ... 4 drive) whose tile in the Rack's channel
        strip unit is being dragged to another place. */
    std::optional<std::size_t> module_drag{};
    /** One-shot: the effect editing area makes this track selected. */
    std::optional<std::uint64_t> focus_track{};
    /** One editor window per entry, each insert at most once. */
    std::vector<SelectedInsert> selected_inserts{};
    /** Insert windows to bring to the front this frame, in request order
        (repeats kept); emptied after every frame. */
    std::vector<std::uint64_t> insert_order{};
    /** The document's track selection as the effect editing area last saw it. */
    std::vector<std::uint64_t> last_selected_tracks{};
    /** Why the last plug-in window asked for could not open. */
    std::optional<std::string> plugin_window_error{};
    /** The window given the keyboard focus back at `refocus_at` (seconds of
        toolkit time) after plug-in windows were raised: an editor window's
        id, empty for the main window. */
    std::optional<std::string> refocus_viewport{};
    double refocus_at = 0.0;
    /** One-shot: the editor windows forget where they were. */
    bool forget_window_places = false;
    /** The host window of the context that keeps the editor windows' places
        (0: no window system). */
    std::uint64_t parent_viewport = 0;
    /** Each editor window's memory by insert id, made on first use and kept
        when the window closes; shared with the window's body. */
    std::map<std::uint64_t, std::shared_ptr<InsertWindowState>> insert_windows{};
    /** The parameter windows' filter, one for all of them; shared with the
        windows' bodies, which edit it. */
    std::shared_ptr<std::string> param_filter = std::make_shared<std::string>();

    /** The insert a drag on a Rack module carries, by id. */
    std::optional<std::uint64_t> rack_dragged_insert{};
    /** Filled while the Rack's chain draws, emptied before it does; a
        release takes the first zone holding the pointer. */
    std::vector<RackDropZone> rack_drop_zones{};
    /** By insert id; never dropped while the interface runs. */
    std::map<std::uint64_t, RackAbSlots> rack_ab_slots{};
    /** The visible parameters of the plug-in of an insert, by insert id,
        stored only once the plug-in was found loaded. */
    std::map<std::uint64_t, std::vector<plugins::ParamDesc>> plugin_param_cache{};
    InsertDrag insert_drag{};
    /** The effect browser's side of the pane: its picker, the replacement
        and drop place waiting for a pick, and the plug-in windows to open. */
    EffectPanelState effect_panel{};
    /** Express Mix asked for from a strip, for the application to hand to
        the Express Mix window in its next logic step. */
    std::optional<ExpressMixRequest> express_mix_request{};
};

/** A new state for the document with the initial values above and the
    next id of the process.  [ui] */
PaneState mixer_windows(std::shared_ptr<Document> document);

} // namespace orvella::ui
