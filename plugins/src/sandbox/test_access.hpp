#pragma once
/** What the tests and benchmarks may reach beyond the public interface:
    starting an instance with shortened bounds, and the child's process id.
    Not for the program, which always uses the default bounds.  [ui] */

#include "orvella/plugins/sandbox_instance.hpp"

namespace orvella::plugins::sandbox {

struct SandboxTestAccess {
    static Result<std::unique_ptr<SandboxInstance>> start(const std::filesystem::path& program,
                                                          const PluginDescriptor& descriptor,
                                                          const SandboxTimeouts& timeouts) {
        return SandboxInstance::start_with(program, descriptor, timeouts);
    }
    static pid_t child(const SandboxInstance& instance) { return instance.child_; }
    static const SandboxFlags& flags(const SandboxInstance& instance) { return *instance.flags_; }
};

} // namespace orvella::plugins::sandbox
