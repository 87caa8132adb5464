// Waits for one line on standard input, then prints the path that
// current_exe gives, so that a test can replace this file in between.
#include "orvella/plugins/plugin_settings.hpp"

#include <iostream>
#include <string>

int main() {
    std::string line;
    std::getline(std::cin, line);
    auto exe = orvella::plugins::current_exe();
    std::cout << (exe ? exe->string() : std::string("<none>")) << std::endl;
    return 0;
}
