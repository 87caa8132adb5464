// The update download's worker streaming 200 MB from a local HTTPS server
// into its file and SHA-256 digest, against `sha256sum` reading the same
// bytes from disk, in the same run. Read ours ÷ peer; the goal is at most 1.5.
#include "scratch_dir.hpp"
#include "support/local_site.hpp"

#include "windows/update_window/update_download.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

using namespace orvella;
using ui::test::HttpsTestServer;

constexpr std::uint64_t k_size = 200'000'000;

/** The served bytes on disk, and their digest. */
struct Payload {
    bench::ScratchDir dir{};
    std::filesystem::path file = dir.path / "payload.bin";
    std::string digest{};
    Payload() {
        std::vector<char> block(1 << 16);
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = HttpsTestServer::generated_byte(i);
        std::ofstream out(file, std::ios::binary);
        ui::Sha256 d;
        for (std::uint64_t done = 0; done < k_size;) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), k_size - done));
            out.write(block.data(), static_cast<std::streamsize>(n));
            d.add(std::as_bytes(std::span(block.data(), n)));
            done += n;
        }
        digest = d.hex();
    }
};

Payload& payload() {
    static Payload p;
    return p;
}

void BM_UpdateDownloadWorker(benchmark::State& state) {
    // The payload is made before TMPDIR points into `tmp`, which goes when
    // this benchmark ends, while the sha256sum peer still reads the payload.
    const Payload& served = payload();
    ui::test::LocalSite site;
    bench::ScratchDir tmp;
    ui::test::ScopedEnv tmpdir("TMPDIR", tmp.path.string());
    site.server.answer("/get/checksums", { 200, served.digest + "  orvella-0.3.0-setup.exe\n" });
    ui::test::Answer big{ 200, "" };
    big.generated = k_size;
    site.server.answer("/get/windows", big);
    for (auto _ : state) {
        auto progress = std::make_shared<ui::DownloadProgress>();
        auto [sender, receiver] = ui::DownloadChannel::open();
        ui::run_update_download(std::move(sender), "0.3.0", "windows", progress);
        std::optional<ui::DownloadResult> got;
        receiver.take(got);
        if (!got || !std::holds_alternative<std::filesystem::path>(*got))
            state.SkipWithError("the download was not kept");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * k_size));
}
BENCHMARK(BM_UpdateDownloadWorker)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Sha256sumFromDisk(benchmark::State& state) {
    const std::string command = "sha256sum '" + payload().file.string() + "'";
    for (auto _ : state) {
        FILE* p = ::popen(command.c_str(), "r");
        char line[256] = {};
        const bool read = p && std::fgets(line, sizeof line, p) != nullptr;
        if (p)
            ::pclose(p);
        if (!read || std::string_view(line).substr(0, 64) != payload().digest)
            state.SkipWithError("sha256sum disagrees");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * k_size));
}
BENCHMARK(BM_Sha256sumFromDisk)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
