#pragma once
/** The program's one WAV layout: a 44-byte header and the samples.

    WavWriter streams a file through a 64 KiB buffer (the header rides in the
    first flush) and patches the two size fields when finished; a writer
    dropped unfinished leaves the placeholder sizes that repair_recording_wav
    mends. Used by the recorder thread for takes, by renders and by WAV
    exports. One owner, one thread at a time.  [worker] */

#include <orvella/media/audio_data.hpp>
#include <orvella/media/media_error.hpp>

#include "orvella/core/atomic_file.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace orvella::media {

inline constexpr std::uint16_t k_wav_format_pcm = 1;
inline constexpr std::uint16_t k_wav_format_float = 3;
/** The largest data size whose RIFF size (data + 36) still fits 32 bits. */
inline constexpr std::uint64_t k_wav_max_data_bytes = 4'294'967'259ULL;

class WavWriter {
public:
    /** How `create` treats an existing name: replace it with a new file (a
        link is replaced, never written through; a pipe, device or folder
        there is refused); refuse it with EEXIST and follow no symbolic link
        (a take must never land in a file that appeared under its name or
        behind a dangling link); or write into the device the user named
        (open_device_for_writing), refused at once when it cannot go back
        to the header to patch its sizes (a pipe, a terminal) unless they
        are known before the first sample. */
    enum class Existing { Truncate, Refuse, Device };

    /** Creates `path` (mode 0666 before the umask) and prepares the header
        with placeholder sizes, or with those of `frames` when the count to
        come is known (then a device that cannot seek takes the file as a
        stream: finish writes nothing back); nothing is written yet.  [worker] */
    static Result<WavWriter, IoError> create(const std::filesystem::path& path,
                                             std::uint16_t channels, std::uint32_t sample_rate_hz,
                                             std::uint16_t format_tag,
                                             std::uint16_t bits_per_sample,
                                             Existing existing = Existing::Truncate,
                                             std::optional<std::uint64_t> frames = std::nullopt);

    /** As `create` with Existing::Device, into a device or pipe the user
        named that is already open for writing (open_device_for_writing,
        before any work): `device` is taken over and closed whatever the
        outcome.  [worker] */
    static Result<WavWriter, IoError> on_device(int device, std::uint16_t channels, std::uint32_t sample_rate_hz,
                                                std::uint16_t format_tag, std::uint16_t bits_per_sample,
                                                std::optional<std::uint64_t> frames = std::nullopt);

    WavWriter(WavWriter&&) noexcept;
    WavWriter& operator=(WavWriter&&) noexcept;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    /** Unfinished: flushes what is buffered and closes, keeping the
        placeholder sizes. */
    ~WavWriter();

    /** Appends the low bytes_per_sample bytes of `value` (16- and 24-bit files).
        After an error the caller abandons the file.  [worker] */
    Status<IoError> write_int_sample(std::int32_t value);
    /** Appends the 4 bytes of `value` (float files).  [worker] */
    Status<IoError> write_float_sample(float value);
    /** Appends `frames` whole interleaved frames of float samples (float
        files) and counts them; nothing is counted after an error.  [worker] */
    Status<IoError> write_float_frames(const float* interleaved, std::size_t frames);
    /** Appends `frames` whole interleaved frames of integer samples, the low
        bytes_per_sample bytes of each (16- and 24-bit files), and counts
        them; nothing is counted after an error.  [worker] */
    Status<IoError> write_int_frames(const std::int32_t* interleaved, std::size_t frames);
    /** Counts one complete frame; call after each frame's samples.  [worker] */
    void end_frame() noexcept { ++frames_written_; }

    /** Writes the final sizes (capped at k_wav_max_data_bytes), syncs the file
        to disk and closes it. Returns the frames written. The writer is empty
        afterwards, whatever the outcome.  [worker] */
    Result<std::uint64_t, IoError> finish() &&;

    std::uint64_t frames_written() const noexcept { return frames_written_; }

private:
    WavWriter() = default;
    /** The writer of the open `fd`, its header prepared (its sizes those of
        `frames` when known); `streamed` when it cannot seek back. */
    static WavWriter start(int fd, bool streamed, std::uint16_t channels, std::uint32_t sample_rate_hz,
                           std::uint16_t format_tag, std::uint16_t bits_per_sample,
                           std::optional<std::uint64_t> frames);
    Status<IoError> append(const std::uint8_t* bytes, std::size_t count);
    /** Packs `count` samples of `sample_bytes` each straight into the
        buffer, flushing it whenever it is full: pack(out, first, n) writes
        samples first .. first + n - 1 to out. */
    template <class Pack>
    Status<IoError> pack_samples(std::size_t count, std::size_t sample_bytes, Pack pack);
    Status<IoError> flush_buffer();
    void close_file() noexcept;

    int fd_ = -1;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t frames_written_ = 0;
    std::uint16_t channels_ = 0;
    std::uint16_t bytes_per_sample_ = 0;
    bool streamed_ = false; ///< a device that cannot seek: the header said the sizes first
};

/** A 32-bit float WAV file (format tag 3) written as its audio is made,
    through a temporary file beside its name renamed over it by `commit`:
    one dropped uncommitted (a render that failed, a full disk) is removed,
    an old file under the name stays as it was. A device the user named is
    written as it is. The frame count is told first, so that a pipe takes
    the sizes before the samples.  [worker] */
class FloatWavFile {
public:
    /** What check_write_target refuses under `path` is refused here, before
        anything is made; with Devices::Allowed or AllowedWithPipes a device
        is opened as it is.  [worker] */
    static Result<FloatWavFile, IoError> create(const std::filesystem::path& path, std::uint16_t channels,
                                                std::uint32_t sample_rate_hz, std::uint64_t frames,
                                                Devices devices = Devices::Refused);
    /** Into `path` itself, made afresh (a file or a link there is
        replaced, never written through), for a writer whose `path` is
        already the temporary file of a replacing write (an export's),
        which a second temporary beside it would only double: `commit`
        then only finishes the file.  [worker] */
    static Result<FloatWavFile, IoError> in_place(const std::filesystem::path& path,
                                                  std::uint16_t channels,
                                                  std::uint32_t sample_rate_hz,
                                                  std::uint64_t frames);
    /** Into a device or pipe the user named, already open for writing
        (open_device_for_writing): taken over and closed whatever the
        outcome.  [worker] */
    static Result<FloatWavFile, IoError> on_device(int device, std::uint16_t channels,
                                                   std::uint32_t sample_rate_hz, std::uint64_t frames);

    FloatWavFile(FloatWavFile&&) noexcept;
    FloatWavFile& operator=(FloatWavFile&&) noexcept;
    ~FloatWavFile();

    /** Appends `frames` frames of every channel, one array per channel
        (as many as the file has).  [worker] */
    Status<IoError> write(const float* const* channels, std::size_t frames);

    /** Writes the sizes, syncs the file and gives it its name. Once; the
        file is empty afterwards, whatever the outcome.  [worker] */
    Status<IoError> commit();

private:
    struct Open;
    explicit FloatWavFile(std::unique_ptr<Open> open) noexcept;

    std::unique_ptr<Open> open_;  // none once committed or failed
};

/** The refusal of audio holding a sample that is not finite (NaN or an
    infinity), in words that name the first such sample's frame and channel:
    "samples that are not finite cannot be written (the first at frame
    {frame} of channel {channel})"; none when every sample is finite. The
    file writers ask it of everything they are given before they create
    anything, so no such sample reaches a file, whatever gain came before.  [any] */
std::optional<IoError> non_finite_refusal(const AudioData& audio);

/** Writes the whole record as a 32-bit float WAV file (format tag 3),
    through a temporary file beside `path` renamed over it on success: a
    failed write leaves an old file as it was and no partial one. What
    check_write_target refuses under `path` is refused before anything is
    made; with Devices::Allowed (a name given on the command line) a device
    is written as it is. Audio holding a sample that is not finite is
    refused (`non_finite_refusal`) and nothing is touched.  [worker] */
Status<IoError> write_wav_f32(const std::filesystem::path& path, const AudioData& audio,
                              Devices devices = Devices::Refused);

/** write_wav_f32 into `path` itself (FloatWavFile::in_place), for a
    writer whose `path` is already the temporary file of a replacing
    write.  [worker] */
Status<IoError> write_wav_f32_in_place(const std::filesystem::path& path, const AudioData& audio);

/** Writes the whole record as a 32-bit float WAV file into `device`, a
    device or pipe the user named and opened before any work (so that a
    pipe without a reader is refused before the render, not after it):
    taken over and closed whatever the outcome, its sizes said first where
    it cannot seek back. Audio holding a sample that is not finite is
    refused as write_wav_f32 refuses it.  [worker] */
Status<IoError> write_wav_f32_to_device(int device, const AudioData& audio);

/** What a mended take holds: its whole frames, and the channel count and
    rate its own header gives (as written, unchecked).  [any] */
struct RepairedTake {
    std::uint64_t frames = 0;
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
};

/** Mends a take that a crash left with open sizes: rebuilds both size fields
    from the file's length and cuts off a trailing partial frame. Refuses, and
    leaves untouched, any file whose header is not the program's own layout
    ("not a WAV file from a recording"), and anything that is not a regular
    file of its folder before reading it (a link is never followed, and the
    open does not block on a FIFO; see open_in_place).  [worker] */
Result<RepairedTake, IoError> repair_recording_take(const std::filesystem::path& path);

/** repair_recording_take's frame count.  [worker] */
Result<std::uint64_t, IoError> repair_recording_wav(const std::filesystem::path& path);

} // namespace orvella::media
