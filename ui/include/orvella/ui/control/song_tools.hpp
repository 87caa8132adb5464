#pragma once
/** The assistant's song tools: the transport, the sections between markers
    and the markers themselves, the whole tempo map, and the transform of the
    notes of MIDI clips; the three listening tools of the song are reached
    through the same entry. Every change is one undo step with an
    untranslated label; a failing call changes nothing.

    Interface thread, with the document held exclusively.  [ui] */

#include "orvella/ui/control/tool_args.hpp"
#include "orvella/ui/control/tool_dispatch.hpp"
#include "orvella/ui/document/document.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

/** One passage of the song, from a marker to the next marker or to the end
    of the last clip; never ends before it starts. */
struct Section {
    std::uint64_t marker = 0; ///< the id of the marker that starts it
    std::string name{};       ///< that marker's name
    std::uint64_t start = 0;  ///< samples
    std::uint64_t end = 0;    ///< samples
    friend bool operator==(const Section&, const Section&) = default;
};

/** The sections of the project in order of their markers' positions
    (markers at one position keep their stored order). The last runs to the
    end of the last clip of any track's main lane, or ends where it starts
    when its marker lies past that.  [any] */
std::vector<Section> sections_from_markers(const Project& project);

/** Runs the song tool `name` (matched byte for byte) with `args`; any other
    name gives an error with an empty text ("not mine") and touches
    nothing.  [ui] */
ToolResult<json> run_song_tool(ToolContext& context, std::string_view name, const json& args);

/** The repeatable random source of the note transform: 32-bit xorshift
    (13, 17, 5) from a fixed seed, each draw scaled to 0..1. */
class NoteRandom {
public:
    static constexpr std::uint32_t k_seed = 0x2545F491u;

    /** The next state's value over 4294967295.  [any] */
    double next() noexcept;
    std::uint32_t state() const noexcept { return state_; }

private:
    std::uint32_t state_ = k_seed;
};

/** The transform_midi tool on the document: the checks of every listed clip
    first, then one step "Transform notes"; answers {"notes_changed": n}.  [ui] */
ToolResult<json> transform_midi_tool(Document& document, const json& args);

} // namespace orvella::ui
