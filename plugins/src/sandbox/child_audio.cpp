#include "sandbox/child_audio.hpp"

#include "orvella/core/realtime_alloc.hpp"
#include "orvella/core/realtime_priority.hpp"

#include <array>
#include <chrono>
#include <vector>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace orvella::plugins::sandbox {

namespace {

constexpr int k_audio_priority = 70;
constexpr auto k_wait_slice = std::chrono::milliseconds(100);

/** Flush-to-zero and denormals-are-zero for the life of the object; the
    register is written only when a bit was missing, and put back as found. */
class DenormalsOff {
public:
    DenormalsOff() noexcept {
#if defined(__SSE__)
        saved_ = _mm_getcsr();
        const unsigned wanted = saved_ | k_flush_to_zero | k_denormals_are_zero;
        if (wanted != saved_)
            _mm_setcsr(wanted);
#endif
    }
    ~DenormalsOff() {
#if defined(__SSE__)
        if (_mm_getcsr() != saved_)
            _mm_setcsr(saved_);
#endif
    }
    DenormalsOff(const DenormalsOff&) = delete;
    DenormalsOff& operator=(const DenormalsOff&) = delete;

private:
    static constexpr unsigned k_flush_to_zero = 0x8000;
    static constexpr unsigned k_denormals_are_zero = 0x0040;
    unsigned saved_ = 0;
};

/** The plug-in's own changes of one block, in room fixed at the start. */
struct ChangesOut {
    std::array<ParamChange, k_exchange_param_entries> entries{};
    std::size_t count = 0;

    static void add(void* context, std::uint32_t id, double value) noexcept {
        auto& self = *static_cast<ChangesOut*>(context);
        if (self.count < self.entries.size())
            self.entries[self.count++] = ParamChange{ id, value };
    }
};

} // namespace

void plugin_audio_loop(ChildAudioStart start) {
    (void)set_realtime_priority(k_audio_priority);
    const DenormalsOff denormals;

    AudioExchange& exchange = *start.exchange;
    const std::atomic<bool>& stop = *start.stop;
    PluginProcessor& processor = *start.processor;
    std::vector<ParamChange> changes(k_exchange_param_entries);
    std::vector<dsp::MidiEvent> events(k_exchange_midi_entries);
    auto out = std::make_unique<ChangesOut>();
    const ParamOut param_out(&ChangesOut::add, out.get());

    std::uint32_t served = start.last_served;
    {
    const rt::NoAllocScope no_alloc;
    while (!stop.load(std::memory_order_acquire)) {
        if (!exchange.wait_for_request(served, k_wait_slice, &stop))
            continue;
        // The parent may have given up on blocks while this one was busy:
        // the current inputs are processed once and the newest number answered.
        served = exchange.request_number();
        const std::size_t change_count = exchange.read_changes(changes);
        const std::size_t event_count = exchange.read_events(events);
        processor.set_transport(exchange.transport());
        out->count = 0;
        const auto in_changes = std::span<const ParamChange>(changes).first(change_count);
        const auto in_events = std::span<const dsp::MidiEvent>(events).first(event_count);
        const SidechainBuffers side = exchange.sidechain();
        if (!side.left.empty() || !side.right.empty())
            processor.process_sidechain(exchange.left(), exchange.right(), side, in_changes, in_events, param_out);
        else
            processor.process(exchange.left(), exchange.right(), in_changes, in_events, param_out);
        exchange.write_changes_out(std::span<const ParamChange>(out->entries).first(out->count));
        exchange.finish(served);
    }
    }
    // The processor goes before the main thread deactivates the instance.
    start.processor.reset();
}

} // namespace orvella::plugins::sandbox
