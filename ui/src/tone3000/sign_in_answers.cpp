/*
 * Turns the sign-in's random bytes into the address the browser opens, and the browser's request
 * line back into a code and a tone. The way out runs through make_pkce and authorize_address; the
 * way back runs from callback_query to read_sign_in_answer, which looks its values up with
 * query_value. The state made on the way out has to be handed in again on the way back, where the
 * two must be equal. No function keeps anything between calls, and input that does not fit gives
 * an empty optional or an error.
 */
#include "orvella/ui/tone3000/online_answers.hpp"

#include "dialogs/sha256.hpp"
#include "menus/panel_text.hpp"

#include <orvella/core/base64.hpp>
#include <orvella/core/text.hpp>
#include <orvella/editors/text/translation.hpp>

#include <charconv>

namespace orvella::ui {
namespace {

// Gives 0 to 15 for either letter case and -1 for anything else, so a caller can tell a broken
// escape from the digit 0.
int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/** The bytes as UTF-8, each invalid sequence replaced by U+FFFD. */
std::string valid_utf8(const std::string& bytes) {
    if (is_valid_utf8(bytes))
        return bytes;
    std::string out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // The lead byte's high bits give the length: 0xC3 >> 5 is 6, so two bytes. A continuation
        // byte such as 0x80 matches no pattern and gets 0.
        const std::size_t length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (length > 0 && i + length <= bytes.size() && is_valid_utf8(std::string_view(bytes).substr(i, length))) {
            out.append(bytes, i, length);
            i += length;
        } else {
            // U+FFFD, the replacement character, as UTF-8 bytes.
            for (unsigned char byte : { 0xEFu, 0xBFu, 0xBDu })
                out += static_cast<char>(byte);
            // Only one byte is skipped, so a good character after a broken lead byte survives: C3
            // 41 becomes U+FFFD and then "A".
            ++i;
        }
    }
    return out;
}

// An escape that is cut short or not hexadecimal stays as written, so "100%" comes back unchanged.
// UTF-8 is checked only at the end, because one character may span several escapes, as in
// "%C3%A9".
std::string decode_value(std::string_view v) {
    std::string bytes;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '+') {
            bytes += ' ';
        } else if (v[i] == '%' && i + 2 < v.size() && hex_digit(v[i + 1]) >= 0
                   && hex_digit(v[i + 2]) >= 0) {
            bytes += static_cast<char>(hex_digit(v[i + 1]) * 16 + hex_digit(v[i + 2]));
            i += 2;
        } else {
            bytes += v[i];
        }
    }
    return valid_utf8(bytes);
}

} // namespace

// The first piece with the name wins, and names are compared without decoding. "a=" gives an empty
// string, while a bare "a" counts as absent.
std::optional<std::string> query_value(std::string_view query, std::string_view name) {
    while (true) {
        const std::size_t amp = query.find('&');
        std::string_view piece = query.substr(0, amp);
        if (const std::size_t eq = piece.find('='); eq != std::string_view::npos && piece.substr(0, eq) == name)
            return decode_value(piece.substr(eq + 1));
        if (amp == std::string_view::npos)
            return std::nullopt;
        query.remove_prefix(amp + 1);
    }
}

// std::from_chars takes no leading plus, so one is removed first and a second refused. The number
// must fill the text: "+42" gives 42, "42x" or a value beyond 64 bits gives nothing.
std::optional<std::int64_t> parse_tone_id(std::string_view text) {
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+')
        return std::nullopt;
    std::int64_t n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return n;
}

// Takes the second word of the request line: "GET /callback?code=a HTTP/1.1" gives "code=a". An
// empty string means the callback came without a query; nullopt means another path.
std::optional<std::string> callback_query(std::string_view line) {
    // Each call eats its word from `line`, captured by reference. At the end of the line it gives
    // an empty word, which the length check below turns away.
    auto next_word = [&line]() {
        std::size_t start = 0;
        while (start < line.size() && (line[start] == ' ' || line[start] == '\t' || line[start] == '\r' || line[start] == '\n'
                                       || line[start] == '\v' || line[start] == '\f'))
            ++start;
        line.remove_prefix(start);
        std::size_t end = 0;
        while (end < line.size() && !(line[end] == ' ' || line[end] == '\t' || line[end] == '\r' || line[end] == '\n'
                                      || line[end] == '\v' || line[end] == '\f'))
            ++end;
        std::string_view word = line.substr(0, end);
        line.remove_prefix(end);
        return word;
    };
    (void)next_word();
    std::string_view target = next_word();
    constexpr std::string_view k_path = "/callback";
    if (target.size() < 9 || !target.starts_with(k_path))
        return std::nullopt;
    target.remove_prefix(k_path.size());
    while (!target.empty() && target.front() == '?')
        target.remove_prefix(1);
    return std::string(target);
}

// A reported error and a closed page are answered before the state is compared, so these messages
// appear even when no state came back. The code is read only after the states match.
Result<SignInAnswer> read_sign_in_answer(std::string_view query, std::string_view state) {
    if (auto error = query_value(query, "error")) {
        if (*error == "access_denied")
            return fail(panel::t("the TONE3000 sign-in was cancelled"));
        return fail(editors::fill_placeholders(editors::tr("TONE3000 refused: {reason}"), { { "reason", *error } }));
    }
    if (query_value(query, "canceled") == std::optional<std::string>("true"))
        return fail(panel::t("the TONE3000 page was closed"));
    // Comparing optionals makes a missing state differ from the expected one, even from an empty
    // one.
    if (query_value(query, "state") != std::optional<std::string>(std::string(state)))
        return fail(panel::t("TONE3000's answer did not match the request"));
    auto code = query_value(query, "code");
    if (!code)
        return fail(panel::t("TONE3000 did not sign in"));
    SignInAnswer out;
    out.code = std::move(*code);
    // The tone is optional: without an id, or with one that does not parse, the sign-in still
    // succeeds and `tone` stays empty.
    if (auto tone = query_value(query, "tone_id"))
        out.tone = parse_tone_id(*tone);
    return out;
}

// 32 bytes make 44 base64 characters, the last a "=", so 43 remain.
std::string base64url_no_pad(std::span<const std::uint8_t> bytes) {
    std::string text = base64_encode(bytes);
    for (char& c : text) {
        if (c == '+')
            c = '-';
        else if (c == '/')
            c = '_';
    }
    while (!text.empty() && text.back() == '=')
        text.pop_back();
    return text;
}

std::string percent_encode(std::string_view text) {
    static constexpr char k_hex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        // Without the cast a byte above 0x7F could be negative, and the shift below would index in
        // front of the table.
        auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' || b == '_'
            || b == '~') {
            out += c;
        } else {
            out += '%';
            out += k_hex[b >> 4];
            out += k_hex[b & 15];
        }
    }
    return out;
}

// The two parts of `random` do not overlap, so the state, which travels in the address, tells
// nothing about the verifier. The challenge hashes the verifier's text, not its 32 raw bytes, as
// the S256 method requires.
PkceSecrets make_pkce(std::span<const std::uint8_t, 48> random) {
    PkceSecrets out;
    out.verifier = base64url_no_pad(random.first<32>());
    Sha256 digest;
    digest.add(out.verifier);
    out.challenge = base64url_no_pad(digest.digest());
    out.state = base64url_no_pad(random.last<16>());
    return out;
}

// `base` is used as it stands, so it must not end in a slash. The verifier stays out of the
// address; only its hash goes in.
std::string authorize_address(std::string_view base, std::string_view client_id, std::string_view redirect,
                              const PkceSecrets& secrets, bool pick_tone) {
    return std::string(base) + "/oauth/authorize?client_id=" + percent_encode(client_id)
           + "&redirect_uri=" + percent_encode(redirect) + "&response_type=code&code_challenge="
           + percent_encode(secrets.challenge) + "&code_challenge_method=S256&state=" + percent_encode(secrets.state)
           + (pick_tone ? "&prompt=select_tone" : "");
}

} // namespace orvella::ui
