// The end of the log that a crash report quotes: `log_tail` of a 100 MB log
// against one `pread` of its last 48 KiB (opened and closed the same way),
// in the same run. Read ours ÷ peer; the goal is at most 1.5, which only a
// reading of the end alone meets. Argument 0: a log of ASCII lines only;
// 1: one line in seven with accented letters.
#include "orvella/ui/windows/crash_capture.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr std::uint64_t k_size = 100'000'000;

/** A 100 MB log of lines as the program's logger writes them, one in
    `every` with accented letters (a file name the user gave). */
struct Log {
    std::filesystem::path folder{};
    std::filesystem::path file{};
    explicit Log(std::uint64_t every) {
        char pattern[] = "/tmp/orvella-bench-XXXXXX";
        if (::mkdtemp(pattern))
            folder = pattern;
        file = folder / "orvella.log";
        std::ofstream out(file, std::ios::binary);
        const std::string a =
            "2026-12-31T06:00:00.000125Z  INFO main orvella::engine: stream started rate=48000 buffer=256\n";
        const std::string b = "2026-12-31T06:00:00.001250Z  WARN main orvella::ui: « Mélodie » could not be found\n";
        std::uint64_t written = 0;
        for (std::uint64_t i = 0; written < k_size; ++i) {
            const std::string& line = i % every == 0 ? b : a;
            out << line;
            written += line.size();
        }
    }
    ~Log() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

/** Only ASCII lines, or an accented line in seven. */
const std::filesystem::path& log_file(bool accented) {
    static Log ascii(std::uint64_t{ 1 } << 62);
    static Log mixed(7);
    return accented ? mixed.file : ascii.file;
}

void BM_LogTail(benchmark::State& state) {
    const auto& file = log_file(state.range(0) != 0);
    for (auto _ : state) {
        const auto tail = orvella::ui::log_tail_of(file);
        benchmark::DoNotOptimize(tail.text().data());
    }
}
BENCHMARK(BM_LogTail)->Arg(0)->Arg(1);

void BM_PreadOfTheEnd(benchmark::State& state) {
    const auto& file = log_file(false);
    const auto size = std::filesystem::file_size(file);
    std::string buffer(orvella::ui::k_log_tail_bytes, '\0');
    for (auto _ : state) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(size - buffer.size()));
        ::close(fd);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(BM_PreadOfTheEnd);

} // namespace
