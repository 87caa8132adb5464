#pragma once
/** The audio exchange between the program and a sandboxed plug-in's child
    process: one shared-memory file per activation holding a header of 32-bit
    words, the four sample buffers, the parameter and MIDI areas and the
    transport record. The program hands a block over by raising the `request`
    word; the child answers by raising `done` to the same number. Numbers
    wrap modulo 2^32. Both processes wait on the words with futexes without
    the private flag, since the words are shared between processes.  [audio]
    unless marked otherwise. */

#include "orvella/plugins/plugin_processor.hpp"

#include "orvella/core/result.hpp"
#include "orvella/dsp/processor.hpp"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace orvella::plugins::sandbox {

/** The folder of the exchange files: `preferred` when it is a directory,
    else `TMPDIR`, else "/tmp".  [any] */
std::filesystem::path shm_folder(const std::filesystem::path& preferred);
/** `shm_folder("/dev/shm")` joined with the name; both processes compute
    it the same way, only the name crosses between them.  [any] */
std::filesystem::path shm_path(std::string_view name);
/** "orvella-{pid}-{counter}-{nanoseconds}" with a process-wide counter, so
    two names made in one nanosecond still differ.  [any] */
std::string make_shm_name(std::uint32_t nanoseconds);
/** As above with the sub-second part of the wall clock.  [any] */
std::string make_shm_name();

/** One mapped shared-memory file; the owner (its creator) deletes the file
    when the object goes. Move only.  [any] */
class SharedMemory {
public:
    /** Creating fails if the file exists; opening maps `size` bytes of a
        file that holds at least that many. */
    static Result<SharedMemory> open(std::string_view name, std::size_t size, bool create);

    SharedMemory(SharedMemory&& other) noexcept;
    SharedMemory& operator=(SharedMemory&& other) noexcept;
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;
    ~SharedMemory();

    const std::string& name() const noexcept { return name_; }
    std::byte* data() const noexcept { return address_; }
    std::size_t length() const noexcept { return length_; }
    bool owner() const noexcept { return owner_; }

private:
    SharedMemory(std::string name, std::byte* address, std::size_t length, bool owner)
        : name_(std::move(name)), address_(address), length_(length), owner_(owner) {}
    void release() noexcept;

    std::string name_;
    std::byte* address_ = nullptr;
    std::size_t length_ = 0;
    bool owner_ = false;
};

/** Byte offsets inside the file for blocks of up to `max_frames` frames;
    every region starts on a multiple of 64.  [any] */
struct ExchangeLayout {
    std::size_t max_frames = 1;  // 0 is raised to 1 so that both sides agree
    std::size_t left = 0;
    std::size_t right = 0;
    std::size_t side_left = 0;
    std::size_t side_right = 0;
    std::size_t params_in = 0;
    std::size_t midi_in = 0;
    std::size_t params_out = 0;
    std::size_t transport = 0;
    std::size_t size = 0;

    static ExchangeLayout for_frames(std::size_t max_frames) noexcept;
};

inline constexpr std::size_t k_exchange_param_entries = 256;
inline constexpr std::size_t k_exchange_midi_entries = 512;

/** True as soon as `word` differs from `value`; false when `timeout` ran
    out first or `stop` (may be null) was seen set. Spins briefly, then
    sleeps in the kernel. */
bool wait_for_change(const std::uint32_t* word, std::uint32_t value, std::chrono::nanoseconds timeout,
                     const std::atomic<bool>* stop) noexcept;
/** Wakes every process waiting on `word`. */
void wake_all(std::uint32_t* word) noexcept;

/** A mapped exchange file and the addresses inside it. */
class AudioExchange {
public:
    /** Ends the process when the header words do not lie inside the
        mapping: that is a fault of the caller, not of the input.  [any] */
    AudioExchange(SharedMemory memory, const ExchangeLayout& layout);

    const SharedMemory& memory() const noexcept { return memory_; }
    const ExchangeLayout& layout() const noexcept { return layout_; }

    // ---- program side ----
    /** Before a block is written: when the child is still on block
        `counter`, waits for it to finish, since it processes in place in
        the file. False: it did not within `timeout`; the block is given up
        and the file must not be touched. */
    bool await_previous(std::uint32_t counter, std::chrono::nanoseconds timeout) const noexcept;
    /** Copies one block in: the first min(left, right, max_frames) frames,
        the sidechain when given, up to 256 changes and 512 events, the
        transport. Gives the number of frames carried. */
    std::size_t write_block(std::span<const float> left, std::span<const float> right,
                            const SidechainBuffers* sidechain, std::span<const ParamChange> changes,
                            std::span<const dsp::MidiEvent> events, const PluginTransport& transport) noexcept;
    /** Hands block `counter` + 1 over without waiting for its answer;
        `counter` becomes its number. False: the child was still on block
        `counter` after `timeout`, and nothing was handed over. */
    bool post(std::uint32_t& counter, std::chrono::nanoseconds timeout) noexcept;
    /** Waits for the answer to block `counter`. False: it did not come
        within `timeout` (the child is late or gone); the block is given up. */
    bool await_answer(std::uint32_t counter, std::chrono::nanoseconds timeout) const noexcept;
    /** Whether the child has moved on from block `counter` - 1: the answer
        to block `counter` is in (or a later number is). Never waits. */
    bool answered(std::uint32_t counter) const noexcept;
    /** `post`, then `await_answer`: false when either gave up. */
    bool hand_over(std::uint32_t& counter, std::chrono::nanoseconds timeout) noexcept;
    /** After `hand_over` gave true: copies the processed frames back and
        reports up to 256 of the plug-in's own changes. */
    void read_block(std::span<float> left, std::span<float> right, std::size_t frames, ParamOut param_out) const noexcept;

    // ---- child side ----
    /** The `request` number when the file was opened: the last one served. */
    std::uint32_t request_number() const noexcept;
    /** Waits for a block after `served`; gives false on time-out or stop. */
    bool wait_for_request(std::uint32_t served, std::chrono::nanoseconds timeout,
                          const std::atomic<bool>* stop) const noexcept;
    std::size_t frames() const noexcept;
    std::span<float> left() const noexcept;
    std::span<float> right() const noexcept;
    /** Empty spans when the block carries no sidechain. */
    SidechainBuffers sidechain() const noexcept;
    std::size_t read_changes(std::span<ParamChange> out) const noexcept;
    std::size_t read_events(std::span<dsp::MidiEvent> out) const noexcept;
    PluginTransport transport() const noexcept;
    /** Stores the plug-in's own changes of this block (at most 256). */
    void write_changes_out(std::span<const ParamChange> changes) noexcept;
    /** Publishes `done` := `served` and wakes the program. */
    void finish(std::uint32_t served) noexcept;
    /** Wakes a thread sleeping in `wait_for_request`, for a stop. */
    void wake_waiting_child() noexcept;

private:
    std::uint32_t* word(std::size_t offset) const noexcept;
    float* samples(std::size_t offset) const noexcept;

    SharedMemory memory_;
    ExchangeLayout layout_;
    std::uint32_t* request_ = nullptr;
    std::uint32_t* done_ = nullptr;
};

} // namespace orvella::plugins::sandbox
