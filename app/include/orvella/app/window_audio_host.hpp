#pragma once
/** The window's audio stream: one back-end, the audio settings it runs
    with, and the stream that plays the active document. A new active
    document gets the stream opened again on its engine, so the stream never
    plays a document the window has dropped; the host is dropped before the
    documents it may play.  [ui] */

#include "orvella/app/play_render.hpp"
#include "orvella/io/backend.hpp"
#include "orvella/ui/frame/app_services.hpp"

#include <memory>
#include <optional>
#include <string>

namespace orvella::app {

class WindowAudioHost final : public ui::AudioHost {
public:
    /** A host without a stream yet; none opens without a back-end.  [ui] */
    WindowAudioHost(std::unique_ptr<io::Backend> backend, ui::AudioPrefs prefs);
    ~WindowAudioHost() override;
    WindowAudioHost(const WindowAudioHost&) = delete;
    WindowAudioHost& operator=(const WindowAudioHost&) = delete;

    /** Opens the stream again with `document`'s engine.  [ui] */
    void replace_processor(ui::Document& document) override;
    void open_stream(const ui::AudioPrefs& config) override;
    const ui::AudioPrefs& prefs() const override { return prefs_; }
    std::optional<ui::StreamInfo> stream() const override;

    /** Why the stream last failed to open; none after a success.  [ui] */
    const std::optional<std::string>& error() const noexcept { return error_; }
    /** The document the stream plays.  [ui] */
    const ui::Document* document() const noexcept { return document_; }

private:
    void reopen();

    std::unique_ptr<io::Backend> backend_;
    ui::AudioPrefs prefs_;
    ui::Document* document_ = nullptr;
    std::unique_ptr<DocumentCallbackSource> source_{};
    std::unique_ptr<io::Stream> stream_{};
    std::optional<std::string> error_{};
};

} // namespace orvella::app
