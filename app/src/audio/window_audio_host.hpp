#pragma once
/** The window's audio stream: one back-end, the audio settings it runs
    with, and the stream that plays the active document. A new active
    document gets the stream opened again on its engine, so the stream never
    plays a document the window has dropped; the host is dropped before the
    documents it may play.  [ui] */

#include "audio/play_render.hpp"
#include "orvella/app/stream_callback.hpp"
#include "orvella/io/backend.hpp"
#include "orvella/ui/frame/app_services.hpp"
#include "orvella/ui/frame/frame_logic.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvella::app {

class WindowAudioHost final : public ui::AudioHost {
public:
    /** A host without a stream yet, with the back-end's devices listed;
        none opens without a back-end.  [ui] */
    WindowAudioHost(std::unique_ptr<io::Backend> backend, ui::AudioPrefs prefs);
    ~WindowAudioHost() override;
    WindowAudioHost(const WindowAudioHost&) = delete;
    WindowAudioHost& operator=(const WindowAudioHost&) = delete;

    /** Opens the stream again with `document`'s engine.  [ui] */
    void replace_processor(ui::Document& document) override;
    void open_stream(const ui::AudioPrefs& config) override;
    const ui::AudioPrefs& prefs() const override { return prefs_; }
    std::optional<ui::StreamInfo> stream() const override;
    /** When the back-end's device generation moved: the devices whose id
        came and went (by name), and, when the stream is missing or failed,
        a device came and the configured devices are all there, the stream
        opened again with the same settings.  [ui] */
    std::optional<ui::AudioHostChanges> poll() override;
    std::optional<std::uint64_t> dropouts() const override;
    /** The running stream's rate, period and dropouts as the audio side
        last wrote them; all 0 without a stream.  [ui] */
    ui::StreamFigures stream_figures() const;

    /** Why the stream last failed to open; none after a success.  [ui] */
    const std::optional<std::string>& error() const noexcept { return error_; }
    /** The document the stream plays.  [ui] */
    const ui::Document* document() const noexcept { return document_; }

    /** While on, every output plays a 440 Hz tone at -18 dBFS in place of
        the engine.  [ui] */
    void set_test_tone(bool on) { tone_->store(on, std::memory_order_relaxed); }
    bool test_tone() const { return tone_->load(std::memory_order_relaxed); }
    /** The level cells of the open stream's inputs and outputs (those of
        the last stream opened; empty before one).  [ui] */
    const StreamLevels& stream_levels() const noexcept { return levels_; }

private:
    void reopen();
    /** Lists the back-end's devices and notes the generation; a failed
        listing keeps the old list.  [ui] */
    void refresh_devices();

    std::unique_ptr<io::Backend> backend_;
    ui::AudioPrefs prefs_;
    ui::Document* document_ = nullptr;
    std::unique_ptr<DocumentCallbackSource> source_{};
    std::unique_ptr<StreamCallbackSource> stream_source_{};
    /** Rings prepared for the next stream; normally empty. */
    std::optional<CallbackRings> pending_{};
    std::shared_ptr<std::atomic<bool>> tone_ = std::make_shared<std::atomic<bool>>(false);
    StreamLevels levels_{};
    std::unique_ptr<io::Stream> stream_{};
    std::optional<std::string> error_{};
    /** The back-end's devices when last listed, and the generation then. */
    std::vector<io::DeviceInfo> devices_{};
    std::uint64_t device_generation_ = 0;
};

} // namespace orvella::app
