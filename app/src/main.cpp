#include "orvella/app/about.hpp"

#include <cstdio>

int main() {
    std::printf("%s\n", orvella::app::version_line().c_str());
    return 0;
}
