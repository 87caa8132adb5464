// The sanitizer run's leak check at exit must survive a thread's dynamic TLS
// block that malloc places 16 bytes into a page. The runtime of this
// compiler takes such a block for one with the header of glibc 2.18 and
// older, reads a start and a size from the allocator's words before it, and
// its tracer faults scanning that range ("Tracer caught signal 11"), which
// fails whatever test program the placement falls on. The run switches that
// guess off (intercept_tls_get_addr=0); this program places the block so.
//
// Usage: tls_block_at_page_start <module>. Exit 77: the block could not be
// placed there with this allocator, and nothing was checked.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int k_most = 8192;
void* g_held[k_most];

std::uintptr_t page_offset(const void* p) { return reinterpret_cast<std::uintptr_t>(p) & 4095u; }

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <module>\n", argv[0]);
        return 2;
    }
    void* module = dlopen(argv[1], RTLD_NOW);
    if (module == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    auto touch = reinterpret_cast<char* (*)()>(dlsym(module, "orvella_tls_touch"));
    if (touch == nullptr) {
        std::fprintf(stderr, "the module has no orvella_tls_touch\n");
        return 2;
    }
    // The block is as large as the module's thread-locals and comes next
    // from the same class of chunks as these, one after the other.
    int held = 0;
    g_held[held++] = std::malloc(24);
    g_held[held++] = std::malloc(24);
    const auto step = static_cast<std::uintptr_t>(static_cast<char*>(g_held[1]) - static_cast<char*>(g_held[0]));
    while (held < k_most && ((reinterpret_cast<std::uintptr_t>(g_held[held - 1]) + step) & 4095u) != 16u)
        g_held[held++] = std::malloc(24);
    const char* block = touch();
    for (int i = 0; i < held; ++i)
        std::free(g_held[i]);
    if (page_offset(block) != 16u) {
        std::printf("the block landed %zu bytes into its page; nothing checked\n",
                    static_cast<std::size_t>(page_offset(block)));
        return 77;
    }
    std::printf("the block is 16 bytes into its page; the leak check follows at exit\n");
    std::fflush(stdout);
    return 0;
}
