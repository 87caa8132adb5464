#pragma once
// The preset record shared by every effect window, the preset browser, the
// chain editor and the assistant's preset tools: a name, the parameter values
// by identifier, the processor's optional extra state, and where the preset
// comes from. Plain values; any thread may build and copy them.

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace orvella::editors {

/** Where a preset comes from. Lists and groups put Factory before User; the
    mark is never written to a file. */
enum class PresetSource : std::uint8_t {
    User = 0,    ///< read from the presets folder
    Factory = 1, ///< built in code, "Default" included
};

/** One parameter value as the factory tables give it. */
using PresetParam = std::pair<std::string_view, float>;

struct Preset {
    std::string name; ///< as shown and as written; by convention "Category: name"
    /** Values by parameter identifier, in ascending byte order of the names. */
    std::map<std::string, float> params{};
    /** The processor's extra state: standard base64 of its state bytes. */
    std::optional<std::string> state{};
    PresetSource source = PresetSource::User;

    /** A factory preset: the name as given, the values of `params` (a name
        given twice keeps its last value), no state.  [any] */
    static Preset make(std::string name, std::initializer_list<PresetParam> params);

    friend bool operator==(const Preset&, const Preset&) = default;
};

} // namespace orvella::editors
