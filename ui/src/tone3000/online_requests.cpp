/*
 * Fetches the user, tone lists and pictures on detached threads, one thread for each start call,
 * and leaves every outcome in the caller's slot. The starting functions move their arguments into
 * a job, and the job calls the blocking fetch of the same name. User and list fetches first ask
 * the session for an access token, which may itself cost a refresh request, then go through
 * `get_json`. Pictures skip both and are decoded and scaled on the worker, so the interface thread
 * receives finished pixels.
 */
#include "tone3000/online_requests.hpp"

#include "dialogs/site_http.hpp"
#include "tone3000/online_service.hpp"
#include "tone3000/online_session.hpp"

#include <orvella/core/log.hpp>
#include <orvella/editors/text/translation.hpp>

#include <thread>

namespace orvella::ui {
namespace {

/** Runs `job` on a detached "tone3000" thread; nothing it throws leaves it,
    and a slot still pending at its end gets the failure's text. */
template <class T, class Job>
void start_detached(std::shared_ptr<JobSlot<T>> slot, Job job) {
    // This outer try runs on the calling thread and catches only a failure to start the thread.
    // The lambda copies `slot` instead of moving it, so the pointer is still usable in that
    // handler, and the worker's copy keeps the slot alive if the interface drops its own.
    try {
        std::thread([slot, job = std::move(job)]() mutable {
            try {
                log::set_current_thread_name("tone3000");
                job(*slot);
            } catch (const std::exception& error) {
                slot->finish_error(error.what());
            } catch (...) {
                slot->finish_error("unknown failure");
            }
        }).detach();
    } catch (const std::exception& error) {
        slot->finish_error(error.what());
    }
}

} // namespace

std::string service_status_text(long status) {
    return editors::fill_placeholders(editors::tr("TONE3000 answered {status}"),
                                      { { "status", std::to_string(status) + " " + std::string(http_reason_phrase(status)) } });
}

Result<nlohmann::json> get_json(const std::string& authorization, const std::string& address) {
    TextAnswer answer = http_get_text_with(address, k_online_request_timeout_s, k_online_text_limit,
                                           RequestHeader{ "Authorization", authorization });
    if (answer.failure)
        return fail(*answer.failure);
    // Tested before the general status rule, which would otherwise report a plain 401 and leave
    // the stored tokens in place.
    if (answer.status == 401) {
        sign_out();
        return fail(std::string(editors::tr("the TONE3000 session has expired: sign in again")));
    }
    if (answer.status < 200 || answer.status > 299)
        return fail(service_status_text(answer.status));
    auto json = parse_online_json(answer.body);
    if (!json)
        return fail(json.error().message + ": " + answer.body);
    return json;
}

// The token comes first because it may be refreshed on the way. Each failing step finishes the
// slot and returns, so the slot is finished once on every path.
void fetch_user(JobSlot<OnlineUser>& slot) {
    auto token = current_access_token();
    if (!token)
        return slot.finish_error(token.error().message);
    auto answer = get_json("Bearer " + *token, online_api_base() + "/user");
    if (!answer)
        return slot.finish_error(answer.error().message);
    slot.finish(read_online_user(*answer));
}

void fetch_tone_list(JobSlot<TonePage>& slot, ListTab list, int page, const std::optional<std::string>& gear) {
    auto token = current_access_token();
    if (!token)
        return slot.finish_error(token.error().message);
    auto answer = get_json("Bearer " + *token, tone_list_address(online_api_base(), list, page, gear));
    if (!answer)
        return slot.finish_error(answer.error().message);
    slot.finish(read_tone_page(*answer, list, page));
}

void fetch_picture(JobSlot<DecodedPicture>& slot, const std::string& address, std::uint32_t side) {
    TextAnswer answer = http_get_text(address, k_online_request_timeout_s, k_picture_answer_limit);
    // The status is looked at before `failure`, the reverse of `get_json`: when the server did
    // answer, its status text is what the slot gets. A 401 here does not touch the session, since
    // no token was sent.
    if (answer.answered && (answer.status < 200 || answer.status > 299))
        return slot.finish_error(std::to_string(answer.status) + " " + std::string(http_reason_phrase(answer.status)));
    if (answer.failure)
        return slot.finish_error(*answer.failure);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(answer.body.data());
    auto picture = decode_picture(std::span(bytes, answer.body.size()));
    if (!picture)
        return slot.finish_error(picture.error().message);
    // Scaling happens before the slot is finished, so the full-size pixels never leave the worker.
    slot.finish(fit_picture(*picture, side));
}

void start_fetch_user(std::shared_ptr<JobSlot<OnlineUser>> slot) {
    start_detached(std::move(slot), [](JobSlot<OnlineUser>& s) { fetch_user(s); });
}

void start_fetch_tone_list(std::shared_ptr<JobSlot<TonePage>> slot, ListTab list, int page,
                           std::optional<std::string> gear) {
    // `gear` is moved into the job because `fetch_tone_list` takes it by reference and runs after
    // this function has returned.
    start_detached(std::move(slot), [list, page, gear = std::move(gear)](JobSlot<TonePage>& s) {
        fetch_tone_list(s, list, page, gear);
    });
}

void start_fetch_picture(std::shared_ptr<JobSlot<DecodedPicture>> slot, std::string address, std::uint32_t side) {
    // The job owns `address` for the same reason: the fetch only refers to it.
    start_detached(std::move(slot), [address = std::move(address), side](JobSlot<DecodedPicture>& s) {
        fetch_picture(s, address, side);
    });
}

} // namespace orvella::ui
