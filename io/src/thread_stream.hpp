#pragma once
/** ThreadStream: the Stream of every back-end that drives the block callback
    from a thread of its own (ALSA, dummy).

    Owns the StreamInfo, shares the StreamStatus and a running flag with the
    audio thread, and on destruction clears the flag and joins the thread, so
    the callback is never called after the destructor has returned.  [ui] */

#include "orvella/io/stream.hpp"

#include <atomic>
#include <memory>
#include <thread>

namespace orvella::io {

class ThreadStream final : public Stream {
public:
    /** Takes over a started audio thread that reads `running` once per
        period and ends when it is false.  [ui] */
    ThreadStream(StreamInfo info, std::shared_ptr<StreamStatus> status,
                 std::shared_ptr<std::atomic<bool>> running, std::thread thread);
    ~ThreadStream() override;
    ThreadStream(const ThreadStream&) = delete;
    ThreadStream& operator=(const ThreadStream&) = delete;

    std::string debug_text() const override;
    const StreamInfo& info() const override { return info_; }
    const StreamStatus& status() const override { return *status_; }

private:
    StreamInfo info_;
    std::shared_ptr<StreamStatus> status_;
    std::shared_ptr<std::atomic<bool>> running_;
    std::thread thread_;
};

} // namespace orvella::io
