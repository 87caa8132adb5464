#pragma once
/** Where the MP3 export finds its encoder program.

    MP3 is encoded by orvella-mp3, a separate program that receives the sample
    rate as its argument and 16-bit stereo PCM on standard input. Only the
    copy beside the running program is ever started: the search path is never
    consulted, so no other program on the machine receives the mix.  [worker] */

#include <filesystem>

namespace orvella::media {

/** The encoder program beside the running executable ("orvella-mp3" in the
    same folder) when a regular file of that name is there (links followed),
    else the bare name, which the export refuses as not found.  [any] */
std::filesystem::path find_mp3_encoder();

} // namespace orvella::media
