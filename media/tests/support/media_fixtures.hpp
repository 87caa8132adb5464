#pragma once
// Helpers for the media tests: a private temporary folder, running the
// command-line tools that make fixtures, and small signals with known values.

#include <orvella/media/audio_data.hpp>
#include <orvella/testing/child_program.hpp>
#include <orvella/testing/temp_dir.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace orvella::media::testing {

using orvella::testing::TempDir;

using orvella::testing::run_quietly;

/** Whether `name` can be found on PATH. */
bool have_program(const std::string& name);

/** A sine of `frequency_hz` at `amplitude` on every channel, the channels
    shifted in phase so that they differ. */
AudioData sine(std::uint32_t channels, std::uint32_t rate_hz, std::uint64_t frames,
               double frequency_hz, double amplitude = 0.5);

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

std::uint32_t u32_le(const std::vector<std::uint8_t>& bytes, std::size_t offset);
std::uint16_t u16_le(const std::vector<std::uint8_t>& bytes, std::size_t offset);

} // namespace orvella::media::testing
