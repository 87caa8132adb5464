#pragma once
/** The reading side of the online capture service client: the authorised
    JSON request with its status rules, and the fetches of the signed-in
    user and of one page of a tone list. Each fetch runs whole on the
    calling thread (a "tone3000" worker, started by `start_…`) and leaves
    its result in its `JobSlot`. A 401 answer signs the user out at once;
    no other status touches the session.  [worker] */

#include "tone3000/job_slot.hpp"

#include "orvella/core/result.hpp"
#include "orvella/ui/tone3000/online_answers.hpp"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

namespace orvella::ui {

/** "TONE3000 answered {status}" for a status outside 2xx ("404 Not Found").  [any] */
std::string service_status_text(long status);

/** GETs `address` with "Authorization: {authorization}" (sent only to that
    address's own host) and reads the 2xx body as JSON.  [worker] */
Result<nlohmann::json> get_json(const std::string& authorization, const std::string& address);

/** The signed-in user, into `slot`.  [worker] */
void fetch_user(JobSlot<OnlineUser>& slot);
/** One page of a list (`page` from 1; `gear` the service's gear word), into `slot`.  [worker] */
void fetch_tone_list(JobSlot<TonePage>& slot, ListTab list, int page, const std::optional<std::string>& gear);

/** Longest picture answer read. */
inline constexpr std::size_t k_picture_answer_limit = 20u << 20;

/** The picture at `address` (no token is sent), decoded and fitted into a
    `side` × `side` square, into `slot`.  [worker] */
void fetch_picture(JobSlot<DecodedPicture>& slot, const std::string& address, std::uint32_t side);

/** Runs the fetch on a detached "tone3000" thread; a thread that cannot
    start leaves its error text in the slot.  [ui] */
void start_fetch_user(std::shared_ptr<JobSlot<OnlineUser>> slot);
void start_fetch_tone_list(std::shared_ptr<JobSlot<TonePage>> slot, ListTab list, int page,
                           std::optional<std::string> gear);
void start_fetch_picture(std::shared_ptr<JobSlot<DecodedPicture>> slot, std::string address, std::uint32_t side);

} // namespace orvella::ui
