#include "tone3000/online_job.hpp"

#include <orvella/editors/text/translation.hpp>

namespace orvella::ui {

bool job_finished(const OnlineJobState& state) noexcept {
    return std::holds_alternative<JobDownloaded>(state) || std::holds_alternative<JobSignedIn>(state) ||
           std::holds_alternative<JobFailed>(state);
}

JobWorkerMark JobStateCell::worker_mark() {
    auto alive = std::make_shared<const int>(0);
    std::lock_guard lock(lock_);
    worker_ = std::weak_ptr<const int>(alive);
    return JobWorkerMark(std::move(alive));
}

void set_job_state(JobStateCell& cell, OnlineJobState state) {
    // The old state is destroyed outside the lock: a path or a text is
    // freed while the interface may already copy the new one.
    OnlineJobState old = std::move(state);
    {
        std::lock_guard lock(cell.lock_);
        std::swap(cell.state_, old);
    }
}

OnlineJobState read_job_state(JobStateCell& cell) {
    std::unique_lock lock(cell.lock_);
    OnlineJobState state = cell.state_;
    const bool gone = cell.worker_ && cell.worker_->expired();
    lock.unlock();
    if (gone && !job_finished(state))
        return JobFailed{ std::string(editors::tr("lost")) };
    return state;
}

} // namespace orvella::ui
