#pragma once
/** The download of one online tone's models into the capture library:
    "TONE3000/{safe title}" of the library folder, one file per model. The
    files are streamed into a hidden part folder beside it, each cut at
    200 MiB and checked to be a capture or an impulse before anything
    moves, so a failed or hostile download leaves the tone folder as it was;
    the part folder, and any folder the attempt made for it, goes with the
    failure.
    The tone number is kept beside the folder (".{safe title}.tone-id"), so
    another tone of the same title gets a folder of its own.

    Runs on one "tone3000" worker per job; progress and the end go to the
    job's `JobStateCell`.  [worker] */

#include "tone3000/online_job.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace orvella::ui {

inline constexpr std::uint64_t k_model_size_limit = 200ull << 20;

/** The file name a model takes in the part folder: its safe name with
    ".wav" when its address before any "?" ends so, else ".nam"; " ({position})"
    before the dot when the name is taken already.  [any] */
std::string model_file_name(const std::string& name, const std::string& model_url, std::size_t position,
                            const std::filesystem::path& part_folder);

/** The tone's folder below "TONE3000" of `library`: the safe title, unless
    another tone holds that name, then "{safe title} ({tone})".  [worker] */
std::filesystem::path tone_folder(const std::filesystem::path& library, const std::string& title, std::int64_t tone);

/** Lists and downloads the tone's models; on success stores `Downloaded`,
    else gives the text the caller stores as `Failed`.  [worker] */
std::optional<std::string> download_tone_models(const std::string& authorization, std::int64_t tone,
                                                const std::string& title, const std::filesystem::path& library,
                                                JobStateCell& cell);

/** The whole job of a picked tone: a tone folder already holding files is
    `Downloaded` without a request; else signs the request and downloads.  [worker] */
void download_tone(const std::filesystem::path& library, const std::string& title, std::int64_t tone, JobStateCell& cell);

} // namespace orvella::ui
