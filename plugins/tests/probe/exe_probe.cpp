// A small program for the tests that need a process of their own.
//   exe_probe         waits for one line on standard input, then prints the
//                     path that current_exe gives, so that a test can replace
//                     or remove this file in between;
//   exe_probe realtime  prints the answer of set_realtime_priority(70), then
//                     flips ORVELLA_NO_REALTIME and prints whether the switch
//                     changed (it must not: it is read once per process);
//   exe_probe plugin-scan FORMAT PATH  a scanner child that does what the
//                     file's name says: "hang" waits 20 s, longer than any
//                     test's limit; anything else finds no plug-in.
#include "orvella/core/realtime_priority.hpp"
#include "orvella/plugins/plugin_settings.hpp"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    using namespace orvella::plugins;
    if (argc > 1 && std::strcmp(argv[1], "realtime") == 0) {
        auto status = orvella::set_realtime_priority(70);
        std::cout << (status ? std::string("granted") : status.error().message) << '\n';
        bool before = orvella::realtime_disabled();
        if (before)
            ::setenv("ORVELLA_NO_REALTIME", "0", 1);
        else
            ::setenv("ORVELLA_NO_REALTIME", "1", 1);
        std::cout << (orvella::realtime_disabled() == before ? "unchanged" : "changed") << std::endl;
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "plugin-scan") == 0) {
        if (std::filesystem::path(argv[3]).stem() == "hang")
            std::this_thread::sleep_for(std::chrono::seconds(20));
        std::cout << "[]" << std::endl;
        return 0;
    }
    std::string line;
    std::getline(std::cin, line);
    auto exe = current_exe();
    std::cout << (exe ? exe->string() : std::string("<none>")) << std::endl;
    return 0;
}
