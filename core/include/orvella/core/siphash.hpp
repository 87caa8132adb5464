/*
 * Computes a 64-bit SipHash incrementally. Typed writes become little-endian bytes and join the
 * raw ones in an eight-byte buffer; each full buffer is mixed into four state words, and finish
 * folds in the remainder and the length. Only the byte sequence counts, not how calls divide it:
 * "ab" then "c" hashes like "abc", so fields of varying length need their own separator or length.
 * One hasher must not be written from two threads at once.
 */
#pragma once
// SipHash with fixed zero keys, fed piece by piece. Names derived from it
// (peak cache files, edit list numbers) must come out the same in every run
// and on every machine, so the keys are never randomised.  [any]

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace orvella::detail {

/** SipHash-c-d over little-endian words; SipHash13 is the one in use. */
template <int CompressionRounds, int FinalRounds>
class SipHasher {
public:
    explicit SipHasher(std::uint64_t k0 = 0, std::uint64_t k1 = 0) noexcept
        : v0_(k0 ^ 0x736f6d6570736575ull), v1_(k1 ^ 0x646f72616e646f6dull),
          v2_(k0 ^ 0x6c7967656e657261ull), v3_(k1 ^ 0x7465646279746573ull) {}

    void write(const void* data, std::size_t size) noexcept {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        length_ += size;
        while (size > 0) {
            // Takes no more than the buffer has room for: with 6 bytes held and 5 arriving, 2
            // complete a word and 3 start the next.
            const std::size_t take = std::min<std::size_t>(size, 8 - tail_size_);
            std::memcpy(tail_ + tail_size_, bytes, take);
            tail_size_ += take;
            bytes += take;
            size -= take;
            if (tail_size_ == 8) {
                compress(load_le(tail_, 8));
                tail_size_ = 0;
            }
        }
    }
    void write(std::string_view text) noexcept { write(text.data(), text.size()); }
    void write_u8(std::uint8_t value) noexcept { write(&value, 1); }
    void write_u32(std::uint32_t value) noexcept { write_le(value); }
    void write_u64(std::uint64_t value) noexcept { write_le(value); }
    void write_i64(std::int64_t value) noexcept { write_le(static_cast<std::uint64_t>(value)); }

    std::uint64_t finish() const noexcept {
        // Finalising a copy leaves this hasher unchanged, so more can be written and finish called
        // again.
        SipHasher copy = *this;
        // At most 7 bytes are left over, so they stay below bit 56 and never meet the length byte.
        // After 10 bytes, the top byte is 10 and the low two hold the tail.
        const std::uint64_t last =
            (static_cast<std::uint64_t>(copy.length_ & 0xff) << 56) | load_le(copy.tail_, copy.tail_size_);
        copy.compress(last);
        copy.v2_ ^= 0xff;
        for (int i = 0; i < FinalRounds; ++i)
            copy.round();
        return copy.v0_ ^ copy.v1_ ^ copy.v2_ ^ copy.v3_;
    }

private:
    template <class T>
    void write_le(T value) noexcept {
        // Shifts rather than a memory copy fix the byte order on every machine: 0x01020304 is fed
        // as 04 03 02 01.
        std::uint8_t bytes[sizeof(T)];
        for (std::size_t i = 0; i < sizeof(T); ++i)
            bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
        write(bytes, sizeof(T));
    }

    static std::uint64_t load_le(const std::uint8_t* bytes, std::size_t size) noexcept {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < size; ++i)
            value |= std::uint64_t{ bytes[i] } << (8 * i);
        return value;
    }

    void compress(std::uint64_t word) noexcept {
        v3_ ^= word;
        for (int i = 0; i < CompressionRounds; ++i)
            round();
        v0_ ^= word;
    }

    // The statements depend on one another's results; reordering them changes every hash.
    void round() noexcept {
        v0_ += v1_;
        v1_ = std::rotl(v1_, 13);
        v1_ ^= v0_;
        v0_ = std::rotl(v0_, 32);
        v2_ += v3_;
        v3_ = std::rotl(v3_, 16);
        v3_ ^= v2_;
        v0_ += v3_;
        v3_ = std::rotl(v3_, 21);
        v3_ ^= v0_;
        v2_ += v1_;
        v1_ = std::rotl(v1_, 17);
        v1_ ^= v2_;
        v2_ = std::rotl(v2_, 32);
    }

    std::uint64_t v0_, v1_, v2_, v3_;
    std::uint8_t tail_[8] = {};
    // Stays within 0 to 7 between writes.
    std::size_t tail_size_ = 0;
    std::uint64_t length_ = 0;
};

using SipHasher13 = SipHasher<1, 3>;

/** SipHash-1-3 with the given keys (zero by default) over `bytes` in one go. */
inline std::uint64_t siphash13(std::string_view bytes, std::uint64_t k0 = 0,
                               std::uint64_t k1 = 0) noexcept {
    SipHasher13 hasher(k0, k1);
    hasher.write(bytes);
    return hasher.finish();
}

} // namespace orvella::detail
