#pragma once
/** A running SHA-256 digest (OpenSSL's): the update's checked download and
    the online sign-in's code challenge.  [any] */

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace orvella::ui {

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void add(std::span<const std::byte> bytes);
    void add(std::string_view text) { add(std::as_bytes(std::span(text.data(), text.size()))); }
    /** The 32 bytes of the digest; ends the digest (call once).  [any] */
    std::array<std::uint8_t, 32> digest();
    /** The digest as lower-case hex; ends the digest (call once).  [any] */
    std::string hex();

private:
    void* context_;
};

} // namespace orvella::ui
