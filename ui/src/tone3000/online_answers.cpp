/*
 * Turns the online tone service's JSON answers into typed values, and builds the texts that go the
 * other way: list addresses, form-encoded values and the stored form of the sign-in tokens. Text
 * goes through `parse_online_json` first; the small typed readers then pull out members, treating
 * one of the wrong type like one that is absent. A reader gives up only when something it cannot
 * do without is missing, and otherwise falls back to a default. No state is kept between calls,
 * though `read_remote_models` adds to a list its caller owns.
 */
#include "orvella/ui/tone3000/online_answers.hpp"

#include <orvella/editors/text/translation.hpp>

#include <cmath>
#include <limits>

namespace orvella::ui {
namespace {

// The pointer leads into `object` itself, so it is good only while that value lives unchanged. A
// value that is not an object gives null too, so callers need not test for one. A member written
// as JSON null still gives a pointer; its type is for the caller to check.
const nlohmann::json* member(const nlohmann::json& object, const char* name) {
    if (!object.is_object())
        return nullptr;
    auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> string_member(const nlohmann::json& object, const char* name) {
    const nlohmann::json* v = member(object, name);
    if (!v || !v->is_string())
        return std::nullopt;
    return v->get<std::string>();
}

/** A non-negative integer written as one (no fraction, no sign). */
std::optional<std::uint64_t> count_member(const nlohmann::json& object, const char* name) {
    const nlohmann::json* v = member(object, name);
    if (!v)
        return std::nullopt;
    // The library's parser stores a non-negative integer as unsigned, so this takes the usual
    // case. A number written 3.0 is a float to the library and matches neither branch.
    if (v->is_number_unsigned())
        return v->get<std::uint64_t>();
    if (v->is_number_integer()) {
        auto n = v->get<std::int64_t>();
        if (n >= 0)
            return static_cast<std::uint64_t>(n);
    }
    return std::nullopt;
}

// Wider than `count_member`: negative numbers pass, and so does a float with a whole value, so
// 12.0 gives 12 while 12.5 gives nothing.
std::optional<std::int64_t> tone_id(const nlohmann::json& v) {
    // Must come before the signed test: `is_number_integer` is true for unsigned values as well,
    // and reading one above 2^63 - 1 as signed would turn it into a negative id.
    if (v.is_number_unsigned()) {
        auto n = v.get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(n);
    }
    if (v.is_number_integer())
        return v.get<std::int64_t>();
    if (v.is_number_float()) {
        double d = v.get<double>();
        // -2^63 is exact; 2^63 is the first value past the range.
        if (!std::isfinite(d) || d != std::floor(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
            return std::nullopt;
        // The range check above is what makes this cast defined; converting a double outside the
        // target's range is undefined behaviour.
        return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

bool is_plain_string(const nlohmann::json& v) { return v.is_string(); }

// The rule of `count_member` for a value already at hand, such as an array element.
std::optional<std::uint64_t> plain_count(const nlohmann::json& v) {
    if (v.is_number_unsigned())
        return v.get<std::uint64_t>();
    if (v.is_number_integer() && v.get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(v.get<std::int64_t>());
    return std::nullopt;
}

} // namespace

// The parser's exceptions end here: callers get the message as a failed result. Empty text is a
// parse error as well.
Result<nlohmann::json> parse_online_json(std::string_view text) {
    try {
        return nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error& e) {
        return fail(std::string(e.what()));
    } catch (const std::exception& e) {
        return fail(std::string(e.what()));
    }
}

Result<TokenAnswer> read_token_answer(std::string_view text) {
    auto json = parse_online_json(text);
    if (!json)
        return fail(json.error().message);
    // Without an access token the whole answer goes into the message, so whatever reason the
    // service gave reaches the user. JSON that is not an object ends here too.
    auto access = string_member(*json, "access_token");
    if (!access)
        return fail(editors::fill_placeholders(editors::tr("TONE3000 sign-in failed: {text}"),
                                               { { "text", std::string(text) } }));
    TokenAnswer out;
    out.access = std::move(*access);
    out.refresh = string_member(*json, "refresh_token").value_or(std::string{});
    out.lifetime_s = count_member(*json, "expires_in").value_or(k_default_token_lifetime_s);
    return out;
}

// Accepts two forms: an array of exactly access, refresh and expiry, or an object with those three
// members, as `tokens_text` writes it. Any part missing or of the wrong type refuses the whole
// text; no half-filled tokens come out.
std::optional<Tokens> read_tokens_text(std::string_view text) {
    auto json = parse_online_json(text);
    if (!json)
        return std::nullopt;
    Tokens out;
    if (json->is_array()) {
        if (json->size() != 3 || !is_plain_string((*json)[0]) || !is_plain_string((*json)[1]))
            return std::nullopt;
        auto at = plain_count((*json)[2]);
        if (!at)
            return std::nullopt;
        out.access = (*json)[0].get<std::string>();
        out.refresh = (*json)[1].get<std::string>();
        out.expires_at = *at;
        return out;
    }
    if (!json->is_object())
        return std::nullopt;
    // The reader keeps the last of a repeated member: count them in the text
    // instead, through the events of a second, callback-driven parse.
    int seen[3] = { 0, 0, 0 };
    try {
        nlohmann::json::parser_callback_t count = [&](int d, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
            // Depth 1 is the outermost object, so a key "access" inside a nested value does not
            // count.
            if (event == nlohmann::json::parse_event_t::key && d == 1 && parsed.is_string()) {
                const auto& key = parsed.get_ref<const std::string&>();
                if (key == "access")
                    ++seen[0];
                else if (key == "refresh")
                    ++seen[1];
                else if (key == "expires_at")
                    ++seen[2];
            }
            // Returning false would drop the element from the result; the callback only counts.
            return true;
        };
        nlohmann::json counted = nlohmann::json::parse(text.begin(), text.end(), count);
        (void)counted;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // Refuses a repeated member as well as a missing one: with "access" given twice the count is 2
    // and the text is not used.
    if (seen[0] != 1 || seen[1] != 1 || seen[2] != 1)
        return std::nullopt;
    auto access = string_member(*json, "access");
    auto refresh = string_member(*json, "refresh");
    auto at = count_member(*json, "expires_at");
    if (!access || !refresh || !at)
        return std::nullopt;
    out.access = std::move(*access);
    out.refresh = std::move(*refresh);
    out.expires_at = *at;
    return out;
}

std::string tokens_text(const Tokens& tokens) {
    std::string out = "{\"access\":";
    // With the default handler `dump` throws on invalid UTF-8; `replace` writes the replacement
    // character instead.
    out += nlohmann::json(tokens.access).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    out += ",\"refresh\":";
    out += nlohmann::json(tokens.refresh).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    out += ",\"expires_at\":" + std::to_string(tokens.expires_at) + "}";
    return out;
}

OnlineUser read_online_user(const nlohmann::json& answer) {
    OnlineUser out;
    if (!answer.is_object())
        return out;
    if (auto name = string_member(answer, "display_name"))
        out.name = std::move(*name);
    else if (auto user = string_member(answer, "username"))
        out.name = std::move(*user);
    out.avatar_url = string_member(answer, "avatar_url");
    return out;
}

std::optional<std::string> json_title(const nlohmann::json& value) {
    if (!value.is_object())
        return std::nullopt;
    return string_member(value, "title");
}

// Only the id is required. An element without a usable one gives nothing, while other missing
// members leave a default or stay empty.
std::optional<RemoteTone> next_remote_tone(const nlohmann::json& element) {
    const nlohmann::json* id = member(element, "id");
    if (!id)
        return std::nullopt;
    auto number = tone_id(*id);
    if (!number)
        return std::nullopt;
    RemoteTone t;
    t.id = *number;
    t.title = string_member(element, "title").value_or(std::string{});
    t.gear = string_member(element, "gear").value_or(std::string{});
    t.format = string_member(element, "format").value_or(std::string("nam"));
    t.license = string_member(element, "license").value_or(std::string{});
    if (const nlohmann::json* user = member(element, "user"); user && user->is_object()) {
        if (auto name = string_member(*user, "display_name"))
            t.creator = std::move(*name);
        else if (auto login = string_member(*user, "username"))
            t.creator = std::move(*login);
        t.avatar_url = string_member(*user, "avatar_url");
    }
    // Only the first image is looked at; if it is not a string, later ones are not tried.
    if (const nlohmann::json* images = member(element, "images"); images && images->is_array() && !images->empty()
        && (*images)[0].is_string())
        t.image_url = (*images)[0].get<std::string>();
    t.url = string_member(element, "url");
    t.models_count = count_member(element, "models_count").value_or(0);
    t.downloads_count = count_member(element, "downloads_count").value_or(0);
    return t;
}

// Elements that cannot be read are skipped, so a page may hold fewer tones than the service sent.
// Without a "data" array it is empty, not an error.
TonePage read_tone_page(const nlohmann::json& answer, ListTab list, int page) {
    TonePage out;
    if (const nlohmann::json* data = member(answer, "data"); data && data->is_array())
        for (const auto& element : *data)
            if (auto tone = next_remote_tone(element))
                out.tones.push_back(std::move(*tone));
    const std::uint64_t total = count_member(answer, "total_pages").value_or(1);
    const bool paged = list == ListTab::Favorites || list == ListTab::Downloads;
    // Page 2 of 3 has more, page 3 of 3 has not. The sign test comes first because a negative page
    // cast to unsigned would become huge.
    out.more = paged && page >= 0 && static_cast<std::uint64_t>(page) < total;
    return out;
}

std::string tone_list_address(std::string_view base, ListTab list, int page, const std::optional<std::string>& gear) {
    std::string out(base);
    switch (list) {
    case ListTab::Trending: out += "/tones/trending"; break;
    case ListTab::Latest: out += "/tones/latest"; break;
    case ListTab::Favorites: out += "/tones/favorited"; break;
    case ListTab::Downloads: out += "/tones/downloaded"; break;
    }
    std::vector<std::string> pairs;
    // Page and size form one entry. Favorites at page 2 with gear "amp" ends in
    // "?page=2&page_size=", the size, then "&gear=amp".
    if (list == ListTab::Favorites || list == ListTab::Downloads)
        pairs.push_back("page=" + std::to_string(page) + "&page_size=" + std::to_string(k_tone_page_size));
    if (list != ListTab::Latest && gear)
        pairs.push_back("gear=" + *gear);
    for (std::size_t i = 0; i < pairs.size(); ++i)
        out += (i == 0 ? "?" : "&") + pairs[i];
    return out;
}

// Appends to `models`, so several listings can be gathered into one list by calling this for each;
// the entry seen first stays.
void read_remote_models(const nlohmann::json& answer, std::vector<RemoteModel>& models) {
    const nlohmann::json* data = member(answer, "data");
    if (!data || !data->is_array())
        return;
    for (const auto& element : *data) {
        auto url = string_member(element, "model_url");
        // `rfind` from position 0 can match only at the start, which makes this a prefix test.
        if (!url || url->rfind("https://", 0) != 0)
            continue;
        RemoteModel m;
        if (const nlohmann::json* id = member(element, "id"))
            m.id = tone_id(*id);
        bool known = false;
        // Ids are compared as optionals: two models without a readable id count as equal, and the
        // first is kept.
        for (const RemoteModel& other : models)
            known = known || other.id == m.id;
        if (known)
            continue;
        m.name = string_member(element, "name").value_or(std::string("model"));
        m.model_url = std::move(*url);
        models.push_back(std::move(m));
    }
}

std::string form_encode(std::string_view text) {
    static constexpr char k_hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Where `char` is signed, a byte above 127 would be negative, and the shift below would
        // index outside the table.
        auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '!' || b == '('
            || b == ')' || b == '*' || b == '-' || b == '.' || b == '_' || b == '~') {
            out += c;
        } else if (b == ' ') {
            out += '+';
        } else {
            out += '%';
            // High half first: "+" is 0x2B and becomes "%2B", which keeps it apart from an encoded
            // space. Text beyond ASCII is encoded byte by byte.
            out += k_hex[b >> 4];
            out += k_hex[b & 15];
        }
    }
    return out;
}

} // namespace orvella::ui
