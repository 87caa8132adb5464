#pragma once
/** The progress of one online job of the amp rig editor (a sign-in, or the
    download of a tone's captures) as its worker reports it to the
    interface: a cell shared by the two, holding the latest state.

    The worker replaces the state with `set_job_state`; the interface copies
    it out every frame with `read_job_state`. The lock is held only for the
    copy or the replacement, so the interface never waits on the network.

    A worker takes a `JobWorkerMark` of the cell before it starts and keeps
    it until it ends. A worker that ends without a final state (it threw, or
    returned early by mistake) lets the mark go with the state still
    `Waiting` or `Working`; the interface then reads "lost" instead of
    watching the cell for ever.

    [any]: the cell is written on a worker and read on the interface thread. */

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

namespace orvella::ui {

struct JobWaiting {
    friend bool operator==(const JobWaiting&, const JobWaiting&) = default;
};
/** A progress text, already translated and filled. */
struct JobWorking {
    std::string text{};
    friend bool operator==(const JobWorking&, const JobWorking&) = default;
};
/** The tone's files, `count` of them, are in `folder` of the library. */
struct JobDownloaded {
    std::filesystem::path folder{};
    std::size_t count = 0;
    friend bool operator==(const JobDownloaded&, const JobDownloaded&) = default;
};
/** The sign-in succeeded and nothing is to be downloaded. */
struct JobSignedIn {
    friend bool operator==(const JobSignedIn&, const JobSignedIn&) = default;
};
/** Finished with a text for the user. */
struct JobFailed {
    std::string text{};
    friend bool operator==(const JobFailed&, const JobFailed&) = default;
};

using OnlineJobState = std::variant<JobWaiting, JobWorking, JobDownloaded, JobSignedIn, JobFailed>;

/** Whether no later state can follow: downloaded, signed in or failed.  [any] */
bool job_finished(const OnlineJobState& state) noexcept;

/** Held by the worker of a cell for as long as it runs. Move-only. */
class JobWorkerMark {
public:
    JobWorkerMark() = default;
    explicit JobWorkerMark(std::shared_ptr<const int> alive) noexcept : alive_(std::move(alive)) {}

private:
    std::shared_ptr<const int> alive_{};
};

class JobStateCell {
public:
    explicit JobStateCell(OnlineJobState initial = JobWaiting{}) : state_(std::move(initial)) {}

    /** The mark a worker keeps while it writes this cell; taking a new one
        forgets the old worker.  [any] */
    JobWorkerMark worker_mark();

private:
    friend void set_job_state(JobStateCell& cell, OnlineJobState state);
    friend OnlineJobState read_job_state(JobStateCell& cell);

    std::mutex lock_;
    OnlineJobState state_;
    /** None until a worker took its mark. */
    std::optional<std::weak_ptr<const int>> worker_{};
};

/** Replaces the cell's state.  [any] */
void set_job_state(JobStateCell& cell, OnlineJobState state);

/** A copy of the cell's state; `JobFailed` "lost" (translated) when the
    worker that took the cell's mark is gone and left no final state.  [any] */
OnlineJobState read_job_state(JobStateCell& cell);

} // namespace orvella::ui
