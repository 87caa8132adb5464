#pragma once
/** What an LV2 instance shares with its processor and its editor: the
    port list, the shared value cells, the worker rings and the features
    handed to the plug-in.  [ui] unless marked */

#include "lv2/lilv_api.hpp"

#include <lv2/options/options.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvella::plugins {

enum class PortKind { AudioIn, AudioOut, ControlIn, ControlOut, AtomIn, AtomOut, Other };

struct Lv2Port {
    std::string name;
    std::uint32_t index = 0;
    float min = 0.0f;
    float max = 1.0f;
    float default_value = 0.0f;
    bool stepped = false;
    bool hidden = false;
    bool reports_latency = false;
    bool midi = false;  // an atom input that takes MIDI events
    PortKind kind = PortKind::Other;
};

/** The values both sides see: the main thread writes control inputs, the
    processor writes control outputs and the latency; plain 32-bit cells, the
    last write wins. `running` is set while a processor exists. */
static_assert(std::atomic<float>::is_always_lock_free && sizeof(std::atomic<float>) == 4,
              "the shared cells are plain 32-bit cells, never a lock");

struct Lv2Cells {
    explicit Lv2Cells(std::size_t ports) : controls(ports) {}
    std::vector<std::atomic<float>> controls;  // one per port, by port index
    std::atomic<float> latency { 0.0f };
    std::atomic<bool> running { false };
};

/** One work request or answer: the payload and its length. */
struct WorkItem {
    static constexpr std::size_t capacity = 1024;
    std::uint8_t payload[capacity];
    std::uint64_t length;
};

/** A wait-free ring of 64 work items with one producer and one consumer. */
class WorkRing {
public:
    static constexpr std::size_t slots = 64;
    WorkRing() : items_(std::make_unique<WorkItem[]>(slots)) {}

    /** False when full. The payload is zero-filled past `size`.  [producer] */
    bool push(const void* data, std::uint32_t size) noexcept;
    /** False when empty.  [consumer] */
    bool pop(WorkItem& out) noexcept;
    bool empty() const noexcept { return head_.load(std::memory_order_acquire) == tail_.load(std::memory_order_acquire); }

private:
    std::unique_ptr<WorkItem[]> items_;
    std::atomic<std::uint64_t> head_ { 0 };  // next to write
    std::atomic<std::uint64_t> tail_ { 0 };  // next to read
};

/** The schedule function given to the plug-in, and the respond function
    given to its work function: the handle is the ring to push into. 1 for a
    NULL handle, 2 for an item that does not fit or a full ring.  [any] */
LV2_Worker_Status schedule_work(LV2_Worker_Schedule_Handle handle, std::uint32_t size, const void* data);

/** What one LV2 instance of the plug-in received, kept as long as it lives.
    Built in place: the feature list points into the record. */
struct Lv2Features {
    Lv2Features(std::uint32_t sample_rate, std::size_t max_frames);
    Lv2Features(const Lv2Features&) = delete;
    Lv2Features& operator=(const Lv2Features&) = delete;

    LV2_URID_Map map {};
    LV2_URID_Unmap unmap {};
    LV2_Worker_Schedule schedule {};
    std::shared_ptr<WorkRing> requests = std::make_shared<WorkRing>();
    std::shared_ptr<WorkRing> responses = std::make_shared<WorkRing>();
    std::uint32_t min_block = 1;
    std::uint32_t max_block = 1;
    float sample_rate = 48000.0f;
    LV2_Options_Option options[5] {};
    LV2_Feature features[5] {};
    const LV2_Feature* list[6] {};
};

} // namespace orvella::plugins
