// The control port's token compare must take the same time wherever a wrong
// token first differs, or a guesser could find the token digit by digit.
// Timed here: tokens wrong in their first and in their last digit, for the
// port's compare and for a peer that stops at the first difference.
// Goal: ours first ÷ ours last about 1.0; the peer's ratio shows what a
// compare that stops early looks like on this machine.
#include "control/control_io.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

namespace orvella {
namespace {

const std::string k_token = "3f9a0c1e7b2d4a6f8e0c2b4d6f8a1c3e";

std::string wrong_at(std::size_t place) {
    std::string wrong = k_token;
    wrong[place] = wrong[place] == '0' ? '1' : '0';
    return wrong;
}

[[gnu::noinline]] bool stops_at_first_difference(std::string_view given, std::string_view token) noexcept {
    if (given.size() != token.size())
        return false;
    for (std::size_t i = 0; i < token.size(); ++i)
        if (given[i] != token[i])
            return false;
    return true;
}

template <bool (*Compare)(std::string_view, std::string_view) noexcept>
void compare_wrong_at(benchmark::State& state) {
    const std::string wrong = wrong_at(static_cast<std::size_t>(state.range(0)));
    std::string_view given = wrong;
    std::string_view token = k_token;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            benchmark::DoNotOptimize(given);
            benchmark::DoNotOptimize(token);
            bool same = Compare(given, token);
            benchmark::DoNotOptimize(same);
        }
    }
}

void BM_PortCompareWrongAt(benchmark::State& state) {
    compare_wrong_at<ui::control_detail::same_token>(state);
}
BENCHMARK(BM_PortCompareWrongAt)->Arg(0)->Arg(31);

void BM_EarlyStopPeerWrongAt(benchmark::State& state) {
    compare_wrong_at<stops_at_first_difference>(state);
}
BENCHMARK(BM_EarlyStopPeerWrongAt)->Arg(0)->Arg(31);

} // namespace
} // namespace orvella
