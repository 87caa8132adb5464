/*
 * Turns a byte string and a two-word key into a 64-bit hash. Four state words are seeded from the
 * key, mixed with each full eight-byte word, then with a last word holding the leftover bytes and
 * the length, and finally folded into one. Changing a constant, a rotation or the order of steps
 * changes the resulting numbers.
 */
#pragma once
// SipHash-1-3 (one compression round, three finalisation rounds), the hash
// behind the numbers of edited media keys. Little-endian words, as defined
// by the algorithm itself, whatever the machine.

#include <bit>
#include <cstdint>
#include <string_view>

namespace orvella::detail {

inline std::uint64_t siphash13(std::string_view bytes, std::uint64_t k0 = 0,
                               std::uint64_t k1 = 0) noexcept {
    std::uint64_t v0 = k0 ^ 0x736f6d6570736575ull;
    std::uint64_t v1 = k1 ^ 0x646f72616e646f6dull;
    std::uint64_t v2 = k0 ^ 0x6c7967656e657261ull;
    std::uint64_t v3 = k1 ^ 0x7465646279746573ull;
    auto round = [&] {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    };
    // The cast to unsigned char stops bytes from 0x80 up from sign-extending over the higher bits.
    // A count of 0 gives 0.
    auto load = [&](std::size_t at, std::size_t count) {
        std::uint64_t word = 0;
        for (std::size_t i = 0; i < count; ++i)
            word |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
        return word;
    };
    const std::size_t whole = bytes.size() / 8 * 8;
    for (std::size_t at = 0; at < whole; at += 8) {
        const std::uint64_t m = load(at, 8);
        v3 ^= m;
        round();
        v0 ^= m;
    }
    // At most seven bytes remain, so they fill the low 56 bits and never meet the length in the
    // top byte. For 20 bytes, whole is 16 and four bytes remain. Only the length modulo 256
    // survives the shift.
    const std::uint64_t last =
        (static_cast<std::uint64_t>(bytes.size()) << 56) | load(whole, bytes.size() - whole);
    v3 ^= last;
    round();
    v0 ^= last;
    v2 ^= 0xff;
    round();
    round();
    round();
    return v0 ^ v1 ^ v2 ^ v3;
}

} // namespace orvella::detail
