/*
 * Predicts how loud a mono track gets once its mix moves are applied, by rendering it through the
 * processors themselves. The moves are first turned into processor settings in a fixed order:
 * channel, eq, deesser, transient. The gained signal then passes through them in that order, in
 * place on one pair of buffers, so a later processor hears what the earlier ones made of it. The
 * meter reads the buffers after the last one.
 */
#include "orvella/dsp/loudness_with_moves.hpp"

#include "orvella/dsp/loudness_meter.hpp"
#include "orvella/dsp/processor_factory.hpp"
#include "orvella/dsp/processor_registry.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace orvella::dsp {
namespace {

constexpr std::size_t k_block = 256;

// The cut's depth is written once, as gain or as range. With n = 1, a dynamic cut of -6 dB at -30
// dB gives b1_gain 0, b1_dyn 1, b1_thresh -30 and b1_range -6; a fixed one gives b1_gain -6 and
// b1_dyn 0.
void add_cut_band(std::vector<std::pair<std::string, float>>& params, int n, const CutMove& cut, bool shelf) {
    const std::string b = "b" + std::to_string(n) + "_";
    params.emplace_back(b + "used", 1.0f);
    params.emplace_back(b + "type", shelf ? 1.0f : 0.0f); // low shelf for plosives, else bell
    params.emplace_back(b + "freq", cut.freq_hz);
    params.emplace_back(b + "q", shelf ? 0.7f : 5.0f);
    params.emplace_back(b + "gain", cut.dynamic ? 0.0f : cut.gain_db);
    params.emplace_back(b + "dyn", cut.dynamic ? 1.0f : 0.0f);
    if (cut.dynamic) {
        params.emplace_back(b + "thresh", cut.threshold_db);
        params.emplace_back(b + "range", cut.gain_db);
    }
}

} // namespace

// Resonance and plosive cuts add up as bands numbered from 1, but a later de-esser or transients
// move replaces an earlier one.
std::vector<MoveProcessor> processors_for_moves(std::span<const MixMove> moves) {
    MoveProcessor channel { "channel", {} }, eq { "eq", {} };
    std::optional<DeEsserMove> deesser;
    std::optional<TransientsMove> transient;
    int bands = 0;
    for (const MixMove& move : moves) {
        for (const auto& [id, value] : move.strip_params())
            channel.params.emplace_back(id, value);
        if (const auto* r = move.as<ResonanceMove>())
            add_cut_band(eq.params, ++bands, *r, false);
        else if (const auto* p = move.as<PlosivesMove>())
            add_cut_band(eq.params, ++bands, *p, true);
        else if (const auto* d = move.as<DeEsserMove>())
            deesser = *d;
        else if (const auto* t = move.as<TransientsMove>())
            transient = *t;
    }
    std::vector<MoveProcessor> out;
    // The channel goes out even with no settings, so the result is never empty.
    out.push_back(std::move(channel));
    if (bands > 0)
        out.push_back(std::move(eq));
    if (deesser)
        out.push_back({ "deesser",
                        { { "frequency", deesser->freq_hz }, { "threshold", deesser->threshold_db },
                          { "range", deesser->range_db }, { "mode", 0.0f }, { "detector", 0.0f },
                          { "relative", 1.0f }, { "lookahead", 2.0f } } });
    if (transient)
        out.push_back({ "transient",
                        { { "attack", transient->attack_pct }, { "sustain", transient->sustain_pct },
                          { "speed", 10.0f }, { "clip", 1.0f }, { "sc_hpf", 60.0f } } });
    return out;
}

float loudness_with_moves(std::span<const float> mono, std::uint32_t rate, std::span<const MixMove> moves,
                          float gain_db, const ProcessorMaker& make) {
    const auto gain = static_cast<float>(std::pow(10.0, static_cast<double>(gain_db) / 20.0));
    std::vector<float> left(mono.size());
    for (std::size_t i = 0; i < mono.size(); ++i)
        left[i] = mono[i] * gain;
    std::vector<float> right = left;

    for (const MoveProcessor& settings : processors_for_moves(moves)) {
        std::unique_ptr<Processor> processor = make ? make(settings.id) : create_processor(settings.id);
        // A processor that cannot be made is left out, and the signal goes on to the next one
        // unchanged.
        if (!processor)
            continue;
        processor->prepare(rate, k_block);
        processor->set_display(false);
        if (const ProcessorDescriptor* descriptor = find_descriptor(settings.id))
            for (const auto& setting : settings.params) {
                const auto& params = descriptor->params;
                // The index set_param takes is the setting's position in the descriptor's list; an
                // id missing there is dropped.
                const auto it = std::find_if(params.begin(), params.end(),
                                             [&](const ParamSpec& p) { return p.id == setting.first; });
                if (it != params.end())
                    processor->set_param(static_cast<std::size_t>(it - params.begin()), setting.second);
            }
        // The last block may be short: 600 samples run as 256, 256 and 88.
        for (std::size_t at = 0; at < left.size(); at += k_block) {
            const std::size_t n = std::min(k_block, left.size() - at);
            processor->process(std::span<float>(left).subspan(at, n), std::span<float>(right).subspan(at, n));
        }
    }

    LoudnessMeter meter(rate);
    meter.push_block(left, right);
    return meter.integrated();
}

} // namespace orvella::dsp
