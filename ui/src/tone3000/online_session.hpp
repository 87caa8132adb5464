#pragma once
/** The session with the online capture service: the tokens in
    tone3000.json, handed out fresh (refreshed shortly before they expire)
    and dropped on sign-out. Being signed in means exactly that the file can
    be read. The file holds secrets: it is only ever written as an
    owner-only temporary renamed over it, and its contents are never logged.

    Plain file operations without a lock: the interface thread reads, the
    "tone3000" workers read, refresh and sign out; the later write wins.  [any] */

#include "orvella/core/result.hpp"
#include "orvella/ui/tone3000/online_answers.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvella::ui {

/** config/orvella/tone3000.json; none without a configuration folder.  [any] */
std::optional<std::filesystem::path> tokens_path();

/** The stored tokens; none when the file is missing or unreadable.  [any] */
std::optional<Tokens> load_tokens();

/** Reads a token endpoint's answer and stores it as the session; gives the
    new access token.  [worker] */
Result<std::string> store_token_answer(std::string_view answer);

/** A usable access token: the stored one while more than 60 s remain,
    else one refreshed at the service. A refusal (400, 401) signs out.  [worker] */
Result<std::string> current_access_token();

/** Deletes the session file; every failure is ignored.  [any] */
void sign_out();

/** Keeps the session in another file for the rest of the process (a
    test's folder); none goes back to the configuration folder's.  [any] */
void override_tokens_path(std::optional<std::filesystem::path> path);

/** Makes the clock of the session rules a fixed one (a test's); none goes
    back to the wall clock.  [any] */
void override_session_clock(std::optional<std::uint64_t> unix_seconds);

inline constexpr std::uint64_t k_token_refresh_margin_s = 60;
/** Longest answer read as text or JSON. */
inline constexpr std::size_t k_online_text_limit = 10u << 20;

} // namespace orvella::ui
