#pragma once
// A sentence spoken into a WAV file by espeak-ng, for tests that want a
// voice. Test support only.  [any]

#include <filesystem>
#include <string>

namespace orvella::testing {

/** Speaks `sentence` into `file` with espeak-ng; true when it did. Its
    sound library makes a runtime folder where it finds none named, and
    left it in the system's temporary folder at every run: it is handed one
    inside a `TempDir` instead. What the program prints is dropped. */
bool speak_into(const std::filesystem::path& file, const std::string& sentence);

} // namespace orvella::testing
