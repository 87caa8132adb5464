#pragma once
// Starting the scripted stand-in of the plug-in host child (built beside the
// tests) for the sandbox tests: its script travels as the descriptor's id.

#include "orvella/plugins/sandbox_instance.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

namespace orvella::plugins::testing {

/** The descriptor that carries `script` to the scripted child. */
PluginDescriptor scripted_descriptor(const std::string& script);

/** Bounds short enough for tests, long enough for a loaded machine. */
SandboxTimeouts test_timeouts();

/** Starts the scripted child; fails the calling test on error. */
std::unique_ptr<SandboxInstance> start_scripted(const std::string& script,
                                                const SandboxTimeouts& timeouts = test_timeouts());

/** The lines of a text file, without their ends. */
std::vector<std::string> file_lines(const std::filesystem::path& path);

/** Whether `pid` still names a process that has not been waited for
    (a zombie counts until it is reaped). */
bool process_exists(pid_t pid);
/** Whether `pid` has ended but not yet been waited for. */
bool process_is_zombie(pid_t pid);

} // namespace orvella::plugins::testing
