/*
 * Opens libavutil, libavcodec and libavformat with dlopen and fills a table of function pointers
 * from them with dlsym. The first call of ffmpeg_library runs load, and the result, good or bad,
 * stays in a function-local static that later calls read, so a failed load is not tried again. The
 * table is handed out only when all three libraries opened and every name was found; otherwise the
 * caller gets nullptr and the first failure as text. ff dereferences the result without a check,
 * so ffmpeg_library must have returned a table beforehand.
 */
#include "ffmpeg_library.hpp"

extern "C" {
#include <libavcodec/version.h>
#include <libavformat/version.h>
#include <libavutil/version.h>
}

#include <array>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>

namespace orvella::media::detail {
namespace {

// The major versions the program was built against: another major is
// another interface, so only these names will do.
#define ORVELLA_FFMPEG_NAME(lib, major) "lib" lib ".so." AV_STRINGIFY(major)
constexpr const char* k_avutil = ORVELLA_FFMPEG_NAME("avutil", LIBAVUTIL_VERSION_MAJOR);
constexpr const char* k_avcodec = ORVELLA_FFMPEG_NAME("avcodec", LIBAVCODEC_VERSION_MAJOR);
constexpr const char* k_avformat = ORVELLA_FFMPEG_NAME("avformat", LIBAVFORMAT_VERSION_MAJOR);
#undef ORVELLA_FFMPEG_NAME

// table{} starts every pointer at null, so a load that stops early leaves the remaining ones null.
// The reason is held in the struct itself and lives as long as the result.
struct Loaded {
    FfmpegLibrary table{};
    bool complete = false;
    std::array<char, 512> why{};
};

// Copies the text, because a later dl call may overwrite the string dlerror returned. At most 511
// characters and the terminator fit; longer text is cut.
void say(Loaded& loaded, const char* text) noexcept {
    std::snprintf(loaded.why.data(), loaded.why.size(), "%s", text ? text : "unknown error");
}

// F is deduced from the slot, so each pointer gets the type the FFmpeg headers declare. dlsym
// checks only the name, not the signature.
template <class F>
bool bind(Loaded& loaded, void* handle, const char* name, F& slot) noexcept {
    slot = reinterpret_cast<F>(::dlsym(handle, name));
    if (slot == nullptr)
        say(loaded, ::dlerror());
    return slot != nullptr;
}

void* open_library(Loaded& loaded, const char* name) noexcept {
    // RTLD_NOW resolves undefined functions here, so a missing one fails the load and not a later
    // decode. RTLD_LOCAL keeps the symbols out of lookups by libraries loaded afterwards.
    void* handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        say(loaded, ::dlerror());
    return handle;
}

Loaded load() noexcept {
    Loaded loaded;
    FfmpegLibrary& t = loaded.table;
    // A library that is missing stays missing, and one that loaded stays
    // loaded: decoders may hold state in it for the rest of the process.
    void* util = open_library(loaded, k_avutil);
    // Each open depends on the one before, so the first failure's reason is not overwritten by
    // another.
    void* codec = util ? open_library(loaded, k_avcodec) : nullptr;
    void* format = codec ? open_library(loaded, k_avformat) : nullptr;
    if (!format)
        return loaded;
    // && stops at the first name not found, which is the one the reason tells of.
    loaded.complete =
        bind(loaded, util, "av_strerror", t.av_strerror) && bind(loaded, util, "av_malloc", t.av_malloc) &&
        bind(loaded, util, "av_free", t.av_free) && bind(loaded, util, "av_freep", t.av_freep) &&
        bind(loaded, util, "av_strdup", t.av_strdup) &&
        bind(loaded, util, "av_log_set_callback", t.av_log_set_callback) &&
        bind(loaded, util, "av_log_format_line2", t.av_log_format_line2) &&
        bind(loaded, util, "av_rescale_q", t.av_rescale_q) &&
        bind(loaded, util, "av_frame_alloc", t.av_frame_alloc) &&
        bind(loaded, util, "av_frame_free", t.av_frame_free) &&
        bind(loaded, util, "av_frame_unref", t.av_frame_unref) &&
        bind(loaded, util, "av_sample_fmt_is_planar", t.av_sample_fmt_is_planar) &&
        bind(loaded, util, "av_get_packed_sample_fmt", t.av_get_packed_sample_fmt) &&
        bind(loaded, codec, "av_get_bits_per_sample", t.av_get_bits_per_sample) &&
        bind(loaded, codec, "av_packet_alloc", t.av_packet_alloc) &&
        bind(loaded, codec, "av_packet_free", t.av_packet_free) &&
        bind(loaded, codec, "av_packet_unref", t.av_packet_unref) &&
        bind(loaded, codec, "avcodec_find_decoder", t.avcodec_find_decoder) &&
        bind(loaded, codec, "avcodec_alloc_context3", t.avcodec_alloc_context3) &&
        bind(loaded, codec, "avcodec_free_context", t.avcodec_free_context) &&
        bind(loaded, codec, "avcodec_parameters_to_context", t.avcodec_parameters_to_context) &&
        bind(loaded, codec, "avcodec_open2", t.avcodec_open2) &&
        bind(loaded, codec, "avcodec_send_packet", t.avcodec_send_packet) &&
        bind(loaded, codec, "avcodec_receive_frame", t.avcodec_receive_frame) &&
        bind(loaded, format, "avio_alloc_context", t.avio_alloc_context) &&
        bind(loaded, format, "avio_context_free", t.avio_context_free) &&
        bind(loaded, format, "avio_feof", t.avio_feof) &&
        bind(loaded, format, "avformat_alloc_context", t.avformat_alloc_context) &&
        bind(loaded, format, "avformat_open_input", t.avformat_open_input) &&
        bind(loaded, format, "avformat_find_stream_info", t.avformat_find_stream_info) &&
        bind(loaded, format, "avformat_close_input", t.avformat_close_input) &&
        bind(loaded, format, "av_find_best_stream", t.av_find_best_stream) &&
        bind(loaded, format, "av_read_frame", t.av_read_frame);
    return loaded;
}

} // namespace

const FfmpegLibrary* ffmpeg_library(std::string_view& why) noexcept {
    static const Loaded loaded = load();
    // The view points into the static, so it stays valid after the return; it is empty after a
    // complete load.
    why = loaded.why.data();
    return loaded.complete ? &loaded.table : nullptr;
}

const FfmpegLibrary& ff() noexcept {
    std::string_view why;
    return *ffmpeg_library(why);
}

} // namespace orvella::media::detail
