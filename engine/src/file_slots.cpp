#include "file_slots.hpp"

#include "orvella/media/decode_file.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <system_error>

namespace orvella::engine {

namespace {

Result<std::vector<std::uint8_t>> read_bytes(const std::filesystem::path& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return fail(std::generic_category().message(errno));
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    const int error = std::ferror(file) ? errno : 0;
    std::fclose(file);
    if (error != 0)
        return fail(std::generic_category().message(error));
    return bytes;
}

std::string lower_extension(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return {};
    std::string ext = name.substr(dot + 1);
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
            if (error)
                return fail(error.message());
            if (found.empty())
                return fail("no " + joined(slot.extensions, "/") + " file in " + path.string());
            // Ascending path order: listing order differs between file systems.
            std::sort(found.begin(), found.end());
            dsp::LoadedFile::ManyBytes many;
            for (const std::filesystem::path& file : found) {
                auto bytes = read_bytes(file);
                if (!bytes)
                    return fail(bytes.error().message);
                many.files.push_back(std::move(bytes.value()));
            }
            return dsp::LoadedFile { std::move(many) };
        }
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
