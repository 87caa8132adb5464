// A tone's one 100 MB model (an impulse, so it is checked by decoding it)
// downloaded by the online capture client from a local HTTPS server into
// the capture library, against a plain `curl_easy_perform` of the same
// bytes into memory, in the same run. Read ours ÷ peer; the goal is at most 1.2.
#include "scratch_dir.hpp"
#include "support/https_test_server.hpp"

#include "dialogs/site_http.hpp"
#include "tone3000/online_downloads.hpp"
#include "tone3000/online_service.hpp"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

using namespace orvella;
using ui::test::HttpsTestServer;

constexpr std::uint64_t k_size = 100'000'000;

/** A 16-bit stereo WAV header for `size` bytes in all. */
std::string wav_header(std::uint64_t size) {
    auto le = [](std::string& out, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    std::string h = "RIFF";
    le(h, static_cast<std::uint32_t>(size - 8), 4);
    h += "WAVEfmt ";
    le(h, 16, 4);
    le(h, 1, 2);
    le(h, 2, 2);
    le(h, 48000, 4);
    le(h, 48000 * 4, 4);
    le(h, 4, 2);
    le(h, 16, 2);
    h += "data";
    le(h, static_cast<std::uint32_t>(size - 44), 4);
    return h;
}

struct ServedModel {
    HttpsTestServer server{};
    ServedModel() {
        ui::test::Answer model{ 200, wav_header(k_size) };
        model.generated = k_size - model.body.size();
        server.answer("/m/room.wav", model);
        server.answer("/api/v1/models?tone_id=9&page_size=100",
                      { 200, R"({"data":[{"id":1,"name":"room","model_url":")" + server.address() + R"(/m/room.wav"}]})" });
        server.answer("/api/v1/models?tone_id=9&page_size=100&architecture=2", { 200, R"({"data":[]})" });
        ui::override_online_api_base(server.address() + "/api/v1");
        ui::override_trusted_authorities(server.certificate().string());
    }
    ~ServedModel() {
        ui::override_online_api_base(std::nullopt);
        ui::override_trusted_authorities(std::nullopt);
    }
};

ServedModel& served() {
    static ServedModel s;
    return s;
}

void BM_OnlineToneDownload(benchmark::State& state) {
    ServedModel& s = served();
    bench::ScratchDir library;
    for (auto _ : state) {
        ui::JobStateCell cell;
        if (auto failed = ui::download_tone_models("Bearer tok", 9, "Room", library.path, cell))
            state.SkipWithError(failed->c_str());
        // Each run is a tone new to the library, as a first download is.
        state.PauseTiming();
        std::error_code ec;
        std::filesystem::remove_all(library.path / "TONE3000", ec);
        state.ResumeTiming();
    }
    (void)s;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * k_size));
}
BENCHMARK(BM_OnlineToneDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

std::size_t keep(char* data, std::size_t size, std::size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

void BM_CurlIntoMemory(benchmark::State& state) {
    ServedModel& s = served();
    const std::string address = s.server.address() + "/m/room.wav";
    const std::string authorities = s.server.certificate().string();
    for (auto _ : state) {
        std::string body;
        CURL* h = curl_easy_init();
        curl_easy_setopt(h, CURLOPT_URL, address.c_str());
        curl_easy_setopt(h, CURLOPT_CAINFO, authorities.c_str());
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, keep);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
        const CURLcode code = curl_easy_perform(h);
        curl_easy_cleanup(h);
        if (code != CURLE_OK || body.size() != k_size)
            state.SkipWithError("curl did not get the model");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * k_size));
}
BENCHMARK(BM_CurlIntoMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
