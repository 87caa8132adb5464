#pragma once
/** The services the App reaches beyond the project: the audio stream and
    the native file dialogs (whose interface the dialogs room keeps). Small
    interfaces so that a test, a window and a later back-end each give their
    own; the App holds them shared and calls them on the interface thread
    only.  [ui] */

#include "orvella/ui/dialogs/file_dialogs.hpp"
#include "orvella/ui/prefs/preferences.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

class Document;

/** The running stream as the interface sees it. */
struct StreamInfo {
    std::uint32_t sample_rate = 0;
    std::uint32_t buffer_size = 0;
    std::uint32_t inputs = 0;
    std::uint32_t outputs = 0;
};

/** What a look at the audio devices found since the last one. */
struct AudioHostChanges {
    /** Names of the devices that appeared, in the new list's order. */
    std::vector<std::string> connected{};
    /** Names of the devices that went away, in the old list's order. */
    std::vector<std::string> disconnected{};
    /** A broken stream was opened again and runs now. */
    bool restarted = false;
};

/** The interface side of the audio stream. */
class AudioHost {
public:
    virtual ~AudioHost() = default;
    /** Hands the document's engine to the running stream; nothing while no
        stream runs.  [ui] */
    virtual void replace_processor(Document& document) = 0;
    /** Stops a running stream and opens one with `config`, which becomes
        the audio preferences; a failure is kept as the host's message.  [ui] */
    virtual void open_stream(const AudioPrefs& config) = 0;
    virtual const AudioPrefs& prefs() const = 0;
    /** The running stream; none while none is open.  [ui] */
    virtual std::optional<StreamInfo> stream() const = 0;
    /** The frame's look at the devices: none while the back-end's device
        list did not change; else the names that came and went, a stream
        that a lost device broke opened again when its devices are back.
        A host without devices of its own never reports anything.  [ui] */
    virtual std::optional<AudioHostChanges> poll() { return std::nullopt; }
    /** The running stream's dropout counter; none while no stream is
        open.  [ui] */
    virtual std::optional<std::uint64_t> dropouts() const { return std::nullopt; }
};

} // namespace orvella::ui
