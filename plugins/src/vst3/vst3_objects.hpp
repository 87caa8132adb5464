#pragma once
/** The objects a VST3 host hands to its plug-ins: the host context, the
    component handler, the editor frame with its run loop, state streams,
    messages with attribute lists, and the per-block parameter-change and
    event lists.

    Each object is one allocation with an atomic count that starts at 1 for
    its creator; release() at zero destroys it. Only `Vst3Handler` is meant
    for several threads; the frame and streams live on the main thread, the
    block lists on the audio thread during one process call (they never
    allocate after creation).  [any] */

#include "vst3/vst3_abi.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace orvella::plugins {

/** Holds one reference to a VST3 object and releases it once. */
template <class T>
class Vst3Ref {
public:
    Vst3Ref() = default;
    /** Takes over a reference the caller already owns. */
    static Vst3Ref adopt(T* object) noexcept {
        Vst3Ref ref;
        ref.object_ = object;
        return ref;
    }
    Vst3Ref(Vst3Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    Vst3Ref& operator=(Vst3Ref&& other) noexcept {
        if (this != &other) {
            reset();
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }
    Vst3Ref(const Vst3Ref&) = delete;
    Vst3Ref& operator=(const Vst3Ref&) = delete;
    ~Vst3Ref() { reset(); }

    void reset() noexcept {
        if (auto* object = std::exchange(object_, nullptr))
            object->release();
    }
    /** Gives up the reference without releasing it. */
    T* leak() noexcept { return std::exchange(object_, nullptr); }
    T* get() const noexcept { return object_; }
    T* operator->() const noexcept { return object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};

/** Asks `object` for the interface `I` with id `id`; an empty reference
    when it does not answer. */
template <class I, class From>
Vst3Ref<I> vst3_query(From* object, const vst3::Uid& id) {
    if (object == nullptr)
        return {};
    void* out = nullptr;
    if (object->queryInterface(id.data(), &out) != vst3::kResultOk || out == nullptr)
        return {};
    return Vst3Ref<I>::adopt(static_cast<I*>(out));
}

/** The counting shared by every host object. */
template <class Self, class... Interfaces>
class Vst3Object : public Interfaces... {
public:
    std::uint32_t addRef() override { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
    std::uint32_t release() override {
        const std::uint32_t left = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete static_cast<Self*>(this);
        return left;
    }
    std::uint32_t ref_count() const noexcept { return count_.load(std::memory_order_relaxed); }

protected:
    ~Vst3Object() = default;

    template <class I>
    vst3::tresult answer(I* self, void** obj) {
        addRef();
        *obj = self;
        return vst3::kResultOk;
    }

private:
    std::atomic<std::uint32_t> count_ { 1 };
};

class Vst3HostApp final : public Vst3Object<Vst3HostApp, vst3::IHostApplication> {
public:
    static constexpr char16_t host_name[] = u"Orvella";

    vst3::tresult queryInterface(vst3::TUIDPtr iid, void** obj) override;
    vst3::tresult getName(vst3::char16* name) override;
    vst3::tresult createInstance(vst3::TUIDPtr cid, vst3::TUIDPtr iid, void** obj) override;
};

class Vst3Handler final : public Vst3Object<Vst3Handler, vst3::IComponentHandler> {
public:
    struct Edit {
        std::uint32_t id = 0;
        double value = 0.0;
        friend bool operator==(const Edit&, const Edit&) = default;
    };

    vst3::tresult queryInterface(vst3::TUIDPtr iid, void** obj) override;
    vst3::tresult beginEdit(vst3::ParamID) override { return vst3::kResultOk; }
    vst3::tresult performEdit(vst3::ParamID id, vst3::ParamValue value) override;
    vst3::tresult endEdit(vst3::ParamID) override { return vst3::kResultOk; }
    vst3::tresult restartComponent(std::int32_t flags) override;

    /** The edits since the last call, in call order. A list whose lock was
        given up by a failing holder keeps its edits.  [ui] */
    std::vector<Edit> take_edits();
    /** The restart flags since the last call; 0 once a holder failed.  [ui] */
    std::uint32_t take_flags();

private:
    std::mutex edits_mutex_;
    std::vector<Edit> edits_;
    bool edits_poisoned_ = false;
    std::mutex flags_mutex_;
    std::uint32_t flags_ = 0;
    bool flags_poisoned_ = false;
};

class Vst3Frame final : public Vst3Object<Vst3Frame, vst3::IPlugFrame, vst3::IRunLoop> {
public:
    using Clock = std::chrono::steady_clock;
    struct PendingResize {
        std::int32_t width = 0;
        std::int32_t height = 0;
    };
    struct EventHandler {
        vst3::IEventHandler* handler = nullptr;
        int fd = -1;
    };
    struct Timer {
        std::chrono::milliseconds interval { 0 };
        vst3::ITimerHandler* handler = nullptr;
        Clock::time_point deadline;
    };

    vst3::tresult queryInterface(vst3::TUIDPtr iid, void** obj) override;
    vst3::tresult resizeView(vst3::IPlugView* view, vst3::ViewRect* new_size) override;
    vst3::tresult registerEventHandler(vst3::IEventHandler* handler, int fd) override;
    vst3::tresult unregisterEventHandler(vst3::IEventHandler* handler) override;
    vst3::tresult registerTimer(vst3::ITimerHandler* handler, std::uint64_t milliseconds) override;
    vst3::tresult unregisterTimer(vst3::ITimerHandler* handler) override;

    vst3::IPlugFrame* frame() noexcept { return this; }
    vst3::IRunLoop* run_loop() noexcept { return this; }

    std::optional<PendingResize> take_resize() { return std::exchange(resize_, std::nullopt); }
    const std::vector<EventHandler>& event_handlers() const noexcept { return handlers_; }
    std::vector<Timer>& timers() noexcept { return timers_; }

private:
    friend class Vst3Object<Vst3Frame, vst3::IPlugFrame, vst3::IRunLoop>;
    ~Vst3Frame();

    std::optional<PendingResize> resize_;
    std::vector<EventHandler> handlers_;
    std::vector<Timer> timers_;
};

class Vst3Stream final : public Vst3Object<Vst3Stream, vst3::IBStream, vst3::ISizeableStream> {
public:
    Vst3Stream() = default;
    explicit Vst3Stream(std::span<const std::uint8_t> bytes) : bytes_(bytes.begin(), bytes.end()) {}

    vst3::tresult queryInterface(vst3::TUIDPtr iid, void** obj) override;
    vst3::tresult read(void* buffer, std::int32_t num_bytes, std::int32_t* num_read) override;
    vst3::tresult write(void* buffer, std::int32_t num_bytes, std::int32_t* num_written) override;
    vst3::tresult seek(std::int64_t pos, std::int32_t mode, std::int64_t* result) override;
    vst3::tresult tell(std::int64_t* pos) override;
    vst3::tresult getStreamSize(std::int64_t* size) override;
    vst3::tresult setStreamSize(std::int64_t size) override;

    vst3::IBStream* stream() noexcept { return this; }
    const std::vector<std::uint8_t>& bytes() const noexcept { return bytes_; }
    std::uint64_t position() const noexcept { return position_; }
    void set_position(std::uint64_t position) noexcept { position_ = position; }

private:
    std::vector<std::uint8_t> bytes_;
    std::uint64_t position_ = 0;
};

class Vst3Attributes final : public Vst3Object<Vst3Attributes, vst3::IAttributeList> {
public:
    vst3::tresult queryInterface(vst3::TUIDPtr iid, void** obj) override;
    vst3::tresult setInt(const char* id, std::int64_t value) override;
    vst3::tresult getInt(const char* id, std::int64_t* value) override;
    vst3::tresult setFloat(const char* id, double value) override;
    vst3::tresult getFloat(const char* id, double* value) override;
    vst3::tresult setString(const char* id, const vst3::char16* string) override;
    vst3::tresult getString(const char* id, vst3::char16* string, std::uint32_t size_in_bytes) override;
    vst3::tresult setBinary(const char* id, const void* data, std::uint32_t size_in_bytes) override;
    vst3::tresult getBinary(const char* id, const void** data, std::uint32_t* size_in_bytes) override;

private:
    using Value = std::variant<std::int64_t, double, std::u16string, std::vector<std::uint8_t>>;
    const Value* find(const char* id) const;
    std::map<std::string, Value> values_;
};

class Vst3Message final : public Vst3Object<Vst3Message, vst3::IMessage> {
public:
    vst3::tresult queryInterface(vst3::TUIDPtr iid, void** obj) override;
    vst3::FIDString getMessageID() override { return id_ ? id_->c_str() : nullptr; }
    void setMessageID(vst3::FIDString id) override;
    vst3::IAttributeList* getAttributes() override;

private:
    friend class Vst3Object<Vst3Message, vst3::IMessage>;
    ~Vst3Message();

    std::optional<std::string> id_;
    Vst3Attributes* attributes_ = nullptr;
};

class Vst3ParamQueue final : public Vst3Object<Vst3ParamQueue, vst3::IParamValueQueue> {
public:
    static constexpr std::int32_t max_points = 16;

    vst3::tresult queryInterface(vst3::TUIDPtr iid, void** obj) override;
    vst3::ParamID getParameterId() override { return id_; }
    std::int32_t getPointCount() override { return count_; }
    vst3::tresult getPoint(std::int32_t index, std::int32_t* offset, vst3::ParamValue* value) override;
    vst3::tresult addPoint(std::int32_t offset, vst3::ParamValue value, std::int32_t* index) override;

    /** Gives the queue to parameter `id` with no points.  [audio] */
    void take(vst3::ParamID id) noexcept {
        id_ = id;
        count_ = 0;
    }
    void clear() noexcept { count_ = 0; }
    double last_value() const noexcept { return count_ > 0 ? values_[count_ - 1] : 0.0; }

private:
    vst3::ParamID id_ = 0;
    std::int32_t count_ = 0;
    std::int32_t offsets_[max_points] {};
    double values_[max_points] {};
};

class Vst3ParamChanges final : public Vst3Object<Vst3ParamChanges, vst3::IParameterChanges> {
public:
    static constexpr std::int32_t max_queues = 512;

    Vst3ParamChanges();

    vst3::tresult queryInterface(vst3::TUIDPtr iid, void** obj) override;
    std::int32_t getParameterCount() override { return count_; }
    vst3::IParamValueQueue* getParameterData(std::int32_t index) override;
    vst3::IParamValueQueue* addParameterData(const vst3::ParamID* id, std::int32_t* index) override;

    /** Every queue in use loses its points; none stays in use.  [audio] */
    void clear() noexcept;
    /** The queue of `id`, taking a fresh one when needed; none when all 512
        are in use.  [audio] */
    Vst3ParamQueue* find_or_add(vst3::ParamID id) noexcept;
    Vst3ParamQueue& queue(std::int32_t index) noexcept { return *pool_[static_cast<std::size_t>(index)]; }

private:
    friend class Vst3Object<Vst3ParamChanges, vst3::IParameterChanges>;
    ~Vst3ParamChanges();

    std::vector<Vst3ParamQueue*> pool_;
    std::int32_t count_ = 0;
};

class Vst3Events final : public Vst3Object<Vst3Events, vst3::IEventList> {
public:
    static constexpr std::size_t max_events = 512;

    Vst3Events() { events_.reserve(max_events); }

    vst3::tresult queryInterface(vst3::TUIDPtr iid, void** obj) override;
    std::int32_t getEventCount() override { return static_cast<std::int32_t>(events_.size()); }
    vst3::tresult getEvent(std::int32_t index, vst3::Event* e) override;
    vst3::tresult addEvent(vst3::Event* e) override;

    void clear() noexcept { events_.clear(); }
    /** Appends within the storage made at creation; beyond 512 the event
        is dropped.  [audio] */
    void append(const vst3::Event& e) noexcept {
        if (events_.size() < max_events)
            events_.push_back(e);
    }
    std::span<const vst3::Event> events() const noexcept { return events_; }

private:
    std::vector<vst3::Event> events_;
};

} // namespace orvella::plugins
