#pragma once
// The library's own files are written whole; one that is there but cannot be
// read is renamed with ".invalid" added before the first write over it, so
// that the user may still mend it.  [ui] [worker]

#include "orvella/core/result.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace orvella::ui::captures {

/** `reason` gives why a text cannot be read, none when it can. A failed
    rename is the error; the reason of a rename is logged. */
Status<> set_aside_unreadable(const std::filesystem::path& file,
                              const std::function<std::optional<std::string>(const std::string&)>& reason);

} // namespace orvella::ui::captures
