// The editor of a VST3 instance and its main-thread service: edits made in
// the plug-in's window, restart requests, values the controller changed by
// itself, and, while the editor is open, its timers, descriptor handlers,
// resize requests and window.

#include "orvella/plugins/vst3_host.hpp"

#include "vst3/vst3_module.hpp"
#include "vst3/vst3_objects.hpp"

#include "orvella/core/log.hpp"

#include <poll.h>

#include <cmath>

namespace orvella::plugins {

using namespace vst3;

namespace {

// Log target shared by the debug messages of this editor code.
constexpr std::string_view vst3_target = "orvella_plugins::vst3";
// The one window type asked of a view. has_gui() and open_gui() both test it, so a plug-in
// reported as having a GUI is judged by the same rule when it is opened.
constexpr const char* platform_type = "X11EmbedWindowID";
// Any of these flags leads to the same single request::Restart in poll(), however many are set
// together.
constexpr std::uint32_t restart_mask = restart::kReloadComponent | restart::kIoChanged | restart::kLatencyChanged;

// The level is tested before the message is put together, so that poll() builds no strings when
// debug logging is off.
void log_count(std::string_view message, const std::string& plugin, std::string_view field, std::uint64_t count) {
    if (!log::log_enabled(log::Level::Debug, vst3_target))
        return;
    log::debug(vst3_target, std::string(message) + " plugin=" + plugin + " " + std::string(field) + "=" +
                                std::to_string(count));
}

// NaN compares unequal to everything, itself included, so a NaN on either side counts as a change
// by rule: a parameter that stays NaN is reported at every rescan.
bool differs(double before, double after) {
    return std::isnan(before) || std::isnan(after) || before != after;
}

} // namespace

// The answer is found once and kept in gui_support_, because asking means creating a view. An open
// editor already proves support; otherwise a view is created just for the question and given up
// right after it.
bool Vst3Instance::has_gui() {
    if (gui_support_)
        return *gui_support_;
    bool support = editor_.has_value();
    if (!support && controller_ != nullptr) {
        if (auto view = Vst3Ref<IPlugView>::adopt(controller_->createView("editor")))
            support = view->isPlatformTypeSupported(platform_type) == kResultOk;
    }
    gui_support_ = support;
    return support;
}

// Opening an editor that is already open succeeds and changes nothing. The editor is stored only
// after the view has attached, so a failure at any earlier step leaves the instance without one.
Status<> Vst3Instance::open_gui(const std::string& title) {
    if (editor_)
        return k_ok;
    Vst3Ref<IPlugView> view;
    if (controller_ != nullptr)
        view = Vst3Ref<IPlugView>::adopt(controller_->createView("editor"));
    if (!view || view->isPlatformTypeSupported(platform_type) != kResultOk)
        return fail("this plugin has no editor for this system");

    // The size starts at 640 by 480 and keeps it when the view gives none. The subtraction is done
    // in 64 bits, as right minus left may not fit 32. The result is held within 100 to 32767: left
    // 10 and right 60 give 50, which becomes 100.
    ViewRect rect {};
    std::int64_t width = 640;
    std::int64_t height = 480;
    if (view->getSize(&rect) == kResultOk) {
        width = static_cast<std::int64_t>(rect.right) - rect.left;
        height = static_cast<std::int64_t>(rect.bottom) - rect.top;
        width = width <= 100 ? 100 : std::min<std::int64_t>(width, 32767);
        height = height <= 100 ? 100 : std::min<std::int64_t>(height, 32767);
    }
    auto window = PluginWindow::open(title, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    if (!window)
        return fail(window.error().message);

    auto frame = Vst3Ref<Vst3Frame>::adopt(new Vst3Frame);
    // The frame is set before attached(), since a view may want its run loop or a resize while it
    // is attaching.
    view->setFrame(frame->frame());
    if (view->attached(reinterpret_cast<void*>(static_cast<std::uintptr_t>(window->window())), platform_type) !=
        kResultOk) {
        // The view must forget the frame here, because on return the local frame reference is
        // dropped before the view's.
        view->setFrame(nullptr);
        return fail("the plugin could not open its editor");
    }
    // leak() hands the view and frame references over to the editor, and close_gui() releases them
    // by hand.
    editor_ = Editor { std::move(*window), view.leak(), frame.leak() };
    return k_ok;
}

void Vst3Instance::close_gui() {
    if (!editor_)
        return;
    // The editor is moved out and editor_ emptied before the plug-in is called, so a nested
    // close_gui() from removed() finds nothing to do. The window lives in the local until the
    // function returns and thus outlasts the view's detachment.
    Editor editor = std::move(*editor_);
    editor_.reset();
    editor.view->removed();
    editor.view->setFrame(nullptr);
    editor.view->release();
    // The frame releases the handlers still registered once the view has
    // given up its references too.
    editor.frame->release();
}

void Vst3Instance::raise_gui() {
    if (editor_)
        editor_->window.raise();
}

// Each call drains what has gathered since the last one. Edits come first, so that values_ already
// holds them when the controller's values are compared below and they are not reported twice.
std::vector<PluginRequest> Vst3Instance::poll() {
    std::vector<PluginRequest> out;

    auto edits = handler_->take_edits();
    if (!edits.empty())
        log_count("VST3 plugin: values set in its window, for its processor", plugin_.name, "edits", edits.size());
    for (const auto& edit : edits) {
        values_[edit.id] = edit.value;
        out.emplace_back(request::ParamChanged { edit.id, edit.value });
    }

    const std::uint32_t flags = handler_->take_flags();
    if ((flags & restart_mask) != 0) {
        log_count("VST3 plugin: to deactivate and activate again", plugin_.name, "flags", flags);
        out.emplace_back(request::Restart {});
    }
    // Tested apart from restart_mask: flags holding both kinds yield Restart, then the moved
    // values, then RescanParams.
    if ((flags & restart::kParamValuesChanged) != 0) {
        std::uint64_t moved = 0;
        // A parameter not yet in values_ counts as changed. With 0.5 known and 0.7 read, values_
        // takes 0.7 and ParamChanged carries 0.7; with 0.5 read, nothing is sent for it.
        for (const auto& [id, value] : read_param_values()) {
            const auto known = values_.find(id);
            const bool changed = known == values_.end() || differs(known->second, value);
            values_[id] = value;
            if (changed) {
                out.emplace_back(request::ParamChanged { id, value });
                ++moved;
            }
        }
        log_count("values changed in the controller, sent to the processor", plugin_.name, "moved", moved);
        out.emplace_back(request::RescanParams {});
    }

    // Closing waits until serve_editor() has returned, as that function still uses the editor
    // after its callbacks.
    if (editor_ && serve_editor(out)) {
        close_gui();
        out.emplace_back(request::GuiClosed {});
    }
    return out;
}

// Returns true only when the window reports that it was closed. Callbacks may empty editor_, so it
// is tested again after the timers and after the descriptors.
bool Vst3Instance::serve_editor(std::vector<PluginRequest>& out) {
    Vst3Frame& frame = *editor_->frame;

    // Handlers are collected first and called with the lists no longer in
    // use, so that a callback may register or unregister freely.
    const auto now = Vst3Frame::Clock::now();
    std::vector<ITimerHandler*> due;
    for (auto& timer : frame.timers())
        if (timer.deadline <= now) {
            // Counted from now and not from the missed deadline: a 20 ms timer served 95 ms late
            // fires once, then again 20 ms from now, without a burst to catch up.
            timer.deadline = now + timer.interval;
            // This reference keeps the handler alive until its turn, even if an earlier callback
            // unregisters it.
            timer.handler->addRef();
            due.push_back(timer.handler);
        }
    for (auto* handler : due) {
        handler->onTimer();
        handler->release();
    }

    // The editor may have closed itself from a timer; the frame outlives it
    // through this reference.
    if (!editor_)
        return false;
    std::vector<Vst3Frame::EventHandler> watched = editor_->frame->event_handlers();
    if (!watched.empty()) {
        for (auto& entry : watched)
            entry.handler->addRef();
        std::vector<pollfd> fds;
        for (const auto& entry : watched)
            fds.push_back({ entry.fd, POLLIN, 0 });
        // A timeout of zero keeps the main thread from waiting. Any non-zero revents is passed on,
        // so errors and hang-ups reach the handler as well as readable data.
        if (::poll(fds.data(), fds.size(), 0) > 0)
            for (std::size_t k = 0; k < watched.size(); ++k)
                if (fds[k].revents != 0)
                    watched[k].handler->onFDIsSet(watched[k].fd);
        for (auto& entry : watched)
            entry.handler->release();
    }
    if (!editor_)
        return false;

    // The window changes size before the view is told. The view's rectangle starts at zero
    // whatever origin it asked for: a request for 10, 20, 410, 320 arrives here as 400 by 300.
    if (auto resize = editor_->frame->take_resize()) {
        (void)editor_->window.resize(static_cast<std::uint32_t>(resize->width),
                                     static_cast<std::uint32_t>(resize->height));
        ViewRect rect { 0, 0, resize->width, resize->height };
        editor_->view->onSize(&rect);
    }

    // Keys are collected even when the window has just closed, so those pressed before it are
    // still sent.
    const bool closed = editor_->window.poll_events();
    for (const PendingKey& key : editor_->window.take_keys())
        out.emplace_back(request::Key { key.keysym, key.modifiers });
    return closed;
}

} // namespace orvella::plugins
