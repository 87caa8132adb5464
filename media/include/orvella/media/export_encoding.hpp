#pragma once
/** The last step of every export: a finished mix or stem to a file.

    WAV 16/24-bit (with optional dither) and 32-bit float are streamed to the
    file; FLAC, Opus and MP3 are encoded in memory and written only once the
    whole encoding succeeded. Every format goes to a temporary file beside
    the target that is renamed over it on success, so a failure leaves no
    file behind and an old file as it was. MP3 is
    encoded by the separate program orvella-mp3. Runs on the export thread;
    everything belongs to the call.  [worker] */

#include <orvella/media/audio_data.hpp>
#include <orvella/media/media_error.hpp>

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace orvella::media {

enum class ExportFormat { Wav16, Wav24, Wav32Float, Flac16, Flac24, Mp3, Opus };

inline constexpr std::array<ExportFormat, 7> k_export_formats{
    ExportFormat::Wav16,  ExportFormat::Wav24, ExportFormat::Wav32Float, ExportFormat::Flac16,
    ExportFormat::Flac24, ExportFormat::Mp3,   ExportFormat::Opus,
};

/** The label shown to the user, e.g. "WAV 24-bit".  [any] */
std::string_view export_format_label(ExportFormat format) noexcept;
/** The name stored in the preferences, e.g. "Wav24".  [any] */
std::string_view export_format_name(ExportFormat format) noexcept;
/** The format stored under `name`, if any.  [any] */
std::optional<ExportFormat> export_format_from_name(std::string_view name) noexcept;

/** Encodes `audio` (already at the export's rate and normalised) to `path`.
    `dither` applies to the integer formats only (WAV 16/24, FLAC, MP3).
    Audio holding a sample that is not finite is refused with the text of
    `non_finite_refusal` before any file is touched. `may_take_name`, when
    given, is asked once the whole file is written and before it takes
    `path`: false leaves `path` as it was, removes what was written and
    fails with "the export was stopped before its file took its name".  [worker] */
Status<MediaError> encode_export(const std::filesystem::path& path, const AudioData& audio,
                                 ExportFormat format, bool dither,
                                 const std::function<bool()>& may_take_name = {});

} // namespace orvella::media
