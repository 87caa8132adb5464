#include "program.hpp"

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // Before anything runs: a write to a pipe whose reader has gone (output
    // piped into `head`, an encoder child that quit) must fail with EPIPE
    // where it is made, not end the whole program.
    std::signal(SIGPIPE, SIG_IGN);

    std::vector<std::string> args;
    args.reserve(argc > 0 ? static_cast<std::size_t>(argc - 1) : 0);
    for (int i = 1; i < argc; ++i) {
        args.emplace_back(argv[i]);
    }
    return orvella::app::run_program(args, stdout, stderr);
}
