#pragma once
/** The X11 editor of an LV2 plug-in: its own library, embedded in a
    `PluginWindow`, kept in step with the control cells, its writes turned
    into parameter changes. Everything runs on the thread that owns the
    instance, which is also where the editor's own code runs.  [ui] */

#include "lv2/lv2_shared.hpp"
#include "lv2/lv2_world.hpp"

#include "orvella/plugins/plugin_instance.hpp"
#include "orvella/plugins/plugin_window.hpp"

#include "orvella/core/result.hpp"

#include <lv2/ui/ui.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvella::plugins {

struct Lv2UiInfo {
    std::string binary;  // the editor's shared library
    std::string uri;
    std::string bundle;  // ends with '/'
};

/** The first X11 editor with both a bundle and a binary, or none. Under the
    host lock. */
std::optional<Lv2UiInfo> find_lv2_ui(Lv2Host& host, const lilv::Plugin* plugin);

/** What the editor reports through its two callbacks. */
struct UiCallbackState {
    std::vector<std::pair<std::uint32_t, float>> writes;  // in arrival order
    bool resize_requested = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

void ui_write_callback(LV2UI_Controller controller, std::uint32_t port_index, std::uint32_t buffer_size,
                       std::uint32_t format, const void* buffer);
int ui_resize_callback(LV2UI_Feature_Handle handle, int width, int height);

struct Lv2Ui {
    Lv2Ui() = default;
    Lv2Ui(const Lv2Ui&) = delete;
    Lv2Ui& operator=(const Lv2Ui&) = delete;
    /** Cleans the editor up, drops the window, closes the library. */
    ~Lv2Ui();

    std::optional<PluginWindow> window;
    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Handle handle = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
    std::unique_ptr<UiCallbackState> callbacks = std::make_unique<UiCallbackState>();
    struct Sent {
        bool sent = false;
        float value = 0.0f;
    };
    std::vector<Sent> last_sent;

    // What the editor was given, alive as long as it is.
    LV2UI_Resize resize {};
    LV2_URID_Map map {};
    LV2_URID_Unmap unmap {};
    float sample_rate = 48000.0f;
    LV2_Options_Option options[2] {};
    LV2_Feature features[7] {};
    const LV2_Feature* list[8] {};
};

Result<std::unique_ptr<Lv2Ui>> open_lv2_ui(const Lv2UiInfo& info, const std::string& title,
                                           const std::string& plugin_uri, LV2_Handle instance, float sample_rate,
                                           std::size_t ports);

/** Services the editor once; `closed` tells the caller to drop it (the
    single `GuiClosed` is then the whole answer). */
std::vector<PluginRequest> poll_lv2_ui(Lv2Ui& ui, const std::vector<Lv2Port>& ports, Lv2Cells& cells, bool& closed);

void raise_lv2_ui(Lv2Ui& ui);

} // namespace orvella::plugins
