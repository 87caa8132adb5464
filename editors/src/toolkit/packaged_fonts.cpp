/*
 * Loads font files on demand into a process-wide cache and lists the candidate fallback files.
 * packaged_font looks the path up under a lock and, on a miss, has read_font load and check the
 * file; the outcome is stored either way, so a failure is remembered as an empty font and not
 * tried again.
 */
#include "toolkit/packaged_fonts.hpp"

#include "orvella/core/atomic_file.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

namespace orvella::editors {
namespace {

constexpr std::uintmax_t k_largest_font = 64u << 20;

bool looks_like_truetype(const std::vector<unsigned char>& bytes) {
    // A font collection or a CFF-flavoured file would fail the atlas build
    // as a whole; only plain TrueType outlines go in.
    static constexpr std::array<unsigned char, 4> version1 = {0x00, 0x01, 0x00, 0x00};
    static constexpr std::array<unsigned char, 4> apple = {'t', 'r', 'u', 'e'};
    // Has to come before the comparisons, which read four bytes from the start without looking at
    // the size.
    if (bytes.size() < 12) {
        return false;
    }
    return std::equal(version1.begin(), version1.end(), bytes.begin()) ||
           std::equal(apple.begin(), apple.end(), bytes.begin());
}

std::vector<unsigned char> read_font(const std::filesystem::path& path) {
    auto text = read_whole_file(path, k_largest_font);
    if (!text) {
        return {};
    }
    std::vector<unsigned char> bytes(text->begin(), text->end());
    if (!looks_like_truetype(bytes)) {
        return {};
    }
    return bytes;
}

} // namespace

std::span<const unsigned char> packaged_font(const std::filesystem::path& path) {
    // The atlases hold views into these bytes, so a file read stays.
    static std::mutex guard;
    static std::map<std::filesystem::path, std::unique_ptr<const std::vector<unsigned char>>> read;
    const std::lock_guard<std::mutex> lock(guard);
    // A null slot means not read yet, unlike a slot holding an empty vector. If reading throws,
    // the slot stays null and the next call tries again.
    auto& slot = read[path];
    if (!slot) {
        slot = std::make_unique<const std::vector<unsigned char>>(read_font(path));
    }
    // The span stays valid after the lock is released, since the vector is const and its slot is
    // never erased or replaced.
    return {slot->data(), slot->size()};
}

std::span<const std::pair<std::string_view, std::string_view>> packaged_fallback_fonts() noexcept {
    static constexpr std::pair<std::string_view, std::string_view> fonts[] = {
        {"dejavu-sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
        {"dejavu-sans-bold", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
        {"dejavu-sans-mono", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"},
        {"symbola", "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf"},
    };
    return fonts;
}

} // namespace orvella::editors
