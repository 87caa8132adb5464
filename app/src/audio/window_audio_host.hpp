#pragma once
/** The window's audio stream: the back-end it runs on, the settings it was
    last asked for, the devices the back-end lists, and one open stream that
    plays the active document.

    A tab switch hands a processor built for the new document to the running
    stream through a ring and takes the replaced one back through another,
    so the stream keeps playing; only a stream that is gone, failed or did
    not take the processor within 250 ms is opened again. Processors are
    built and destroyed here, on the interface thread; the audio thread sees
    only the two rings, the test-tone switch and the peak cells.

    Every call is made on the interface thread. The host is dropped before
    the documents it may play.  [ui] */

#include "orvella/app/host_block_callback.hpp"
#include "orvella/io/backend.hpp"
#include "orvella/ui/frame/app_services.hpp"
#include "orvella/ui/frame/frame_logic.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvella::app {

/** How back-ends are made; tests give their own. */
struct BackendMaker {
    std::function<io::BackendResult<std::unique_ptr<io::Backend>>(io::BackendKind)> create{};
    std::function<io::BackendResult<std::unique_ptr<io::Backend>>()> automatic{};

    /** `io::Backend::create` and `io::open_default_backend`.  [ui] */
    static BackendMaker system();
};

/** The chosen back-end, or, when it cannot be made, the automatic choice
    after the warning "{name} unavailable ({error}), falling back to
    auto-detection"; none chosen: the automatic choice.  [ui] */
io::BackendResult<std::unique_ptr<io::Backend>> select_backend(std::optional<io::BackendKind> choice,
                                                               const BackendMaker& maker);

/** Builds the processor that plays `document` on the stream described;
    none plays silence.  [ui] */
using ProcessorFactory = std::function<BlockProcessor(ui::Document& document, const io::StreamInfo& info)>;

/** The window's factory: the document's engine processor for the stream's
    rate (the engine's last rate when the back-end names none) and period,
    with the media pool following that rate.  [ui] */
ProcessorFactory window_processor_factory();

class WindowAudioHost final : public ui::AudioHost {
public:
    /** A host without a back-end or stream; `factory` builds every
        processor, for `played` until another document is handed over, and
        `maker` the back-ends `select_backend` chooses.  [ui] */
    explicit WindowAudioHost(ProcessorFactory factory, ui::Document* played = nullptr,
                             BackendMaker maker = BackendMaker::system());
    ~WindowAudioHost() override;
    WindowAudioHost(const WindowAudioHost&) = delete;
    WindowAudioHost& operator=(const WindowAudioHost&) = delete;

    /** Stops the stream and takes the back-end of `kind`, or the automatic
        choice when that cannot be made or none is named. False when no
        back-end could be made: no devices then, and "no audio backend
        available" as the last error.  [ui] */
    bool select_backend(std::optional<io::BackendKind> kind);
    /** Takes a back-end made elsewhere (start-up chose it before the
        window); none counts as no back-end available.  [ui] */
    bool use_backend(std::unique_ptr<io::Backend> backend);
    /** Another back-end with its default devices: the settings keep their
        rate, period and channel counts; the stream opens again only when
        a back-end was found.  [ui] */
    void change_device(std::optional<io::BackendKind> kind);
    /** The back-end at `backend` in the platform's list (`io::LINUX_BACKENDS`);
        an index past it changes nothing.  [ui] */
    void change_device(std::uint8_t backend) override;
    /** The platform's back-ends by display name.  [ui] */
    std::vector<std::string> backends() const override;
    /** Drops the stream, if any; meters and the test tone stay.  [ui] */
    void stop_stream();
    /** Lists the back-end's devices and notes the generation; a failed
        listing keeps the old list and becomes the last error.  [ui] */
    void refresh_device_info();

    /** Makes `document` the one played and hands its new processor to the
        running stream; opens the stream again when there is none, it failed
        or the audio thread did not take the processor within 250 ms.  [ui] */
    void replace_processor(ui::Document& document) override;
    /** Stores `config` and opens a stream with it, stopping any first; only
        stores it without a back-end.  [ui] */
    void open_stream(const ui::AudioPrefs& config) override;
    const ui::AudioPrefs& prefs() const override { return prefs_; }
    std::optional<ui::StreamInfo> stream() const override;
    /** When the back-end's device generation moved: the devices whose id
        came and went (by name), and, when the stream is missing or failed,
        a device came and the configured devices are all there, the stream
        opened again with the same settings.  [ui] */
    std::optional<ui::AudioHostChanges> poll() override;
    std::optional<std::uint64_t> dropouts() const override;
    std::optional<ui::StreamHealth> stream_status() const override;
    float take_load_peak() override;
    std::shared_ptr<const ui::PeakCells> input_meters() const override { return meters_.inputs; }
    std::shared_ptr<const ui::PeakCells> output_meters() const override { return meters_.outputs; }
    bool test_tone() const override { return test_tone_->load(std::memory_order_relaxed); }
    void set_test_tone(bool on) override { test_tone_->store(on, std::memory_order_relaxed); }
    std::optional<std::string> last_error() const override { return error_; }
    std::vector<ui::AudioDevice> devices() const override;
    std::optional<std::string> backend() const override;
    /** `io::diagnose_audio_system` on the running system.  [ui] */
    std::vector<ui::SystemCheck> system_checks() override;

    /** The running stream's rate, period and dropouts as the audio side
        last wrote them; all 0 without a stream.  [ui] */
    ui::StreamFigures stream_figures() const;
    /** The running stream's own record, for the counters the frame does
        not show; none without a stream.  [ui] */
    const io::Stream* running_stream() const noexcept { return stream_.get(); }
    /** The document the stream plays.  [ui] */
    const ui::Document* document() const noexcept { return document_; }

private:
    /** The processor for the stream described: the factory's for the
        played document, none (silence) before the first document.  [ui] */
    BlockProcessor build(const io::StreamInfo& info);
    /** Gives up a hand-over: the warning and a full reopen.  [ui] */
    void reopen_after_failed_hand_over();
    void take_backend(io::BackendResult<std::unique_ptr<io::Backend>> made);

    ProcessorFactory factory_;
    BackendMaker maker_;
    ui::AudioPrefs prefs_{};
    ui::Document* document_ = nullptr;
    std::unique_ptr<io::Backend> backend_{};
    std::unique_ptr<io::Stream> stream_{};
    /** The host's ends of the running stream's rings: new processors in,
        replaced ones back. */
    std::optional<ProcessorProducer> to_audio_{};
    std::optional<ProcessorConsumer> from_audio_{};
    std::shared_ptr<std::atomic<bool>> test_tone_ = std::make_shared<std::atomic<bool>>(false);
    StreamMeters meters_{};
    std::optional<std::string> error_{};
    /** The back-end's devices when last listed, and the generation then. */
    std::vector<io::DeviceInfo> devices_{};
    std::uint64_t device_generation_ = 0;
};

} // namespace orvella::app
