#pragma once
/** A thread that follows a render's two channels as they are written: the
    render's thread hands over how far its channels are final and never
    waits for what the follower does with them (measure them, write them to
    a file). The channels are arrays reserved up front for every frame, so
    their data never move and a frame handed over is never written again.
    The thread is woken once per `k_frames_per_wake` frames handed over,
    not per block: each wake-up is a system call on the render's thread. A
    thread that cannot start leaves the work to the caller's thread, as
    frames are handed over.  [worker] */

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace orvella::engine {

class FrameFollower {
public:
    /** Four seconds of 48 kHz audio. Woken every second, a small render's
        threads spent about 6 % more processor time in all, in the wake-ups
        and in taking the frames in smaller pieces, and it ended no sooner. */
    static constexpr std::uint64_t k_frames_per_wake = 4 * 48000;

    /** Takes frames [from, until) of both channels; called in order, on the
        follower's thread (or the caller's), never for an empty stretch. */
    using Take = std::function<void(const float* left, const float* right, std::uint64_t from,
                                    std::uint64_t until)>;

    /** `name` ends the thread's name ("orvella-{name}") and names it in the
        warning when it cannot start.  [worker] */
    FrameFollower(std::string name, const float* left, const float* right, Take take);
    FrameFollower(const FrameFollower&) = delete;
    FrameFollower& operator=(const FrameFollower&) = delete;
    /** Stops the thread once it took what was handed over.  [worker] */
    ~FrameFollower();

    /** Frames [0, `written`) of both channels are final.  [worker] */
    void reached(std::uint64_t written) noexcept;
    /** Waits until frames [0, `written`) are taken.  [worker] */
    void finish(std::uint64_t written) noexcept;

private:
    void run() noexcept;
    void take(std::uint64_t until) noexcept;
    /** Has the thread take up to `written` and end, and waits for it. */
    void join(std::uint64_t written) noexcept;

    std::string thread_name_;
    std::string warning_;
    const float* left_;
    const float* right_;
    Take take_;
    /** Taken so far: by the thread while it runs, else by the caller. */
    std::uint64_t taken_ = 0;
    /** Handed over at the last wake-up (the caller's own count). */
    std::uint64_t told_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::uint64_t ready_ = 0;
    bool stop_ = false;
    bool inline_ = false;
    std::thread thread_;
};

} // namespace orvella::engine
