#include <orvella/media/export_encoding.hpp>

#include "mp3_encoder_pipe.hpp"
#include <orvella/media/wav_writer.hpp>

#include "export_encoders.hpp"
#include "file_descriptor.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

namespace orvella::media {

std::string_view export_format_label(ExportFormat format) noexcept {
    switch (format) {
    case ExportFormat::Wav16:
        return "WAV 16-bit";
    case ExportFormat::Wav24:
        return "WAV 24-bit";
    case ExportFormat::Wav32Float:
        return "WAV 32-bit float";
    case ExportFormat::Flac16:
        return "FLAC 16-bit";
    case ExportFormat::Flac24:
        return "FLAC 24-bit";
    case ExportFormat::Mp3:
        return "MP3 320 kbps";
    case ExportFormat::Opus:
        return "Opus 192 kbps";
    }
    return {};
}

std::string_view export_format_name(ExportFormat format) noexcept {
    switch (format) {
    case ExportFormat::Wav16:
        return "Wav16";
    case ExportFormat::Wav24:
        return "Wav24";
    case ExportFormat::Wav32Float:
        return "Wav32Float";
    case ExportFormat::Flac16:
        return "Flac16";
    case ExportFormat::Flac24:
        return "Flac24";
    case ExportFormat::Mp3:
        return "Mp3";
    case ExportFormat::Opus:
        return "Opus";
    }
    return {};
}

std::optional<ExportFormat> export_format_from_name(std::string_view name) noexcept {
    for (const ExportFormat format : k_export_formats) {
        if (export_format_name(format) == name)
            return format;
    }
    return std::nullopt;
}

Status<MediaError> encode_wav_pcm(const std::filesystem::path& path, const AudioData& audio,
                                  int bits, DitherNoise* dither) {
    auto created =
        WavWriter::create(path, static_cast<std::uint16_t>(audio.channels.size()),
                          audio.sample_rate, k_wav_format_pcm, static_cast<std::uint16_t>(bits));
    if (!created)
        return fail(MediaError::io(std::move(created).error()));
    WavWriter writer = std::move(created).value();
    // Quantised a stretch at a time and handed over whole; the dither is
    // drawn frame by frame, channel by channel, as the samples lie in the file.
    const std::size_t channels = audio.channels.size();
    constexpr std::size_t k_stretch_frames = 4096;
    std::vector<std::int32_t> interleaved(k_stretch_frames * channels);
    for (std::uint64_t at = 0; at < audio.frames; at += k_stretch_frames) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(k_stretch_frames, audio.frames - at));
        std::int32_t* out = interleaved.data();
        for (std::size_t i = 0; i < n; ++i)
            for (const auto& channel : audio.channels) {
                const float d = dither ? dither->next_dither() : 0.0f;
                *out++ = quantize_sample(channel[at + i], bits, d);
            }
        if (auto w = writer.write_int_frames(interleaved.data(), n); !w)
            return fail(MediaError::io(std::move(w).error()));
    }
    auto finished = std::move(writer).finish();
    if (!finished)
        return fail(MediaError::io(std::move(finished).error()));
    return k_ok;
}

namespace {

constexpr std::string_view k_stopped_before_name = "the export was stopped before its file took its name";

Status<MediaError> encode_in_place(const std::filesystem::path& path, const AudioData& audio,
                                  ExportFormat format, bool dither) {
    // Every file starts from the same seed, so a repeated export is identical.
    DitherNoise noise;
    DitherNoise* integer_dither = dither ? &noise : nullptr;
    switch (format) {
    case ExportFormat::Wav16:
        return encode_wav_pcm(path, audio, 16, integer_dither);
    case ExportFormat::Wav24:
        return encode_wav_pcm(path, audio, 24, integer_dither);
    case ExportFormat::Wav32Float: {
        // `path` is already the temporary file beside the name.
        auto written = write_wav_f32_in_place(path, audio);
        if (!written)
            return fail(MediaError::io(std::move(written).error()));
        return k_ok;
    }
    case ExportFormat::Flac16:
        return encode_flac(path, audio, 16, integer_dither);
    case ExportFormat::Flac24:
        return encode_flac(path, audio, 24, integer_dither);
    case ExportFormat::Mp3:
        return encode_mp3(path, audio, integer_dither, find_mp3_encoder());
    case ExportFormat::Opus:
        return encode_opus(path, audio);
    }
    return fail(MediaError::unsupported("unknown export format"));
}

} // namespace

Status<MediaError> encode_export(const std::filesystem::path& path, const AudioData& audio,
                                 ExportFormat format, bool dither,
                                 const std::function<bool()>& may_take_name) {
    // Checked here, on what the encoders are given after every gain, since
    // quantising would pass such samples as full scale or silence and an
    // encoder as noise.
    if (auto refused = non_finite_refusal(audio))
        return fail(MediaError::io(std::move(*refused)));
    // A failed export (a full disk, a refused encoding) keeps the file it
    // would have replaced: every format is written beside the name first,
    // and the name is taken only once the caller still wants it.
    return write_replacing<MediaError>(
        path,
        [&](const std::filesystem::path& to, WriteTarget) -> Status<MediaError> {
            if (auto written = encode_in_place(to, audio, format, dither); !written)
                return written;
            if (may_take_name && !may_take_name())
                return fail(MediaError::io(IoError{ ECANCELED, std::string(k_stopped_before_name) }));
            return k_ok;
        },
        &MediaError::io);
}

} // namespace orvella::media
