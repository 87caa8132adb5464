#pragma once
/** Loading VST3 modules and reading the texts and ids they hand out.

    A module, once loaded, stays loaded for the rest of the process: its
    library is never closed and its factory never released, so every
    instance and scan of one path shares one factory.  [any] */

#include "vst3/vst3_abi.hpp"

#include "orvella/core/result.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace orvella::plugins {

/** The factory of the module at `path` (a bundle folder or the library
    itself), loading it on first use.  [any] */
Result<vst3::IPluginFactory*> load_vst3_module(const std::filesystem::path& path);

/** The library file that `path` stands for: the file itself, or the
    bundle's "Contents/x86_64-linux/{stem}.so". */
std::filesystem::path vst3_library_path(const std::filesystem::path& path);

/** Reads a class id written as 32 hexadecimal digits of either case. */
Result<std::array<char, 16>> parse_vst3_class_id(std::string_view text);

/** The characters up to the first zero (at most `size`), UTF-16 decoded
    with every unpaired surrogate as U+FFFD.  [any] */
std::string utf16_to_utf8(const char16_t* text, std::size_t size);
inline std::string read_string128(const vst3::char16* text) { return utf16_to_utf8(text, 128); }

} // namespace orvella::plugins
