#pragma once
/** Neural amp captures as the amp rig receives them: the built-in capture
    container (per catalogue row, parsed once per process) and the capture
    files a user loads into a slot, read, checked and ordered.

    Everything here allocates and runs off the audio thread.  */

#include <orvella/core/result.hpp>
#include <orvella/dsp/nam_model.hpp>
#include <orvella/dsp/processor.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orvella::dsp {

inline constexpr std::size_t k_amp_model_rows = 13;

/** Records of the container blobs that parse, in blob order. A blob is
    [header length H: u32 little-endian][H bytes of JSON header][weights:
    packed little-endian f32]; a damaged blob is skipped silently.  [worker] */
std::vector<NamRecord> parse_amp_models(std::span<const std::span<const std::uint8_t>> blobs);

/** The built-in captures, one list per catalogue row; parsed by the first
    caller while concurrent callers wait.  [any] */
const std::array<std::vector<NamRecord>, k_amp_model_rows>& builtin_amp_captures();

/** One record per file, each read and built once to check it can run;
    stops at the first file that fails with that file's message.  [worker] */
Result<std::vector<NamRecord>> parse_capture_files(std::span<const std::vector<std::uint8_t>> files);

/** The records and the description of a slot's load: one file or several,
    described from the first file as chosen ("make model · 3 captures",
    "2 captures", ...) and ordered by their "gain" for the knob.  [worker] */
struct LoadedCaptures {
    std::vector<NamRecord> records;
    std::string description;
};
Result<LoadedCaptures> load_captures(LoadedFile file);

/** Sorts by metadata "gain" ascending in IEEE total order, records without
    one last; stable.  [any] */
void sort_captures_by_gain(std::vector<NamRecord>& records);

} // namespace orvella::dsp
