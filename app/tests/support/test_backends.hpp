#pragma once
// Back-ends for the audio host's tests: the dummy clock behind a device list
// the test plugs and unplugs, with a stream the test can fail, and a stream
// whose audio thread the test holds.
#include "orvella/io/dummy_backend.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace orvella::app::host_testing {

/** The dummy clock's stream wrapped so the test can fail it and count its
    dropouts, as a pulled device would. */
class WatchedStream final : public io::Stream {
public:
    explicit WatchedStream(std::unique_ptr<io::Stream> inner) : inner_(std::move(inner)) {}
    std::string debug_text() const override { return "WatchedStream"; }
    const io::StreamInfo& info() const override { return inner_->info(); }
    const io::StreamStatus& status() const override { return status_; }
    io::StreamStatus& status_mut() { return status_; }

private:
    std::unique_ptr<io::Stream> inner_;
    io::StreamStatus status_{};
};

/** The dummy clock with a device list the test plugs and unplugs: a stream
    opens only on listed devices. */
class PluggableBackend final : public io::Backend {
public:
    struct Shared {
        std::vector<io::DeviceInfo> devices{ { "dummy", "Dummy device", 2, 2 }, { "usb", "USB Audio", 2, 2 } };
        std::uint64_t generation = 0;
        WatchedStream* last = nullptr;
        int opens = 0;

        void set(std::vector<io::DeviceInfo> list) {
            devices = std::move(list);
            ++generation;
        }
    };
    explicit PluggableBackend(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

    std::string debug_text() const override { return "PluggableBackend"; }
    io::BackendKind kind() const override { return io::BackendKind::Dummy; }
    io::BackendResult<std::vector<io::DeviceInfo>> devices() override { return shared_->devices; }
    std::uint64_t device_generation() const override { return shared_->generation; }
    io::BackendResult<std::unique_ptr<io::Stream>> open(const io::StreamConfig& config,
                                                        io::CallbackSource& source) override {
        ++shared_->opens;
        for (const auto& device : { config.input_device, config.output_device })
            if (device && std::none_of(shared_->devices.begin(), shared_->devices.end(),
                                       [&](const io::DeviceInfo& d) { return d.id == *device; }))
                return fail(io::BackendError::device_not_found(*device));
        io::StreamConfig plain = config;
        plain.input_device.reset();
        plain.output_device.reset();
        auto opened = dummy_.open(plain, source);
        if (!opened)
            return fail(std::move(opened).error());
        auto stream = std::make_unique<WatchedStream>(std::move(*opened));
        shared_->last = stream.get();
        return std::unique_ptr<io::Stream>(std::move(stream));
    }

private:
    std::shared_ptr<Shared> shared_;
    io::DummyBackend dummy_{};
};

/** Runs a callback only while its latch is open; a closed latch holds the
    audio thread inside the period, as a stalled processor would. The latch
    opens for good when the stream is dropped, so that it can stop. */
class LatchedCallback final : public io::AudioCallback {
public:
    LatchedCallback(std::unique_ptr<io::AudioCallback> inner, std::shared_ptr<std::atomic<bool>> held)
        : inner_(std::move(inner)), held_(std::move(held)) {}
    void process(io::BlockBuffers& buffers, const io::BlockInfo& info) override {
        while (held_->load())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        inner_->process(buffers, info);
    }

private:
    std::unique_ptr<io::AudioCallback> inner_;
    std::shared_ptr<std::atomic<bool>> held_;
};

/** The dummy clock whose streams run their callbacks behind the latch
    `held`; a dropped stream opens it before it stops. */
class LatchedBackend final : public io::Backend {
public:
    explicit LatchedBackend(std::shared_ptr<std::atomic<bool>> held) : held_(std::move(held)) {}
    std::string debug_text() const override { return "LatchedBackend"; }
    io::BackendKind kind() const override { return io::BackendKind::Dummy; }
    io::BackendResult<std::vector<io::DeviceInfo>> devices() override { return dummy_.devices(); }
    std::uint64_t device_generation() const override { return 0; }
    io::BackendResult<std::unique_ptr<io::Stream>> open(const io::StreamConfig& config,
                                                        io::CallbackSource& source) override {
        Source latched(source, held_);
        auto opened = dummy_.open(config, latched);
        if (!opened)
            return fail(std::move(opened).error());
        ++opens;
        return std::unique_ptr<io::Stream>(std::make_unique<Stream>(std::move(*opened), held_));
    }
    int opens = 0;

private:
    struct Source final : io::CallbackSource {
        Source(io::CallbackSource& inner, std::shared_ptr<std::atomic<bool>> held) : inner(inner), held(std::move(held)) {}
        std::unique_ptr<io::AudioCallback> take(const io::StreamInfo& info) override {
            return std::make_unique<LatchedCallback>(inner.take(info), held);
        }
        io::CallbackSource& inner;
        std::shared_ptr<std::atomic<bool>> held;
    };
    class Stream final : public io::Stream {
    public:
        Stream(std::unique_ptr<io::Stream> inner, std::shared_ptr<std::atomic<bool>> held)
            : inner_(std::move(inner)), held_(std::move(held)) {}
        ~Stream() override {
            held_->store(false);
            inner_.reset();
        }
        std::string debug_text() const override { return "LatchedStream"; }
        const io::StreamInfo& info() const override { return inner_->info(); }
        const io::StreamStatus& status() const override { return inner_->status(); }

    private:
        std::unique_ptr<io::Stream> inner_;
        std::shared_ptr<std::atomic<bool>> held_;
    };
    std::shared_ptr<std::atomic<bool>> held_;
    io::DummyBackend dummy_{};
};

} // namespace orvella::app::host_testing
