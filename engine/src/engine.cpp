#include "orvella/engine/engine.hpp"

#include <spdlog/spdlog.h>

namespace orvella::engine {

Engine Engine::initial_state(std::optional<std::size_t> workers) {
    Engine e;
    e.workers = workers;
    e.transport = std::make_shared<TransportCell>();
    e.tempo_map = std::make_shared<const TempoMap>(TempoMap::constant(4, 4, 120.0));
    return e;
}

Engine::~Engine() = default;

void Engine::send(EngineCommand command) {
    if (!commands)
        return;
    if (!commands.push(std::move(command)))
        spdlog::error("engine command queue full");
}

void Engine::prepare_nodes(std::uint32_t sample_rate, std::size_t max_frames) {
    for (auto& [id, entry] : graph.nodes())
        if (entry.node)
            entry.node->prepare(sample_rate, max_frames);
}

InFlight Engine::in_flight_of(const Schedule& schedule) {
    InFlight map;
    for (std::size_t i = 0; i < schedule.entries.size(); ++i) {
        const ScheduledNode& e = schedule.entries[i];
        if (e.kind == NodeKind::Processing && (e.node || e.take_over))
            map.emplace(e.id, i);
    }
    return map;
}

void Engine::replace_processor() {
    reclaim_retired();
    if (!commands)
        return;
    prepare_nodes(stream_rate, static_cast<std::size_t>(max_block));
    auto schedule = Schedule::compile(graph, in_flight, static_cast<std::size_t>(max_block));
    InFlight next = in_flight_of(*schedule);
    transport->output_latency.store(schedule->output_latency);
    EngineCommand command = EngineCommand::new_schedule(std::move(schedule));
    if (!commands.push(std::move(command))) {
        spdlog::warn("engine command queue full, graph change dropped");
        restore_nodes(*command.schedule);
        return;
    }
    in_flight = std::move(next);
}

void Engine::restore_nodes(Schedule& schedule) {
    for (ScheduledNode& e : schedule.entries) {
        if (!e.node)
            continue;
        if (NodeEntry* entry = graph.find(e.id))
            entry->node = std::move(e.node);
        else
            e.node.reset();
    }
}

void Engine::drain(ReturnConsumer& ring, bool current) {
    std::vector<std::unique_ptr<Schedule>> finals;
    while (auto item = ring.pop()) {
        if (item->kind == RetiredObject::Kind::FinalSchedule)
            finals.push_back(std::move(item->schedule));
        // Everything else is freed as `item` goes out of scope.
    }
    for (auto& schedule : finals) {
        restore_nodes(*schedule);
        // Only the current processor's final schedule empties the audio side;
        // an earlier processor's nodes were already left out of `in_flight`.
        if (current)
            in_flight.clear();
    }
}

void Engine::reclaim_retired() {
    for (auto it = previous_returns.begin(); it != previous_returns.end();) {
        // Read the flag before draining: an item pushed before the producer
        // was dropped is then certain to be drained.
        const bool gone = it->producer_dropped();
        drain(*it, false);
        it = gone ? previous_returns.erase(it) : it + 1;
    }
    if (!returns)
        return;
    const bool gone = returns.producer_dropped();
    drain(returns, true);
    if (gone) {
        returns = ReturnConsumer();
        commands = CommandProducer();
    }
}

void Engine::set_tempo_map(TempoMap map) {
    tempo_map = std::make_shared<const TempoMap>(std::move(map));
    send(EngineCommand::set_tempo_map(tempo_map));
}

} // namespace orvella::engine
