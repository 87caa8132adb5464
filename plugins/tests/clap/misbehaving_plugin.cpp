// A CLAP library that misbehaves on purpose, for the tests of the children
// that keep such plug-ins away from the program.
//
// While being scanned, the library's file name picks what it does:
//   hang.clap      never returns from its entry's init
//   segv.clap      dies of SIGSEGV in init, writing nothing
//   chatty.clap    prints a line to standard output before the scan's array
//   complain.clap  writes lines to standard error, then aborts
//   empty.clap     has a factory without plug-ins
//   flood.clap     prints 17 MiB of blanks to standard output before the array
//   verbose.clap   writes 100 KiB of lines to standard error, a last one, then aborts
// any other name lists its plug-ins normally.
//
// Its plug-ins (no extensions: the host's default stereo ports):
//   orvella.misbehave.pass              copies its input through
//   orvella.misbehave.crash-in-process  dies of SIGSEGV in its first process call
//   orvella.misbehave.hang-at-shutdown  never returns from destroy
//   orvella.misbehave.chatty            prints to standard output when activated
//                                       and in every process call, then copies through

#include "clap/clap_abi.hpp"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

namespace {

std::string_view file_name;

[[noreturn]] void hang() {
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

std::string_view kind(const clap_plugin* plugin) { return static_cast<const char*>(plugin->plugin_data); }

bool plugin_init(const clap_plugin*) { return true; }

void plugin_destroy(const clap_plugin* plugin) {
    if (kind(plugin) == "orvella.misbehave.hang-at-shutdown")
        hang();
    delete plugin;
}

bool plugin_activate(const clap_plugin* plugin, double, std::uint32_t, std::uint32_t) {
    if (kind(plugin) == "orvella.misbehave.chatty") {
        std::printf("chatty: activated\n");
        std::fflush(stdout);
    }
    return true;
}

void plugin_deactivate(const clap_plugin*) {}
bool plugin_start(const clap_plugin*) { return true; }
void plugin_stop(const clap_plugin*) {}
void plugin_reset(const clap_plugin*) {}

clap_process_status plugin_process(const clap_plugin* plugin, const clap_process* process) {
    if (kind(plugin) == "orvella.misbehave.crash-in-process")
        std::raise(SIGSEGV);
    if (kind(plugin) == "orvella.misbehave.chatty") {
        // Half a line first: the host's answers must still be found.
        std::printf("chatty: block of %u frames", process->frames_count);
        std::fflush(stdout);
    }
    if (process->audio_inputs_count > 0 && process->audio_outputs_count > 0) {
        const clap_audio_buffer& in = process->audio_inputs[0];
        const clap_audio_buffer& out = process->audio_outputs[0];
        for (std::uint32_t c = 0; c < out.channel_count && in.channel_count > 0; ++c)
            for (std::uint32_t f = 0; f < process->frames_count; ++f)
                out.data32[c][f] = in.data32[c < in.channel_count ? c : in.channel_count - 1][f];
    }
    return CLAP_PROCESS_CONTINUE;
}

const void* plugin_get_extension(const clap_plugin*, const char*) { return nullptr; }
void plugin_on_main_thread(const clap_plugin*) {}

const char* const features[] = { "audio-effect", nullptr };

const clap_plugin_descriptor descriptors[] = {
    { CLAP_VERSION_HOST, "orvella.misbehave.pass", "Pass", "Orvella tests", nullptr, nullptr, nullptr, "1.0",
      nullptr, features },
    { CLAP_VERSION_HOST, "orvella.misbehave.crash-in-process", "Crash in process", "Orvella tests", nullptr,
      nullptr, nullptr, "1.0", nullptr, features },
    { CLAP_VERSION_HOST, "orvella.misbehave.hang-at-shutdown", "Hang at shutdown", "Orvella tests", nullptr,
      nullptr, nullptr, "1.0", nullptr, features },
    { CLAP_VERSION_HOST, "orvella.misbehave.chatty", "Chatty", "Orvella tests", nullptr, nullptr, nullptr, "1.0",
      nullptr, features },
};

std::uint32_t factory_count(const clap_plugin_factory*) {
    return file_name == "empty.clap" ? 0 : static_cast<std::uint32_t>(std::size(descriptors));
}

const clap_plugin_descriptor* factory_descriptor(const clap_plugin_factory* factory, std::uint32_t index) {
    return index < factory_count(factory) ? &descriptors[index] : nullptr;
}

const clap_plugin* factory_create(const clap_plugin_factory*, const clap_host*, const char* id) {
    for (const auto& descriptor : descriptors) {
        if (std::string_view(descriptor.id) != id)
            continue;
        return new clap_plugin{ &descriptor,    const_cast<char*>(descriptor.id),
                                plugin_init,    plugin_destroy,
                                plugin_activate, plugin_deactivate,
                                plugin_start,   plugin_stop,
                                plugin_reset,   plugin_process,
                                plugin_get_extension, plugin_on_main_thread };
    }
    return nullptr;
}

const clap_plugin_factory factory{ factory_count, factory_descriptor, factory_create };

bool entry_init(const char* path) {
    file_name = path;
    if (const auto slash = file_name.rfind('/'); slash != std::string_view::npos)
        file_name.remove_prefix(slash + 1);
    if (file_name == "hang.clap")
        hang();
    if (file_name == "segv.clap") {
        std::signal(SIGSEGV, SIG_DFL);
        std::raise(SIGSEGV);
    }
    if (file_name == "chatty.clap") {
        std::printf("hello from the plugin\n");
        std::fflush(stdout);
    }
    if (file_name == "flood.clap") {
        static const std::string blanks(1 << 20, ' ');
        for (int i = 0; i < 17; ++i)
            std::fwrite(blanks.data(), 1, blanks.size(), stdout);
        std::fflush(stdout);
    }
    if (file_name == "verbose.clap") {
        for (int i = 0; i < 10000; ++i)
            std::fprintf(stderr, "noise line %05d\n", i);
        std::fprintf(stderr, "the last words\n");
        std::abort();
    }
    if (file_name == "complain.clap") {
        std::fprintf(stderr, "warming up\r\n  the licence file is missing  \n\n   \n");
        std::abort();
    }
    return true;
}

void entry_deinit() {}

const void* entry_get_factory(const char* id) { return std::string_view(id) == CLAP_PLUGIN_FACTORY_ID ? &factory : nullptr; }

} // namespace

extern "C" {
__attribute__((visibility("default"))) extern const clap_plugin_entry clap_entry;
const clap_plugin_entry clap_entry{ CLAP_VERSION_HOST, entry_init, entry_deinit, entry_get_factory };
}
