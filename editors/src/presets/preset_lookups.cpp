#include <orvella/editors/presets/preset_lookups.hpp>

#include <orvella/editors/presets/factory_presets.hpp>
#include <orvella/editors/presets/preset_store.hpp>

#include <array>
#include <atomic>

namespace orvella::editors {

namespace {

constexpr std::array<std::string_view, 3> instrument_ids = { "synth", "drums", "trigger" };

// Written once at start and read from any thread afterwards; an atomic slot
// keeps a late registration (a test's fixture) safe as well.
std::array<std::atomic<InstrumentPresetTable>, instrument_ids.size()> instrument_tables{};

/** The slot of one of the three instruments, or null for any other id. */
std::atomic<InstrumentPresetTable>* instrument_slot(std::string_view processor_id) {
    for (std::size_t i = 0; i < instrument_ids.size(); ++i) {
        if (instrument_ids[i] == processor_id)
            return &instrument_tables[i];
    }
    return nullptr;
}

/** An instrument's registered list, empty while none is registered. */
std::vector<Preset> instrument_presets(const std::atomic<InstrumentPresetTable>& slot) {
    const InstrumentPresetTable table = slot.load(std::memory_order_acquire);
    return table != nullptr ? table() : std::vector<Preset>{};
}

} // namespace

bool register_instrument_presets(std::string_view processor_id, InstrumentPresetTable table) {
    auto* slot = instrument_slot(processor_id);
    if (slot == nullptr)
        return false;
    slot->store(table, std::memory_order_release);
    return true;
}

std::vector<FactoryPresetEntry> factory_preset_table(std::string_view processor_id) {
    const auto* slot = instrument_slot(processor_id);
    std::vector<Preset> presets = slot != nullptr ? instrument_presets(*slot) : factory_presets(processor_id);
    std::vector<FactoryPresetEntry> table;
    table.reserve(presets.size());
    for (Preset& preset : presets)
        table.emplace_back(std::move(preset.name), std::move(preset.params));
    return table;
}

std::vector<Preset> preset_names(const std::optional<std::filesystem::path>& presets, std::string_view processor_id) {
    const auto* slot = instrument_slot(processor_id);
    std::vector<Preset> built_in = slot != nullptr ? instrument_presets(*slot) : default_preset(processor_id);
    return list_presets(presets, processor_id, std::move(built_in));
}

} // namespace orvella::editors
