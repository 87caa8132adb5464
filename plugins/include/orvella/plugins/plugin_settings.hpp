#pragma once
/** Process-wide facts that decide how plug-ins load: whether plug-ins of
    other makers may be hosted at all, which program runs the sandbox (none:
    plug-ins load in this process), the running program's path and the check
    that refuses Windows binaries before any format host opens a file.
    The hosting switch is written once at start-up before any reader runs;
    the sandbox host may change at any time and sits behind a lock.  [any] */

#include "orvella/core/result.hpp"

#include <filesystem>
#include <optional>

namespace orvella::plugins {

void set_plugin_hosting_enabled(bool enabled) noexcept;
/** False until the start-up sets it. */
bool plugin_hosting_enabled() noexcept;

void set_sandbox_host(std::optional<std::filesystem::path> program);
/** A copy, so that no lock is held while a child starts. */
std::optional<std::filesystem::path> sandbox_host();

/** The running program's file. A file replaced while the program runs is
    reported by the system with " (deleted)"; the path without it is given
    when it exists, else the path as reported. None when the system cannot
    tell. */
std::optional<std::filesystem::path> current_exe();

/** Fails with "this is a Windows plugin, it cannot run on Linux" when the
    file's first four bytes start with "MZ"; every read problem, and a file
    shorter than four bytes, passes (the loader reports its own error). */
Status<> reject_windows_binary(const std::filesystem::path& file);

} // namespace orvella::plugins
