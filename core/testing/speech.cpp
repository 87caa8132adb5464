/*
 * Has espeak-ng write a spoken sentence to a file, with its log and runtime folder in a temporary
 * folder that is removed on return.
 */
#include "orvella/testing/speech.hpp"

#include "orvella/testing/child_program.hpp"
#include "orvella/testing/temp_dir.hpp"

namespace orvella::testing {

bool speak_into(const std::filesystem::path& file, const std::string& sentence) {
    const TempDir runtime;
    return run_program_logged({ "espeak-ng", "-w", file.string(), sentence },
                              environment_with({ "XDG_RUNTIME_DIR=" + runtime.path().string() }),
                              runtime / "espeak.log") == 0;
}

} // namespace orvella::testing
