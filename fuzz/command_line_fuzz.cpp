// The command line: any argument list (the input split at NUL bytes) parses
// into a command or is refused with a message a user can read.
#include "orvella/app/command_line.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvella;
    std::vector<std::string> args;
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    if (size > 0)
        args.push_back(std::move(current));

    auto command = app::parse_command_line(args);
    auto measure = app::parse_measure_options(args);
    if ((!command && command.error().message.empty()) ||
        (!measure && measure.error().message.empty())) {
        std::fprintf(stderr, "command line: a refusal without a message\n");
        std::abort();
    }
    return 0;
}
