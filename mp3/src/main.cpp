#include <cstdio>

// The encoder itself arrives with the media export work; until then the
// program refuses rather than writing an empty stream.
int main() {
    std::fputs("orvella-mp3: MP3 encoding is not available in this build\n", stderr);
    return 2;
}
