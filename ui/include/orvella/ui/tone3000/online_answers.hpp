#pragma once
/** The readers of what the online capture service and its files send us:
    token answers, the session file, the user, tone lists. Each turns any
    shape, however wrong, into a value or an error text without throwing;
    nothing behind them sees the raw text.  [any] */

#include "orvella/core/result.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

/** The stored session: the bearer token, the refresh token (empty when the
    service gave none) and the access token's end in Unix seconds. */
struct Tokens {
    std::string access{};
    std::string refresh{};
    std::uint64_t expires_at = 0;
    friend bool operator==(const Tokens&, const Tokens&) = default;
};

/** A token answer read: the tokens with their lifetime in seconds. */
struct TokenAnswer {
    std::string access{};
    std::string refresh{};
    std::uint64_t lifetime_s = 0;
};

inline constexpr std::uint64_t k_default_token_lifetime_s = 3600;

/** Parses an answer's text as JSON; the error is the reader's own text with
    the place of the fault when known.  [any] */
Result<nlohmann::json> parse_online_json(std::string_view text);

/** Reads an answer of the token endpoint; the error is the JSON reader's
    text, or "TONE3000 sign-in failed: {text}" with the whole answer.  [any] */
Result<TokenAnswer> read_token_answer(std::string_view text);

/** The session file's text; none when it does not hold exactly the three
    members (any order, unknown ones ignored) or the three-value array.  [any] */
std::optional<Tokens> read_tokens_text(std::string_view text);
/** The compact text the session file holds.  [any] */
std::string tokens_text(const Tokens& tokens);

struct OnlineUser {
    std::string name{};
    std::optional<std::string> avatar_url{};
    friend bool operator==(const OnlineUser&, const OnlineUser&) = default;
};

/** One tone of a list answer. */
struct RemoteTone {
    std::int64_t id = 0;
    std::string title{};
    std::string gear{};
    std::string format{ "nam" };
    std::string license{};
    std::string creator{};
    std::optional<std::string> avatar_url{};
    std::optional<std::string> image_url{};
    std::optional<std::string> url{};
    std::uint64_t models_count = 0;
    std::uint64_t downloads_count = 0;
    friend bool operator==(const RemoteTone&, const RemoteTone&) = default;
};

enum class ListTab : std::uint8_t { Trending = 0, Latest = 1, Favorites = 2, Downloads = 3 };

struct TonePage {
    std::vector<RemoteTone> tones{};
    bool more = false;
};

inline constexpr int k_tone_page_size = 50;

/** The user of a "/user" answer; a non-object gives an empty name.  [any] */
OnlineUser read_online_user(const nlohmann::json& answer);

/** A tone of a list's "data" element; none for a non-object, or an "id"
    that is missing, not a whole number or outside 64-bit signed.  [any] */
std::optional<RemoteTone> next_remote_tone(const nlohmann::json& element);

/** The "title" of an object when it is a string.  [any] */
std::optional<std::string> json_title(const nlohmann::json& value);

/** One page of `list` read from its answer; `page` counts from 1.  [any] */
TonePage read_tone_page(const nlohmann::json& answer, ListTab list, int page);

/** The address of one page of a list below `base`.  [any] */
std::string tone_list_address(std::string_view base, ListTab list, int page, const std::optional<std::string>& gear);

/** One downloadable model of a tone. */
struct RemoteModel {
    std::optional<std::int64_t> id{};
    std::string name{ "model" };
    std::string model_url{};
    friend bool operator==(const RemoteModel&, const RemoteModel&) = default;
};

/** Adds the models of a model list answer to `models`: only "https://"
    addresses, and no id (or absence of one) twice.  [any] */
void read_remote_models(const nlohmann::json& answer, std::vector<RemoteModel>& models);

// ---- pictures ---------------------------------------------------------------------------

/** A picture as 8-bit RGBA, rows from the top. */
struct DecodedPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels{};
};

/** Largest picture decoded, by the size its header gives. */
inline constexpr std::uint64_t k_picture_pixel_limit = 16u << 20;

/** A PNG, JPEG or WebP picture (told apart by its first bytes) as RGBA; the
    decoder's error text otherwise, or when its header gives more than 16 M
    pixels.  [any] */
Result<DecodedPicture> decode_picture(std::span<const std::uint8_t> bytes);

/** The picture scaled to fit a `side` × `side` square, its aspect kept
    (each side rounded, at least 1), by averaging the area each new pixel
    covers; smaller pictures are enlarged.  [any] */
DecodedPicture fit_picture(const DecodedPicture& picture, std::uint32_t side);

// ---- the browser's answer to a sign-in ------------------------------------------------

/** The decoded value of the first pair named `name` of a query ("%41" is
    "A", "+" a space, a "%" without two hex digits stays; invalid UTF-8
    becomes U+FFFD); none when no pair has that name.  [any] */
std::optional<std::string> query_value(std::string_view query, std::string_view name);

/** A decimal integer with an optional sign and nothing else, in 64 bits.  [any] */
std::optional<std::int64_t> parse_tone_id(std::string_view text);

/** The query of a request line for "/callback…" (leading "?" removed);
    none for any other target, which is turned away.  [any] */
std::optional<std::string> callback_query(std::string_view request_line);

/** What the callback's query says: the code and the picked tone, or the
    text the sign-in fails with. `state` is the one sent.  [any] */
struct SignInAnswer {
    std::string code{};
    std::optional<std::int64_t> tone{};
};
Result<SignInAnswer> read_sign_in_answer(std::string_view query, std::string_view state);

/** Base64url without padding.  [any] */
std::string base64url_no_pad(std::span<const std::uint8_t> bytes);
/** Every byte but letters, digits and "-._~" as "%XX".  [any] */
std::string percent_encode(std::string_view text);

/** The PKCE secrets of one sign-in, from 48 random bytes (32 for the
    verifier, 16 for the state). */
struct PkceSecrets {
    std::string verifier{};
    std::string challenge{};
    std::string state{};
};
PkceSecrets make_pkce(std::span<const std::uint8_t, 48> random);

/** The service's authorize page for this sign-in; `pick_tone` when signed
    in already, so the service offers its tone picker.  [any] */
std::string authorize_address(std::string_view base, std::string_view client_id, std::string_view redirect,
                              const PkceSecrets& secrets, bool pick_tone);

/** Form encoding of one name or value: letters, digits and "!()*-._~"
    kept, a space "+", every other byte "%XX".  [any] */
std::string form_encode(std::string_view text);

} // namespace orvella::ui
