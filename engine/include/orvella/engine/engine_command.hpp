#pragma once
/** What travels between the `Engine` (interface thread) and its processor
    (audio thread): `EngineCommand`s one way, `RetiredObject`s back.

    Payloads change owner with the push; the audio side never allocates or
    frees them: everything it releases goes back as a RetiredObject and is
    freed on the interface thread.  [any] */

#include "orvella/engine/chunk_runner.hpp"
#include "orvella/engine/recorder_sink.hpp"
#include "orvella/engine/ring.hpp"
#include "orvella/engine/schedule.hpp"
#include "orvella/engine/tempo.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace orvella::engine {

using LoopRange = std::pair<std::uint64_t, std::uint64_t>;

struct EngineCommand {
    enum class Kind : std::uint8_t {
        NewSchedule,
        Play,
        PlayWithCountIn,
        Stop,
        Seek,
        ResetNodes,
        SetLoop,
        SetTempoMap,
        SetRecorder,
        SetAutomation,
    };
    Kind kind = Kind::Play;
    std::uint64_t value = 0;              // PlayWithCountIn frames, Seek position
    std::optional<LoopRange> loop {};     // SetLoop
    std::unique_ptr<Schedule> schedule {};  // NewSchedule
    SharedTempoMap tempo_map {};          // SetTempoMap
    std::unique_ptr<RecorderSink> recorder {};       // SetRecorder (may be empty)
    std::unique_ptr<AutomationTable> automation {};  // SetAutomation (may be empty)

    static EngineCommand play() { return { Kind::Play }; }
    static EngineCommand play_with_count_in(std::uint64_t frames) {
        EngineCommand c { Kind::PlayWithCountIn };
        c.value = frames;
        return c;
    }
    static EngineCommand stop() { return { Kind::Stop }; }
    static EngineCommand seek(std::uint64_t position) {
        EngineCommand c { Kind::Seek };
        c.value = position;
        return c;
    }
    static EngineCommand reset_nodes() { return { Kind::ResetNodes }; }
    static EngineCommand set_loop(std::optional<LoopRange> loop) {
        EngineCommand c { Kind::SetLoop };
        c.loop = loop;
        return c;
    }
    static EngineCommand set_tempo_map(SharedTempoMap map) {
        EngineCommand c { Kind::SetTempoMap };
        c.tempo_map = std::move(map);
        return c;
    }
    static EngineCommand set_recorder(std::unique_ptr<RecorderSink> sink) {
        EngineCommand c { Kind::SetRecorder };
        c.recorder = std::move(sink);
        return c;
    }
    static EngineCommand set_automation(std::unique_ptr<AutomationTable> table) {
        EngineCommand c { Kind::SetAutomation };
        c.automation = std::move(table);
        return c;
    }
    static EngineCommand new_schedule(std::unique_ptr<Schedule> schedule) {
        EngineCommand c { Kind::NewSchedule };
        c.schedule = std::move(schedule);
        return c;
    }
};

struct RetiredObject {
    enum class Kind : std::uint8_t { OldSchedule, OldTempoMap, OldRecorder, OldAutomation, FinalSchedule };
    Kind kind = Kind::OldSchedule;
    std::unique_ptr<Schedule> schedule {};
    SharedTempoMap tempo_map {};
    std::unique_ptr<RecorderSink> recorder {};
    std::unique_ptr<AutomationTable> automation {};
};

inline constexpr std::size_t k_command_ring_slots = 256;
inline constexpr std::size_t k_return_ring_slots = 256;

using CommandProducer = RingProducer<EngineCommand>;
using CommandConsumer = RingConsumer<EngineCommand>;
using ReturnProducer = RingProducer<RetiredObject>;
using ReturnConsumer = RingConsumer<RetiredObject>;

} // namespace orvella::engine
