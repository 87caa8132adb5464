/*
 * Wraps an OpenSSL digest context behind a void pointer: the constructor starts SHA-256, add feeds
 * it in any number of pieces, and digest or hex closes it, hex by calling digest itself.
 */
#include "dialogs/sha256.hpp"

#include <openssl/evp.h>

namespace orvella::ui {

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
    EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(context_), EVP_sha256(), nullptr);
}

Sha256::~Sha256() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context_)); }

void Sha256::add(std::span<const std::byte> bytes) {
    EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(context_), bytes.data(), bytes.size());
}

std::array<std::uint8_t, 32> Sha256::digest() {
    std::array<std::uint8_t, 32> out{};
    unsigned char full[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(context_), full, &length);
    for (unsigned int i = 0; i < length && i < out.size(); ++i)
        out[i] = full[i];
    return out;
}

std::string Sha256::hex() {
    static constexpr char k_digits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : digest()) {
        // High four bits first, so the byte 0x2f becomes "2f" and the whole text has 64
        // characters.
        text += k_digits[byte >> 4];
        text += k_digits[byte & 15];
    }
    return text;
}

} // namespace orvella::ui
