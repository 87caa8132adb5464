#pragma once
/** The metronome: a node without inputs whose two outputs go straight to
    the hardware output, so the click is never part of the mix or of a
    recording. Clicks land sample-accurately on beats and subdivisions from
    the chunk's time record; each is two decaying sine partials and an
    optional noise burst. During a count-in it clicks even when switched
    off. Settings arrive in shared cells read once per block.
    [ui] handle, [audio] node */

#include "orvella/engine/cell.hpp"
#include "orvella/engine/node.hpp"

#include <cstdint>
#include <memory>
#include <utility>

namespace orvella::engine {

struct MetronomeHandle {
    F32Cell enabled = make_cell(0.0f);
    F32Cell gain = make_cell(0.5f);
    F32Cell sound = make_cell(0.0f);
    F32Cell subdivision = make_cell(1.0f);
    F32Cell accent = make_cell(1.0f);
    F32Cell compound = make_cell(1.0f);
    F32Cell groups = make_cell(0.0f);
};

class MetronomeNode : public Node {
public:
    explicit MetronomeNode(MetronomeHandle cells) : cells_(std::move(cells)) {}
    static std::pair<std::unique_ptr<MetronomeNode>, MetronomeHandle> create();

    void prepare(std::uint32_t sample_rate, std::size_t max_frames) override;
    void process(const ProcessContext& context) noexcept override;
    void reset() noexcept override { click_.active = false; }

    /** The one click that sounds at a time; it carries over block edges. */
    struct Click {
        bool active = false;
        float phase[2] = { 0, 0 };
        float increment[2] = { 0, 0 };
        float amplitude[2] = { 0, 0 };
        float decay[2] = { 0, 0 };
        std::uint64_t remaining = 0;
        float noise_level = 0.0f;
        std::uint32_t noise_state = 0;
        float last_noise = 0.0f;
    };

private:
    void start_click(int kind, int sound) noexcept;
    void render(float* left, float* right, std::size_t from, std::size_t to, float gain) noexcept;

    MetronomeHandle cells_;
    Click click_;
    float rate_ = 48000.0f;
};

} // namespace orvella::engine
