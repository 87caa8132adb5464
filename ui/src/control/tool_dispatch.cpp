/*
 * Takes a tool call from its name and JSON arguments to an answer, including calls that must wait
 * for media or an export. dispatch_now checks the arguments and offers the call to the tool
 * families in a fixed order. A tool that must wait leaves a ToolWait in `context.waiting` and
 * returns a placeholder; the wait's `then` gives the real answer once `over` holds. dispatch_tool
 * carries such waits out on the calling thread, while start_tool_call hands back a PendingTool for
 * its caller to poll. Both go round again when `then` asks for a further wait.
 */
#include "orvella/ui/control/tool_dispatch.hpp"

#include "control/argument_check.hpp"
#include "control/clip_tools.hpp"
#include "control/listening.hpp"
#include "control/midi_tools.hpp"
#include "control/mix_tools.hpp"
#include "control/picture_tools.hpp"
#include "orvella/ui/control/project_inspection.hpp"
#include "control/project_tools.hpp"
#include "orvella/ui/control/song_tools.hpp"
#include "orvella/ui/document/export_job.hpp"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

namespace orvella::ui {

namespace {

// Sleeps the whole span even when signals interrupt it: on EINTR nanosleep writes the unslept time
// into `left`, and the loop sleeps that. Any other error ends the sleep early.
void sleep_resuming(std::chrono::nanoseconds span) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span);
    // The nanosecond field must stay below one second, so whole seconds are split off first: 1.5 s
    // becomes 1 and 500,000,000.
    timespec left{ static_cast<std::time_t>(seconds.count()), static_cast<long>((span - seconds).count()) };
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

// Pending imports count as busy before the pool is asked; a document without a media pool has
// nothing loading.
bool media_busy(const Document& document) {
    if (!document.pending_imports.empty())
        return true;
    return document.media_pool && document.media_pool->any_loading();
}

// Without an `export_running` callback, only media can keep the document busy.
bool document_busy(const Document& document, const ToolWaitEnv& env) {
    return media_busy(document) || (env.export_running && env.export_running(document));
}

void poll(Document& document, const ToolWaitEnv& env) {
    if (env.poll)
        env.poll(document);
    else
        document.poll();
}

using ProjectTool = ToolResult<json> (*)(ToolContext&, const json&);

// Only the exact text "full" asks for the full inspection; a missing `detail` or another word does
// not.
ToolResult<json> inspect_project_tool(ToolContext& context, const json& args) {
    const bool full = string_arg(args, "detail") == "full";
    return inspect_project_json(context.document, full);
}

ToolResult<json> list_effects_tool(ToolContext&, const json&) {
    return list_effects_json();
}

std::uint32_t project_rate(const ToolContext& context) {
    return context.document.project().sample_rate;
}

ToolResult<json> move_clips_call(ToolContext& context, const json& args) {
    auto ids = clips_arg(args);
    if (!ids)
        return fail(ids.error());
    // Stays empty when the call names no track, so that move_clips_tool can tell this from a move
    // to a given one.
    std::optional<std::uint64_t> track;
    if (const json* value = member_arg(args, "track")) {
        auto owner = resolve_track_arg(context.document.project(), value);
        if (!owner)
            return fail(owner.error());
        if (owner->kind != ChainOwner::Kind::Track)
            return fail("clips go on tracks, not the master");
        track = owner->id;
    }
    const auto rate = project_rate(context);
    return move_clips_tool(context.document, *ids, offset_arg(member_arg(args, "by"), rate),
                           position_arg(args, rate, "to"), track);
}

ToolResult<json> trim_clip_call(ToolContext& context, const json& args) {
    auto ids = clips_arg(args);
    if (!ids)
        return fail(ids.error());
    // Only the first clip named is trimmed; further ids have no effect.
    const auto rate = project_rate(context);
    return trim_clip_tool(context.document, ids->front(), position_arg(args, rate, "start"),
                          position_arg(args, rate, "end"));
}

ToolResult<json> duplicate_clips_call(ToolContext& context, const json& args) {
    auto ids = clips_arg(args);
    if (!ids)
        return fail(ids.error());
    return duplicate_clips_tool(context.document, *ids, position_arg(args, project_rate(context), "at"));
}

ToolResult<json> delete_clips_call(ToolContext& context, const json& args) {
    auto ids = clips_arg(args);
    if (!ids)
        return fail(ids.error());
    return delete_clips_tool(context.document, *ids, bool_arg(args, "ripple").value_or(false));
}

ToolResult<json> set_clip_call(ToolContext& context, const json& args) {
    auto ids = clips_arg(args);
    if (!ids)
        return fail(ids.error());
    return set_clip_tool(context.document, *ids, args);
}

ToolResult<json> set_crossfade_call(ToolContext& context, const json& args) {
    // The length is read by the same reader as timeline positions, with the project's sample rate.
    const auto length = position_arg(args, project_rate(context), "length");
    if (!length)
        return fail("`length` is needed");
    auto left = required_arg(args, "left");
    if (!left)
        return fail(left.error());
    auto right = required_arg(args, "right");
    if (!right)
        return fail(right.error());
    return set_crossfade_tool(context.document, *left, *right, *length);
}

ToolResult<json> read_midi_clip_call(ToolContext& context, const json& args) {
    auto clip = required_arg(args, "clip");
    if (!clip)
        return fail(clip.error());
    return read_midi_clip_tool(context.document, *clip);
}

ToolResult<json> write_midi_clip_call(ToolContext& context, const json& args) {
    auto clip = required_arg(args, "clip");
    if (!clip)
        return fail(clip.error());
    // Only the mode "add" sets the last flag; a missing or different mode leaves it false.
    return write_midi_clip_tool(context.document, *clip, member_arg(args, "notes"),
                                string_arg(args, "mode") == "add");
}

ToolResult<json> add_midi_clip_call(ToolContext& context, const json& args) {
    auto owner = resolve_track_arg(context.document.project(), member_arg(args, "track"));
    if (!owner)
        return fail(owner.error());
    if (owner->kind != ChainOwner::Kind::Track)
        return fail("MIDI clips go on a track, not the master");
    const auto at = position_arg(args, project_rate(context), "at");
    if (!at)
        return fail("`at` is needed");
    const json* bars = member_arg(args, "bars");
    // A missing or non-numeric `bars` means 4; a fraction such as 2.5 goes on unrounded.
    const double count = bars != nullptr && bars->is_number() ? bars->get<double>() : 4.0;
    return add_midi_clip_tool(context.document, owner->id, *at, member_arg(args, "notes"), count);
}

// A row of the dispatch table. The name must match exactly, and `run` can count on getting a JSON
// object, as dispatch_now replaces anything else with an empty one.
struct ProjectToolEntry {
    std::string_view name;
    ProjectTool run;
};

// The project tools matched by whole name; the families of other tools join
// this table as they are built.
constexpr ProjectToolEntry k_project_tools[] = {
    { "inspect_project", inspect_project_tool },
    { "list_effects", list_effects_tool },
    { "analyze_audio", settled<analyze_audio_run> },
    { "compare_audio", settled<compare_audio_run> },
    { "move_clips", move_clips_call },
    { "trim_clip", trim_clip_call },
    { "duplicate_clips", duplicate_clips_call },
    { "delete_clips", delete_clips_call },
    { "set_clip", set_clip_call },
    { "set_crossfade", set_crossfade_call },
    { "read_midi_clip", read_midi_clip_call },
    { "write_midi_clip", write_midi_clip_call },
    { "add_midi_clip", add_midi_clip_call },
    // The picture tools.
    { "render_spectrum", settled<render_spectrum_run> },
    { "render_spectrogram", settled<render_spectrogram_run> },
    { "render_waveform", settled<render_waveform_run> },
};

} // namespace

// The environment of real time: the steady sleep above, the real clock, and an export that counts
// as running for as long as export_progress_text has a text for it.
ToolWaitEnv ToolWaitEnv::system() {
    ToolWaitEnv env;
    env.now = [] { return Clock::now(); };
    env.sleep = sleep_resuming;
    env.export_running = [](const Document& document) { return export_progress_text(document).has_value(); };
    return env;
}

namespace {

constexpr std::string_view k_timed_out = "timed out waiting for media or a render";

// Deadlines are both set and compared through this function, so a replaced clock governs the two
// alike.
ToolWaitEnv::Clock::time_point now_of(const ToolWaitEnv& env) {
    return env.now ? env.now() : ToolWaitEnv::Clock::now();
}

/** The headless wait: polls `document` until `over` holds (true) or
    `limit` passes (false), sleeping a step between looks. */
bool wait_on_this_thread(Document& document, const ToolWaitEnv& env,
                         const std::function<bool(Document&)>& over,
                         std::chrono::milliseconds limit) {
    // Fixed before the first poll, so time spent inside polls counts towards the limit too.
    const auto deadline = now_of(env) + limit;
    poll(document, env);
    // The condition is looked at before the clock, so work already finished after the first poll
    // succeeds even with a limit of zero.
    while (!over(document)) {
        poll(document, env);
        if (now_of(env) > deadline)
            return false;
        if (env.sleep)
            env.sleep(k_tool_wait_step);
        else
            sleep_resuming(k_tool_wait_step);
    }
    poll(document, env);
    return true;
}

// A wait with its own `at_limit` chooses the answer, which may be a success or even a further
// wait; the others fail with the time-out text.
ToolResult<json> past_limit(ToolContext& context, const ToolWait& wait) {
    if (wait.at_limit)
        return wait.at_limit(context);
    return fail(std::string(k_timed_out));
}

} // namespace

std::optional<std::string> wait_for_media_or_render(Document& document, const ToolWaitEnv& env) {
    // Holding `env` by reference is enough here, as the wait ends before this function returns. A
    // predicate stored in a ToolWait can outlive its maker and needs its own copy.
    const auto over = [&env](Document& d) { return !document_busy(d, env); };
    if (!wait_on_this_thread(document, env, over, k_tool_wait_limit))
        return std::string(k_timed_out);
    return std::nullopt;
}

namespace {

/** Failure texts joined with "; "; none when there are none. */
std::optional<std::string> joined_failures(std::span<const std::string> texts) {
    std::string joined;
    for (const std::string& text : texts) {
        if (!joined.empty())
            joined += "; ";
        joined += text;
    }
    if (joined.empty())
        return std::nullopt;
    return joined;
}

/** The failures among `notices`, joined with "; "; none when there are none. */
std::optional<std::string> failure_texts(std::span<const Notice> notices) {
    std::vector<std::string> texts;
    // Read from the notice itself: a success that names a file "error.wav"
    // is no failure.
    for (const Notice& notice : notices)
        if (notice.failure())
            texts.push_back(notice.text);
    return joined_failures(texts);
}

} // namespace

// On a time-out the notices stay in the document. After a finished wait they are all taken out,
// successes included, but only the failures are returned.
std::optional<std::string> settle_and_collect_messages(Document& document, const ToolWaitEnv& env) {
    if (auto timed_out = wait_for_media_or_render(document, env))
        return timed_out;
    return failure_texts(std::exchange(document.notices, {}));
}

// Returns whether the thread started; on false `body` has not run. The thread is detached and
// nothing joins it, so `body` must keep alive all it uses and deliver its result itself.
bool start_beside(std::function<void()> body) {
    try {
        std::thread([body = std::move(body)] {
            // Beside the audio threads it must never compete with them.
            enter_idle_scheduling();
            try {
                body();
            } catch (...) {
                // Nothing leaves the thread: its caller sees no answer came.
            }
        }).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

// The null answer returned here is a placeholder. It is dropped by whoever finds `context.waiting`
// set, so a tool should return this result directly and do its remaining work in `wait.then`.
ToolResult<json> wait_then(ToolContext& context, ToolWait wait) {
    context.waiting = std::move(wait);
    return json();
}

namespace {

/** Whether what `settle` names still keeps the document busy. */
std::function<bool(Document&)> settled_predicate(Settle settle, const ToolWaitEnv& env) {
    if (settle == Settle::Media)
        return [](Document& d) { return !media_busy(d); };
    // The predicate is true once the work is over. It takes a copy of `env` because a PendingTool
    // may call it long after the tool has returned.
    return [env](Document& d) { return !document_busy(d, env); };
}

/** Headless, the failures noticed meanwhile are the call's error (every
    notice is taken out, as no window shows them); in the window the
    failures pushed since `failures_before` of the document's count, read
    from its record of recent failures and left in the notices for the
    window to show. The window's notice board empties the notices each
    frame, and a failure it took before the call's answer was written is in
    neither a count nor a copy of that list. */
std::optional<std::string> failures_since(ToolContext& context, std::uint64_t failures_before) {
    Document& document = context.document;
    if (!context.in_window)
        return failure_texts(std::exchange(document.notices, {}));
    // With 3 failures before and 5 pushed by now, the last 2 recorded are this call's. If the
    // record holds only 1, that one is reported, since `last` must not be asked for more than
    // there is. The inner minimum keeps the unsigned subtraction from wrapping.
    const std::uint64_t count = document.failures_pushed - std::min(failures_before, document.failures_pushed);
    const std::size_t kept = static_cast<std::size_t>(std::min<std::uint64_t>(count, document.recent_failures.size()));
    return joined_failures(std::span<const std::string>(document.recent_failures).last(kept));
}

} // namespace

// Runs `then` once the work named by `settle` is over. In the window, failures do not stop it and
// the limit leads to `then` as well; headless, either one becomes the call's error.
ToolResult<json> settle_for_tool(ToolContext& context, ToolThen then, Settle settle) {
    ToolWait wait;
    wait.over = settled_predicate(settle, context.wait);
    if (context.in_window) {
        // The window goes on with what is loaded; only headless is a time-out the answer.
        wait.then = std::move(then);
        // Copied from `wait.then`, as `then` itself has been moved from by now.
        wait.at_limit = wait.then;
        return wait_then(context, std::move(wait));
    }
    wait.then = [then = std::move(then)](ToolContext& c) -> ToolResult<json> {
        // The 0 has no effect here: headless, failures are read from the notices and not from the
        // count.
        if (auto failed = failures_since(c, 0))
            return fail(std::move(*failed));
        return then(c);
    };
    return wait_then(context, std::move(wait));
}

// Waits for work the tool has already started, then passes `then` the failures of that work, if
// any. `notices_from` is the number of notices before the work began. No `at_limit` is set, so a
// time-out is an error in the window as well.
ToolResult<json> after_work_told(ToolContext& context, std::size_t notices_from, ToolThenTold then,
                                 Settle settle) {
    ToolWait wait;
    wait.over = settled_predicate(settle, context.wait);
    // The notices from `notices_from` on came from this call: none has been
    // taken yet, as the board takes them only between frames.
    const std::vector<Notice>& now = context.document.notices;
    // Winds the count back over failures this call has already caused. With 5 pushed, 2 of them at
    // or after `notices_from`, it becomes 3; if one more follows during the wait, the count of 6
    // gives 3 failures for this call.
    std::uint64_t failures_before = context.document.failures_pushed;
    for (std::size_t i = std::min(notices_from, now.size()); i < now.size(); ++i)
        failures_before -= now[i].failure() && failures_before > 0 ? 1 : 0;
    wait.then = [failures_before, then = std::move(then)](ToolContext& c) {
        return then(c, failures_since(c, failures_before));
    };
    return wait_then(context, std::move(wait));
}

ToolResult<json> after_work(ToolContext& context, std::size_t notices_from, ToolThen then,
                            Settle settle) {
    // The variant for tools that have nothing to add to a failure: it becomes the error, and
    // `then` runs only when there was none.
    return after_work_told(
        context, notices_from,
        [then = std::move(then)](ToolContext& c,
                                 std::optional<std::string> failed) -> ToolResult<json> {
            if (failed)
                return fail(std::move(*failed));
            return then(c);
        },
        settle);
}

namespace {

ToolResult<json> dispatch_now(ToolContext& context, std::string_view name, const json& args);

} // namespace

ToolResult<json> dispatch_tool(ToolContext& context, std::string_view name, const json& args) {
    return carry_out_waits(context, dispatch_now(context, name, args));
}

ToolResult<json> carry_out_waits(ToolContext& context, ToolResult<json> answer) {
    // `then` and `at_limit` may each set `context.waiting` again, so this goes on until an answer
    // comes without a new wait.
    while (context.waiting) {
        ToolWait wait = std::move(*context.waiting);
        // Cleared before the continuation runs; otherwise the old wait would look like a new one
        // and the loop would not end.
        context.waiting.reset();
        answer = wait_on_this_thread(context.document, context.wait, wait.over, wait.limit)
                     ? wait.then(context)
                     : past_limit(context, wait);
    }
    return answer;
}

// Takes over what a later ToolContext needs except the document, which each poll is given anew.
PendingTool::PendingTool(const ToolContext& context, ToolWait wait)
    : in_window_(context.in_window), env_(context.wait), config_(context.config),
      stream_running_(context.stream_running) {
    take(std::move(wait));
}

// Each wait in a chain gets its full limit, counted from the moment it is taken up.
void PendingTool::take(ToolWait wait) {
    wait_ = std::move(wait);
    deadline_ = now_of(env_) + wait_.limit;
}

// Never sleeps: it returns nothing while the wait goes on, and otherwise the answer. The finished
// wait is not cleared, so the caller must stop polling after an answer, or `then` would run again.
std::optional<ToolResult<json>> PendingTool::poll(Document& document) {
    ToolContext context{ document, in_window_, env_, config_, stream_running_ };
    for (;;) {
        ToolResult<json> answer = json();
        if (wait_.over(document))
            answer = wait_.then(context);
        else if (now_of(env_) > deadline_)
            answer = past_limit(context, wait_);
        else
            return std::nullopt;
        if (!context.waiting)
            return answer;
        // The follow-up wait is tried in the same call, so a chain whose conditions already hold
        // ends without another poll.
        take(std::move(*context.waiting));
        context.waiting.reset();
    }
}

std::optional<ToolProgress> PendingTool::progress(const Document& document) const {
    if (!wait_.progress)
        return std::nullopt;
    return wait_.progress(document);
}

// A wait without a `cancel` function counts as cancelled; otherwise that function decides.
bool PendingTool::cancel(Document& document) {
    return !wait_.cancel || wait_.cancel(document);
}

// Starts a call without blocking on its waits: the result holds either the finished answer or the
// PendingTool to poll.
ToolStart start_tool_call(ToolContext& context, std::string_view name, const json& args) {
    ToolResult<json> answer = dispatch_now(context, name, args);
    if (!context.waiting)
        return answer;
    PendingTool pending(context, std::move(*context.waiting));
    context.waiting.reset();
    // A wait already over goes on now: the call may still answer at once.
    if (auto now = pending.poll(context.document))
        return std::move(*now);
    return pending;
}

namespace {

ToolResult<json> dispatch_now(ToolContext& context, std::string_view name, const json& args) {
    // Headless, the document is brought up to date before the tool reads it; in the window this is
    // left out.
    if (!context.in_window)
        poll(context.document, context.wait);
    // Static, so the reference below stays valid when `args` is not an object.
    static const json no_members = json::object();
    const json& arguments = args.is_object() ? args : no_members;
    // Before any tool reads them, for what no reader answers: the readers
    // say what every other value means, in their own words.
    if (auto error = tool_argument_error(name, arguments))
        return fail(std::move(*error));
    // The mix tools answer first, then the song tools; an empty error text
    // means not theirs.
    if (auto mix = run_mix_tool(context, name, arguments); mix || !mix.error().empty())
        return mix;
    if (auto song = run_song_tool(context, name, arguments); song || !song.error().empty())
        return song;
    // Reached only when both families above failed with an empty text; a failure with a text is
    // already the answer.
    for (const auto& tool : k_project_tools)
        if (tool.name == name)
            return tool.run(context, arguments);
    // Tracks, editing, rendering, files and history.
    if (auto answer = run_project_tool(context, name, arguments))
        return std::move(*answer);
    return fail("unknown tool " + std::string(name));
}

} // namespace

} // namespace orvella::ui
