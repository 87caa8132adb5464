/*
 * Turns the path chosen for a processor's file slot into content held in memory. The slot's kind
 * picks the route: decoded audio, a folder's matching files in sorted order, or the raw bytes of
 * one file. Both byte routes read through `read_bytes`, which caps the size and words the errors,
 * and a folder load fails as a whole if one of its files does.
 */
#include "file_slots.hpp"

#include "orvella/core/atomic_file.hpp"
#include "orvella/media/decode_file.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>

namespace orvella::engine {

namespace {

/** The most a capture file may hold: far past any real capture, and small
    enough that a slot pointed at something huge cannot take the memory. */
constexpr std::uint64_t k_max_slot_file_bytes = std::uint64_t { 64 } << 20;
// Four files at the single-file limit: 4 × 64 MB = 256 MB.
constexpr std::uint64_t k_max_slot_folder_bytes = 4 * k_max_slot_file_bytes;

Result<std::vector<std::uint8_t>> read_bytes(const std::filesystem::path& path) {
    // System calls end a path at its first NUL, so the file opened could be another than the one
    // named.
    if (path.native().find('\0') != std::string::npos)
        return fail(std::string("the path holds a NUL byte"));
    auto read = read_whole_file(path, k_max_slot_file_bytes);
    if (!read) {
        // The slot's own words: the path is shown beside them by the caller.
        const int error = read.error().os_error;
        // The shift turns bytes back into megabytes, so the message follows the constant: 64 << 20
        // reads as 64 MB.
        if (error == EFBIG)
            return fail("larger than " + std::to_string(k_max_slot_file_bytes >> 20) + " MB");
        return fail(error != 0 ? std::generic_category().message(error) : read.error().display());
    }
    return std::vector<std::uint8_t>(read->begin(), read->end());
}

// Gives the text after the last dot, without the dot: "Amp.v2.WAV" becomes "wav". A name whose
// only dot comes first, such as ".wav", counts as having no extension.
std::string lower_extension(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return {};
    std::string ext = name.substr(dot + 1);
    // The `unsigned char` parameter matters: `tolower` is undefined for the negative values a
    // plain char can hold.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            text += separator;
        text += parts[i];
    }
    return text;
}

} // namespace

Result<dsp::LoadedFile> load_file_slot(const dsp::FileSlot& slot, const std::filesystem::path& path) {
    switch (static_cast<std::uint32_t>(slot.kind)) {
    case 1: {
        auto audio = media::decode_file(path);
        if (!audio)
            return fail(audio.error().text());
        dsp::LoadedFile::Audio content;
        content.sample_rate_hz = audio.value().sample_rate;
        content.channels = audio.value().copy_channels();
        return dsp::LoadedFile { std::move(content) };
    }
    case 2: {
        std::error_code error;
        if (std::filesystem::is_directory(path, error)) {
            std::vector<std::filesystem::path> found;
            for (std::filesystem::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
                const std::string ext = lower_extension(it->path());
                if (std::find(slot.extensions.begin(), slot.extensions.end(), ext) != slot.extensions.end())
                    found.push_back(it->path());
            }
            // A listing error also ends the loop above, so it is checked before `found` is used;
            // otherwise a partial listing would load as if it were the whole folder.
            if (error)
                return fail(error.message());
            if (found.empty())
                return fail("no " + joined(slot.extensions, "/") + " file in " + path.string());
            // Ascending path order: listing order differs between file systems.
            std::sort(found.begin(), found.end());
            dsp::LoadedFile::ManyBytes many;
            std::uint64_t total = 0;
            for (const std::filesystem::path& file : found) {
                auto bytes = read_bytes(file);
                if (!bytes)
                    return fail(file.filename().string() + ": " + bytes.error().message);
                total += bytes.value().size();
                // Checked after each read, so memory can pass the limit by one file before the
                // load fails. Four files of 64 MB reach exactly 256 MB and pass; one more byte
                // does not.
                if (total > k_max_slot_folder_bytes)
                    return fail("the captures in " + path.string() + " are larger than " +
                                std::to_string(k_max_slot_folder_bytes >> 20) + " MB together");
                many.files.push_back(std::move(bytes.value()));
            }
            return dsp::LoadedFile { std::move(many) };
        }
        // A path that is not a folder, or cannot be examined, is read as a single file, so this
        // kind may yield either `ManyBytes` or `Bytes`.
        [[fallthrough]];
    }
    default: {
        auto bytes = read_bytes(path);
        if (!bytes)
            return fail(bytes.error().message);
        return dsp::LoadedFile { dsp::LoadedFile::Bytes { std::move(bytes.value()) } };
    }
    }
}

} // namespace orvella::engine
