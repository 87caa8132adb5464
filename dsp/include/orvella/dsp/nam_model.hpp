#pragma once
/** NamModel: our runtime for neural amp captures, the JSON model files of
    the "nam" format.

    Reads a model description, checks it completely (every size in 64 bits,
    the exact weight count) and builds a runnable network, or fails with a
    message that names what it cannot run. It runs "WaveNet" layer arrays of
    any size with the "Tanh" activation and no gating; other architectures
    and options are refused.

    A built model is owned by one holder and used by one thread at a time;
    from_json allocates, reset and process never do.  */

#include <orvella/core/result.hpp>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::dsp {

/** A model file as read, not yet built: what a capture set keeps and
    copies. Plain value.  */
struct NamRecord {
    std::string version;
    std::string architecture;
    nlohmann::json config;
    std::vector<float> weights;
    std::optional<double> sample_rate;
    nlohmann::json metadata; ///< an object, or null when the file has none

    /** The metadata member `name` as a number or a text, when it is one.  [any] */
    std::optional<float> metadata_number(std::string_view name) const;
    std::optional<std::string> metadata_text(std::string_view name) const;
};

/** Reads a model file's JSON text: its members' types, not whether the
    network can be built.  [worker] */
Result<NamRecord> read_nam_record(std::string_view json);

class NamModel {
public:
    /** Builds the network that `record` describes.  [worker] */
    static Result<NamModel> build(const NamRecord& record);
    /** read_nam_record, then build.  [worker] */
    static Result<NamModel> from_json(std::string_view json);

    NamModel(NamModel&&) noexcept;
    NamModel& operator=(NamModel&&) noexcept;
    ~NamModel();

    /** The number in the metadata's "loudness" member, when there is one.  [any] */
    std::optional<double> loudness() const noexcept { return loudness_; }
    /** The rate in the "sample_rate" member, when there is one.  [any] */
    std::optional<double> sample_rate() const noexcept { return sample_rate_; }
    /** Past input samples an output depends on, the current one included.  [any] */
    std::size_t receptive_field() const noexcept;

    /** Forgets all past input.  [audio] */
    void reset() noexcept;
    /** Replaces each sample by the network's output, in order.  [audio] */
    void process(std::span<float> samples) noexcept;

private:
    struct Network;
    explicit NamModel(std::unique_ptr<Network> network);
    std::unique_ptr<Network> network_;
    std::optional<double> loudness_;
    std::optional<double> sample_rate_;
};

/** The number of weights a WaveNet "config" object needs, or the message
    saying why it cannot be built.  [any] */
Result<std::size_t> nam_weight_count(std::string_view config_json);

} // namespace orvella::dsp
