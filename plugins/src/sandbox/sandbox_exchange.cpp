/*
 * Passes audio blocks between two processes through one shared memory file. The sending side fills
 * the input with write_block and announces it with post. The other side wakes in wait_for_request,
 * works in the same left and right buffers and calls finish. await_answer then lets read_block
 * copy the result out. Two counters, the request number and the done number, are all that orders
 * these steps: everything else is stored with plain copies or relaxed stores before the counter
 * that announces it. Both sides must derive the layout from the same max_frames.
 */
#include "orvella/plugins/sandbox_exchange.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace orvella::plugins::sandbox {

namespace {

// Byte offsets of the 32-bit header words. post alone advances k_request and finish alone sets
// k_done; the other words describe the block and count only after an acquire load of one of those
// two.
constexpr std::size_t k_request = 0;
constexpr std::size_t k_done = 4;
constexpr std::size_t k_frames = 8;
constexpr std::size_t k_param_count = 12;
constexpr std::size_t k_midi_count = 16;
constexpr std::size_t k_param_out_count = 20;
constexpr std::size_t k_sidechain = 24;
constexpr std::size_t k_header = 64;
// Room for one entry table: 256 parameter entries of 16 bytes, or 512 MIDI entries of 8. The
// k_exchange entry limits must stay within this, or a table would run into the next area.
constexpr std::size_t k_area = 4096;
constexpr std::size_t k_transport_bytes = 56;
constexpr int k_spins = 256;

std::size_t round_up_64(std::size_t n) { return (n + 63) / 64 * 64; }

// The builtins work on plain words inside the mapping. An acquire load that sees a release store
// also sees everything the writer stored before it; the relaxed pair has no such effect and leans
// on the two counters.
std::uint32_t load_acquire(const std::uint32_t* w) { return __atomic_load_n(w, __ATOMIC_ACQUIRE); }
std::uint32_t load_relaxed(const std::uint32_t* w) { return __atomic_load_n(w, __ATOMIC_RELAXED); }
void store_release(std::uint32_t* w, std::uint32_t v) { __atomic_store_n(w, v, __ATOMIC_RELEASE); }
void store_relaxed(std::uint32_t* w, std::uint32_t v) { __atomic_store_n(w, v, __ATOMIC_RELAXED); }

void cpu_pause() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

std::string system_error_text(int error) { return std::strerror(error); }

std::atomic<std::uint32_t> g_name_counter{ 0 };

} // namespace

// A folder that cannot be examined counts as missing, because the error goes into ec instead of
// being thrown. Without the preferred folder, both processes need the same TMPDIR to find the same
// file.
std::filesystem::path shm_folder(const std::filesystem::path& preferred) {
    std::error_code ec;
    if (std::filesystem::is_directory(preferred, ec))
        return preferred;
    const char* tmp = std::getenv("TMPDIR");
    if (tmp != nullptr && *tmp != '\0')
        return tmp;
    return "/tmp";
}

std::filesystem::path shm_path(std::string_view name) { return shm_folder("/dev/shm") / std::string(name); }

// Gives for example "orvella-4711-0-250". The process id separates running processes, the counter
// separates names made within one, and the nanoseconds make a clash with a leftover file unlikely.
// A clash would make the exclusive create in open fail.
std::string make_shm_name(std::uint32_t nanoseconds) {
    std::uint32_t counter = g_name_counter.fetch_add(1, std::memory_order_relaxed);
    return "orvella-" + std::to_string(::getpid()) + "-" + std::to_string(counter) + "-" +
           std::to_string(nanoseconds);
}

std::string make_shm_name() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // A clock before 1970 has no sub-second part worth keeping.
    std::uint32_t nanos = now.tv_sec < 0 ? 0 : static_cast<std::uint32_t>(now.tv_nsec);
    return make_shm_name(nanos);
}

// ---- SharedMemory -----------------------------------------------------------

Result<SharedMemory> SharedMemory::open(std::string_view name, std::size_t size, bool create) {
    std::filesystem::path path = shm_path(name);
    // [in place] shared memory with the sandbox: made exclusively by the side that creates it; no file of the user's.
    int flags = O_RDWR | O_CLOEXEC | (create ? O_CREAT | O_EXCL : 0);
    int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0)
        return fail("shared memory " + path.string() + ": " + system_error_text(errno));
    // Takes the error number by value, before close and unlink can overwrite errno. Only the side
    // that created the file removes it.
    auto give_up = [&](int error) {
        ::close(fd);
        if (create)
            ::unlink(path.c_str());
        return system_error_text(error);
    };
    // A new file is empty and must be grown before it is mapped. The added bytes read as zero, so
    // both counters start at 0.
    if (create) {
        int r = 0;
        do
            r = ::ftruncate(fd, static_cast<off_t>(size));
        while (r != 0 && errno == EINTR);
        if (r != 0)
            return fail(give_up(errno));
    } else {
        struct stat st{};
        if (::fstat(fd, &st) != 0)
            return fail(give_up(errno));
        // Touching mapped pages beyond the end of a file raises SIGBUS, so a short file is refused
        // before mapping.
        if (static_cast<std::size_t>(st.st_size) < size) {
            ::close(fd);
            return fail("shared memory " + path.string() + " is too small");
        }
    }
    // [streams] shared memory with the sandbox, not a file of the user's.
    void* address = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (address == MAP_FAILED)
        return fail(give_up(errno));
    ::close(fd);
    return SharedMemory(std::string(name), static_cast<std::byte*>(address), size, create);
}

// The source keeps neither address nor ownership, so its destructor unmaps and unlinks nothing.
SharedMemory::SharedMemory(SharedMemory&& other) noexcept
    : name_(std::move(other.name_)), address_(std::exchange(other.address_, nullptr)),
      length_(std::exchange(other.length_, 0)), owner_(std::exchange(other.owner_, false)) {}

SharedMemory& SharedMemory::operator=(SharedMemory&& other) noexcept {
    if (this != &other) {
        release();
        name_ = std::move(other.name_);
        address_ = std::exchange(other.address_, nullptr);
        length_ = std::exchange(other.length_, 0);
        owner_ = std::exchange(other.owner_, false);
    }
    return *this;
}

SharedMemory::~SharedMemory() { release(); }

// May run twice, since the address and owner flag are cleared at the end. Unlinking removes only
// the name: a process that still has the file mapped keeps its memory.
void SharedMemory::release() noexcept {
    if (address_ != nullptr)
        ::munmap(address_, length_);
    if (owner_)
        ::unlink(shm_path(name_).c_str());  // already gone is fine
    address_ = nullptr;
    owner_ = false;
}

// ---- layout and waiting -------------------------------------------------------

ExchangeLayout ExchangeLayout::for_frames(std::size_t max_frames) noexcept {
    ExchangeLayout l;
    // Zero frames are laid out like one. For 512 frames a buffer takes 2048 bytes: left at 64,
    // right at 2112, side_left at 4160, side_right at 6208, params_in at 8256, midi_in at 12352,
    // params_out at 16448, transport at 20544, size 20608.
    l.max_frames = std::max<std::size_t>(max_frames, 1);
    std::size_t buffer = round_up_64(4 * l.max_frames);
    l.left = k_header;
    l.right = l.left + buffer;
    l.side_left = l.right + buffer;
    l.side_right = l.side_left + buffer;
    l.params_in = l.side_right + buffer;
    l.midi_in = l.params_in + k_area;
    l.params_out = l.midi_in + k_area;
    l.transport = l.params_out + k_area;
    l.size = round_up_64(l.transport + k_transport_bytes);
    return l;
}

// Returns true once the word differs from value, false on timeout or stop. Spinning first catches
// a quick answer without a system call; stop and the deadline are looked at only after the spin,
// so even a zero timeout spins.
bool wait_for_change(const std::uint32_t* word, std::uint32_t value, std::chrono::nanoseconds timeout,
                     const std::atomic<bool>* stop) noexcept {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (int i = 0; i < k_spins; ++i) {
        if (load_acquire(word) != value)
            return true;
        cpu_pause();
    }
    for (;;) {
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline || (stop != nullptr && stop->load(std::memory_order_acquire)))
            return false;
        auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now).count();
        // FUTEX_WAIT takes a relative time, computed anew each round: 1.5 s left gives 1 and
        // 500000000. The kernel sleeps only while the word still equals value, so a change just
        // before the call is not missed. A wake without a change goes round again.
        timespec relative{ static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000) };
        ::syscall(SYS_futex, word, FUTEX_WAIT, value, &relative, nullptr, 0);
        if (load_acquire(word) != value)
            return true;
    }
}

void wake_all(std::uint32_t* word) noexcept { ::syscall(SYS_futex, word, FUTEX_WAKE, 2147483647, nullptr, nullptr, 0); }

// ---- AudioExchange ------------------------------------------------------------

AudioExchange::AudioExchange(SharedMemory memory, const ExchangeLayout& layout)
    : memory_(std::move(memory)), layout_(layout) {
    // Atomic access needs whole words on 4-byte boundaries. The other areas are not checked here:
    // the memory must have been mapped with layout.size bytes.
    for (std::size_t offset : { k_request, k_done })
        if (offset + 4 > memory_.length() || reinterpret_cast<std::uintptr_t>(memory_.data() + offset) % 4 != 0)
            std::abort();
    request_ = word(k_request);
    done_ = word(k_done);
}

std::uint32_t* AudioExchange::word(std::size_t offset) const noexcept {
    return reinterpret_cast<std::uint32_t*>(memory_.data() + offset);
}

namespace {

// An empty block may come as spans without storage: memcpy must not see
// their null pointers, even for no bytes.
void copy_samples(float* to, const float* from, std::size_t count) noexcept {
    if (count > 0)
        std::memcpy(to, from, count * sizeof(float));
}

} // namespace

float* AudioExchange::samples(std::size_t offset) const noexcept {
    return reinterpret_cast<float*>(memory_.data() + offset);
}

// Belongs after await_previous and before post, because the child works in these same buffers.
// Audio is cut to max_frames, and changes and events beyond the entry limits are dropped. The
// result is the number of frames taken.
std::size_t AudioExchange::write_block(std::span<const float> left, std::span<const float> right,
                                       const SidechainBuffers* sidechain, std::span<const ParamChange> changes,
                                       std::span<const dsp::MidiEvent> events,
                                       const PluginTransport& transport) noexcept {
    std::size_t frames = std::min({ left.size(), right.size(), layout_.max_frames });
    copy_samples(samples(layout_.left), left.data(), frames);
    copy_samples(samples(layout_.right), right.data(), frames);
    bool side = sidechain != nullptr;
    if (side) {
        std::size_t n = std::min({ sidechain->left.size(), sidechain->right.size(), layout_.max_frames });
        copy_samples(samples(layout_.side_left), sidechain->left.data(), n);
        copy_samples(samples(layout_.side_right), sidechain->right.data(), n);
    }
    store_relaxed(word(k_sidechain), side ? 1 : 0);

    std::size_t param_count = std::min(changes.size(), k_exchange_param_entries);
    std::byte* p = memory_.data() + layout_.params_in;
    for (std::size_t i = 0; i < param_count; ++i, p += 16) {
        std::uint32_t zero = 0;
        std::memcpy(p, &changes[i].id, 4);
        std::memcpy(p + 4, &zero, 4);
        std::memcpy(p + 8, &changes[i].value, 8);
    }
    store_relaxed(word(k_param_count), static_cast<std::uint32_t>(param_count));

    std::size_t midi_count = std::min(events.size(), k_exchange_midi_entries);
    std::byte* m = memory_.data() + layout_.midi_in;
    for (std::size_t i = 0; i < midi_count; ++i, m += 8) {
        // One byte each: status 144, data1 60 and data2 100 give 144 + 15360 + 6553600 = 6569104,
        // hex 643C90. read_events masks them apart again.
        std::uint32_t packed = events[i].status + events[i].data1 * 256u + events[i].data2 * 65536u;
        std::memcpy(m, &events[i].frame_offset, 4);
        std::memcpy(m + 4, &packed, 4);
    }
    store_relaxed(word(k_midi_count), static_cast<std::uint32_t>(midi_count));

    // Zeroed first, so the gaps at bytes 1 to 7 and 36 to 39 are defined. transport() uses the
    // same offsets, and the two must change together.
    std::byte record[k_transport_bytes]{};
    std::uint8_t playing = transport.playing ? 1 : 0;
    std::memcpy(record, &playing, 1);
    std::memcpy(record + 8, &transport.sample_position, 8);
    std::memcpy(record + 16, &transport.beat_position, 8);
    std::memcpy(record + 24, &transport.bar_start_beats, 8);
    std::memcpy(record + 32, &transport.bar_number, 4);
    std::memcpy(record + 40, &transport.tempo, 8);
    std::memcpy(record + 48, &transport.time_sig_numerator, 4);
    std::memcpy(record + 52, &transport.time_sig_denominator, 4);
    std::memcpy(memory_.data() + layout_.transport, record, k_transport_bytes);

    store_relaxed(word(k_frames), static_cast<std::uint32_t>(frames));
    return frames;
}

// counter is the number of the last block posted. With 7, done_ holds 6 while the child works and
// 7 once it has answered. With 0 and a fresh file the first test succeeds at once.
bool AudioExchange::await_previous(std::uint32_t counter, std::chrono::nanoseconds timeout) const noexcept {
    return load_acquire(done_) == counter || wait_for_change(done_, counter - 1, timeout, nullptr);
}

bool AudioExchange::post(std::uint32_t& counter, std::chrono::nanoseconds timeout) noexcept {
    // A late answer to the previous block must land before this block's
    // input is written, or the child would process a half-written block.
    if (load_acquire(done_) != counter && !wait_for_change(done_, counter - 1, timeout, nullptr))
        return false;
    counter += 1;
    // Publishes what write_block stored. The wake must come after the store, or the child could
    // wake, find the old number and sleep again.
    store_release(request_, counter);
    wake_all(request_);
    return true;
}

bool AudioExchange::await_answer(std::uint32_t counter, std::chrono::nanoseconds timeout) const noexcept {
    if (!wait_for_change(done_, counter - 1, timeout, nullptr))
        return false;
    return load_acquire(done_) == counter;
}

bool AudioExchange::answered(std::uint32_t counter) const noexcept { return load_acquire(done_) != counter - 1; }

// When post succeeds but the answer is late, counter has already advanced, so the next post begins
// by waiting for that answer.
bool AudioExchange::hand_over(std::uint32_t& counter, std::chrono::nanoseconds timeout) noexcept {
    return post(counter, timeout) && await_answer(counter, timeout);
}

// Call it only after the answer has arrived: the acquire load of done_ is what makes the relaxed
// load here sufficient. The samples come from the buffers the input went into, and the change
// count is limited to the table size before it steers the loop.
void AudioExchange::read_block(std::span<float> left, std::span<float> right, std::size_t frames,
                               ParamOut param_out) const noexcept {
    std::size_t n = std::min({ left.size(), right.size(), frames, layout_.max_frames });
    copy_samples(left.data(), samples(layout_.left), n);
    copy_samples(right.data(), samples(layout_.right), n);
    std::size_t count = std::min<std::size_t>(load_relaxed(word(k_param_out_count)), k_exchange_param_entries);
    const std::byte* p = memory_.data() + layout_.params_out;
    for (std::size_t i = 0; i < count; ++i, p += 16) {
        std::uint32_t id = 0;
        double value = 0.0;
        std::memcpy(&id, p, 4);
        std::memcpy(&value, p + 8, 8);
        param_out(id, value);
    }
}

std::uint32_t AudioExchange::request_number() const noexcept { return load_acquire(request_); }

bool AudioExchange::wait_for_request(std::uint32_t served, std::chrono::nanoseconds timeout,
                                     const std::atomic<bool>* stop) const noexcept {
    return wait_for_change(request_, served, timeout, stop);
}

// Limited to max_frames so that the spans built from it stay inside their buffers whatever the
// word holds.
std::size_t AudioExchange::frames() const noexcept {
    return std::min<std::size_t>(load_relaxed(word(k_frames)), layout_.max_frames);
}

std::span<float> AudioExchange::left() const noexcept { return { samples(layout_.left), frames() }; }
std::span<float> AudioExchange::right() const noexcept { return { samples(layout_.right), frames() }; }

SidechainBuffers AudioExchange::sidechain() const noexcept {
    if (load_relaxed(word(k_sidechain)) == 0)
        return {};
    return { { samples(layout_.side_left), frames() }, { samples(layout_.side_right), frames() } };
}

std::size_t AudioExchange::read_changes(std::span<ParamChange> out) const noexcept {
    std::size_t count = std::min({ static_cast<std::size_t>(load_relaxed(word(k_param_count))),
                                   k_exchange_param_entries, out.size() });
    const std::byte* p = memory_.data() + layout_.params_in;
    for (std::size_t i = 0; i < count; ++i, p += 16) {
        std::memcpy(&out[i].id, p, 4);
        std::memcpy(&out[i].value, p + 8, 8);
    }
    return count;
}

std::size_t AudioExchange::read_events(std::span<dsp::MidiEvent> out) const noexcept {
    std::size_t count = std::min({ static_cast<std::size_t>(load_relaxed(word(k_midi_count))),
                                   k_exchange_midi_entries, out.size() });
    const std::byte* m = memory_.data() + layout_.midi_in;
    for (std::size_t i = 0; i < count; ++i, m += 8) {
        std::uint32_t packed = 0;
        std::memcpy(&out[i].frame_offset, m, 4);
        std::memcpy(&packed, m + 4, 4);
        out[i].status = static_cast<std::uint8_t>(packed & 0xFF);
        out[i].data1 = static_cast<std::uint8_t>((packed >> 8) & 0xFF);
        out[i].data2 = static_cast<std::uint8_t>((packed >> 16) & 0xFF);
    }
    return count;
}

PluginTransport AudioExchange::transport() const noexcept {
    const std::byte* r = memory_.data() + layout_.transport;
    PluginTransport t;
    std::uint8_t playing = 0;
    std::memcpy(&playing, r, 1);
    t.playing = playing != 0;
    std::memcpy(&t.sample_position, r + 8, 8);
    std::memcpy(&t.beat_position, r + 16, 8);
    std::memcpy(&t.bar_start_beats, r + 24, 8);
    std::memcpy(&t.bar_number, r + 32, 4);
    std::memcpy(&t.tempo, r + 40, 8);
    std::memcpy(&t.time_sig_numerator, r + 48, 4);
    std::memcpy(&t.time_sig_denominator, r + 52, 4);
    return t;
}

// Call it for every block before finish, even with no changes. The count stays in shared memory,
// so read_block would otherwise report the previous block's entries again.
void AudioExchange::write_changes_out(std::span<const ParamChange> changes) noexcept {
    std::size_t count = std::min(changes.size(), k_exchange_param_entries);
    std::byte* p = memory_.data() + layout_.params_out;
    for (std::size_t i = 0; i < count; ++i, p += 16) {
        std::uint32_t zero = 0;
        std::memcpy(p, &changes[i].id, 4);
        std::memcpy(p + 4, &zero, 4);
        std::memcpy(p + 8, &changes[i].value, 8);
    }
    store_relaxed(word(k_param_out_count), static_cast<std::uint32_t>(count));
}

// The release store publishes the processed samples and outgoing changes, so it must be the
// child's last step for a block.
void AudioExchange::finish(std::uint32_t served) noexcept {
    store_release(done_, served);
    wake_all(done_);
}

// Leaves the request number as it is. The child wakes, finds no new block and looks at its stop
// flag, so that flag must be set before this call.
void AudioExchange::wake_waiting_child() noexcept { wake_all(request_); }

} // namespace orvella::plugins::sandbox
