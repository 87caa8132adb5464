/*
 * Reads NAM JSON into a NamRecord and runs the WaveNet it describes, one sample at a time.
 * read_nam_record() checks the outer form of a file, read_config() the layer layout, and
 * NamModel::build() joins the two by spreading the flat weight list over the matrices of a
 * Network. The order in which build() takes weights and the count from weights_of() describe the
 * same layout and must change together. Each layer keeps its past inputs in a ring, which makes a
 * model stateful between calls to process() until reset() clears it.
 */
#include <orvella/dsp/nam_model.hpp>

#include <orvella/core/numeric.hpp>

#include <Eigen/Core>
#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

namespace orvella::dsp {
namespace {

using Json = nlohmann::json;
using Matrix = Eigen::MatrixXf;
using Vector = Eigen::VectorXf;

// Far beyond any capture, small enough that every product below fits in 64 bits.
constexpr std::int64_t k_size_limit = 1 << 16;
// A dilation of 2^20 samples is already about 22 seconds at 48 kHz.
constexpr std::int64_t k_dilation_limit = 1 << 20;
// Both bounds are inclusive and are compared with the rounded rate, so 999.6 still passes.
constexpr double k_min_capture_rate_hz = 1000.0;
constexpr double k_max_capture_rate_hz = 1536000.0;

// One entry of the config's "layers" list, as read_config() fills it. The sizes are 64-bit so that
// products such as channels squared times kernel size are not computed in a narrower type.
struct ArraySpec {
    std::int64_t input_size = 0, condition_size = 0, head_size = 0, channels = 0, kernel_size = 0;
    std::vector<std::int64_t> dilations;
    bool head_bias = false;
};

Result<std::int64_t> size_member(const Json& object, const char* name, std::int64_t limit) {
    const auto it = object.find(name);
    // The JSON type itself must be an integer, so 3.0 is refused even though its value is whole.
    if (it == object.end() || !it->is_number_integer()) {
        return fail(std::string("the model's \"") + name + "\" is not a whole number");
    }
    // Unsigned values beyond 63 bits arrive as unsigned: compare before converting.
    if (it->is_number_unsigned() ? it->get<std::uint64_t>() > static_cast<std::uint64_t>(limit)
                                 : (it->get<std::int64_t>() < 1 || it->get<std::int64_t>() > limit)) {
        return fail(std::string("the model's \"") + name + "\" is out of range");
    }
    return it->get<std::int64_t>();
}

// Stops at the first problem and returns its message. Whatever step() has no code for, such as a
// separate head network, gating or an activation other than tanh, is refused here rather than
// played wrongly.
Result<std::vector<ArraySpec>> read_config(const Json& config) {
    if (!config.is_object()) return fail("the model has no \"config\" object");
    const auto layers = config.find("layers");
    if (layers == config.end() || !layers->is_array() || layers->empty()) {
        return fail("the model's \"layers\" is not a list of layer arrays");
    }
    // A missing "head" and one that is null mean the same: no separate head network.
    if (const auto head = config.find("head"); head != config.end() && !head->is_null()) {
        return fail("the model's separate head network is not supported");
    }
    std::vector<ArraySpec> specs;
    for (const Json& layer : *layers) {
        if (!layer.is_object()) return fail("a layer array of the model is not an object");
        ArraySpec s;
        // Pairing each field's address with its key lets one loop read and check all five sizes.
        // The pointers refer to this s, so the loop has to finish before s is moved into the list.
        for (auto [field, name] : { std::pair { &s.input_size, "input_size" },
                                    std::pair { &s.condition_size, "condition_size" },
                                    std::pair { &s.head_size, "head_size" },
                                    std::pair { &s.channels, "channels" },
                                    std::pair { &s.kernel_size, "kernel_size" } }) {
            auto value = size_member(layer, name, k_size_limit);
            if (!value) return fail(value.error().message);
            *field = *value;
        }
        const auto activation = layer.find("activation");
        if (activation == layer.end() || !activation->is_string()) {
            return fail("the model's \"activation\" is not a name");
        }
        if (activation->get<std::string>() != "Tanh") {
            return fail("the activation \"" + activation->get<std::string>() + "\" is not supported");
        }
        const auto gated = layer.find("gated");
        if (gated == layer.end() || !gated->is_boolean()) return fail("the model's \"gated\" is not true or false");
        // A gated layer has a second set of filter outputs, which neither weights_of() nor step()
        // provides for.
        if (gated->get<bool>()) return fail("gated layers are not supported");
        const auto head_bias = layer.find("head_bias");
        if (head_bias == layer.end() || !head_bias->is_boolean()) {
            return fail("the model's \"head_bias\" is not true or false");
        }
        s.head_bias = head_bias->get<bool>();
        const auto dilations = layer.find("dilations");
        if (dilations == layer.end() || !dilations->is_array() || dilations->empty() ||
            dilations->size() > 4096) {
            return fail("the model's \"dilations\" is not a list of whole numbers");
        }
        for (const Json& d : *dilations) {
            if (!d.is_number_integer() || (d.is_number_unsigned() && d.get<std::uint64_t>() > k_dilation_limit) ||
                d.get<std::int64_t>() < 1 || d.get<std::int64_t>() > k_dilation_limit) {
                return fail("the model's \"dilations\" is not a list of whole numbers");
            }
            s.dilations.push_back(d.get<std::int64_t>());
        }
        specs.push_back(std::move(s));
    }
    // The arrays chain: each takes the previous one's layer output as its input
    // and its head output as the start of its own head sum; all are
    // conditioned on the mono input.
    for (std::size_t i = 0; i < specs.size(); ++i) {
        const ArraySpec& s = specs[i];
        // Example: after an array with 16 channels and head_size 8, the next one needs input_size
        // 16 and channels 8. The first array reads the mono signal and so needs input_size 1.
        const bool chained = i == 0 ? s.input_size == 1
                                    : s.input_size == specs[i - 1].channels &&
                                          s.channels == specs[i - 1].head_size;
        if (!chained || s.condition_size != 1) {
            return fail("the model's layer arrays do not fit together");
        }
    }
    // step() returns only the first element of the last head output.
    if (specs.back().head_size != 1) return fail("the model's last head does not give one output");
    return specs;
}

// Example: one array with input 1, 2 channels, kernel 3, a single dilation and head size 1 without
// bias needs 1 + 2 + 22 + 2 = 27 weights.
std::int64_t weights_of(const std::vector<ArraySpec>& specs) {
    std::int64_t total = 1; // head_scale
    for (const ArraySpec& s : specs) {
        const std::int64_t c = s.channels;
        total += s.input_size * c;
        // Per layer, in the order build() reads them: the dilated kernel, its bias, the mixin, the
        // 1x1 matrix and its bias.
        total += static_cast<std::int64_t>(s.dilations.size()) *
                 (c * c * s.kernel_size + c + s.condition_size * c + c * c + c);
        total += c * s.head_size + (s.head_bias ? s.head_size : 0);
    }
    return total;
}

} // namespace

// Weights and running state of one model. Everything is sized once in build(), and step() relies
// on those sizes matching.
struct NamModel::Network {
    struct Layer {
        std::int64_t dilation = 1;
        std::vector<Matrix> taps; ///< taps[k] reads the input (K - 1 - k) * dilation samples back
        Vector bias, mixin;       ///< mixin: condition_size is 1
        Matrix one_by_one;
        Vector one_by_one_bias;
        Matrix ring; ///< past inputs, one column per sample
        // Column the next input goes to. It moves on after each sample and wraps, so the oldest
        // input is overwritten.
        Eigen::Index position = 0;
        Vector z;
        Matrix stacked; ///< the taps side by side: one product per sample
        Vector gathered; ///< the taps' input columns, stacked to match
    };
    struct Array {
        Matrix rechannel, head;
        Vector head_bias;
        std::vector<Layer> layers;
        // x is the signal passed from layer to layer, head_sum adds up the layers' activations,
        // and head_out is that sum after the head matrix.
        Vector x, head_sum, head_out;
    };
    std::vector<Array> arrays;
    float head_scale = 0.0f;
    std::size_t receptive_field = 1;

    // Computes one output sample from one input sample and advances every ring by one column, so
    // it has to be called exactly once per sample and in order.
    float step(float u) noexcept {
        for (std::size_t a = 0; a < arrays.size(); ++a) {
            Array& array = arrays[a];
            if (a == 0) {
                array.x.noalias() = array.rechannel.col(0) * u;
                array.head_sum.setZero();
            } else {
                array.x.noalias() = array.rechannel * arrays[a - 1].x;
                // The sizes match only because read_config() requires this array's channels to
                // equal the previous head_size.
                array.head_sum = arrays[a - 1].head_out;
            }
            for (Layer& layer : array.layers) {
                const Eigen::Index len = layer.ring.cols();
                // The input is stored before the taps are gathered, because the last tap has a
                // distance of 0 and reads this very column.
                layer.ring.col(layer.position) = array.x;
                layer.z = layer.bias + layer.mixin * u;
                const auto kernel = static_cast<Eigen::Index>(layer.taps.size());
                const Eigen::Index c = layer.ring.rows();
                for (Eigen::Index k = 0; k < kernel; ++k) {
                    const Eigen::Index back = (kernel - 1 - k) * layer.dilation;
                    // Adding len keeps the result from going negative. Kernel 3 and dilation 4
                    // give len 9; at position 2 the taps, 8, 4 and 0 samples back, read columns 3,
                    // 7 and 2.
                    const Eigen::Index col = (layer.position - back % len + len) % len;
                    layer.gathered.segment(k * c, c) = layer.ring.col(col);
                }
                // A single product over the gathered columns equals the sum of one product per
                // tap, as both lay the taps out in the same order.
                layer.z.noalias() += layer.stacked * layer.gathered;
                layer.position = (layer.position + 1) % len;
                // The activation must come before the next two uses: the same z feeds the head sum
                // and, through the 1x1 matrix, the signal for the next layer.
                layer.z = layer.z.array().tanh();
                array.head_sum += layer.z;
                // Adds to x instead of replacing it, so the layer's input passes on with only a
                // correction. The ring already holds its own copy of that input.
                array.x.noalias() += layer.one_by_one * layer.z;
                array.x += layer.one_by_one_bias;
            }
            array.head_out.noalias() = array.head * array.head_sum;
            array.head_out += array.head_bias;
        }
        return head_scale * arrays.back().head_out(0);
    }
};

NamModel::NamModel(std::unique_ptr<Network> network) : network_(std::move(network)) {}
// The special members are defined here because destroying the unique_ptr needs the complete
// Network type. A moved-from model holds no network and may only be assigned to or destroyed.
NamModel::NamModel(NamModel&&) noexcept = default;
NamModel& NamModel::operator=(NamModel&&) noexcept = default;
NamModel::~NamModel() = default;

// Counted in samples at the model's own rate, including the current one; callers at another rate
// have to convert it.
std::size_t NamModel::receptive_field() const noexcept { return network_->receptive_field; }

// Clears only the rings and their positions. The other vectors need no clearing, since step()
// writes them before it reads them, and the weights stay.
void NamModel::reset() noexcept {
    for (auto& array : network_->arrays) {
        for (auto& layer : array.layers) {
            layer.ring.setZero();
            layer.position = 0;
        }
    }
}

void NamModel::process(std::span<float> samples) noexcept {
    // Works in place and keeps its state, so splitting a signal into blocks of different sizes
    // gives the same output.
    for (float& s : samples) s = network_->step(s);
}

// Needs only the config text, not the weights. The count includes the final scale weight, but the
// config's "head_scale" member is not looked at.
Result<std::size_t> nam_weight_count(std::string_view config_json) {
    const Json config = Json::parse(config_json.begin(), config_json.end(), nullptr, false);
    if (config.is_discarded()) return fail("the model's config is not JSON");
    auto specs = read_config(config);
    if (!specs) return fail(specs.error().message);
    return static_cast<std::size_t>(weights_of(*specs));
}

std::optional<float> NamRecord::metadata_number(std::string_view name) const {
    // The metadata is not an object if the file had none, which counts as a missing member and not
    // as an error.
    if (!metadata.is_object()) return std::nullopt;
    const auto it = metadata.find(name);
    if (it == metadata.end() || !it->is_number()) return std::nullopt;
    return it->get<float>();
}

std::optional<std::string> NamRecord::metadata_text(std::string_view name) const {
    if (!metadata.is_object()) return std::nullopt;
    const auto it = metadata.find(name);
    // A member of another type counts as missing; a number is not turned into text.
    if (it == metadata.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// Checks only the outer form. An unknown architecture or a weight count that does not fit the
// layers still gives a record, and build() refuses it later.
Result<NamRecord> read_nam_record(std::string_view json) {
    // Only whitespace may follow the value: the parser refuses anything else.
    Json model = Json::parse(json.begin(), json.end(), nullptr, false);
    if (model.is_discarded() || !model.is_object()) return fail("the file is not a NAM model");
    NamRecord record;
    const auto architecture = model.find("architecture");
    if (architecture == model.end() || !architecture->is_string()) {
        return fail("the model names no architecture");
    }
    record.architecture = architecture->get<std::string>();
    // The version is optional, and one that is not a string is ignored.
    if (const auto version = model.find("version"); version != model.end() && version->is_string()) {
        record.version = version->get<std::string>();
    }
    const auto config = model.find("config");
    if (config == model.end() || !config->is_object()) return fail("the model has no \"config\" object");
    // Moves the config out of the parsed tree, which is not needed again, instead of copying it.
    record.config = std::move(*config);
    const auto weights = model.find("weights");
    if (weights == model.end() || !weights->is_array()) return fail("the model has no weights");
    record.weights.reserve(weights->size());
    for (const Json& v : *weights) {
        if (!v.is_number()) return fail("a weight of the model is not a number");
        // Beyond the float range a weight reads as an infinity, and the
        // network then plays nothing but infinities and NaN.
        const double given = v.get<double>();
        const float weight = narrow_to_f32(given);
        if (!std::isfinite(weight)) {
            // Room enough for the shortest exact form of a double, which takes at most 24
            // characters, as in -1.7976931348623157e+308.
            char digits[32];
            const auto written = std::to_chars(digits, digits + sizeof digits, given);
            return fail("a weight of the model is a number no 32-bit float holds (" +
                        std::string(digits, written.ptr) + ")");
        }
        record.weights.push_back(weight);
    }
    if (const auto rate = model.find("sample_rate"); rate != model.end() && !rate->is_null()) {
        // A rate that rounds to nothing would divide by zero wherever it is
        // used, and a huge one makes every prepare resample for minutes: the
        // range is the one decoded audio may have.
        if (!rate->is_number() || !(std::round(rate->get<double>()) >= k_min_capture_rate_hz) ||
            !(std::round(rate->get<double>()) <= k_max_capture_rate_hz)) {
            return fail("the model's \"sample_rate\" is not a usable rate (1000 to 1536000 Hz)");
        }
        // The rate is stored as given; rounding is used only for the range test above, so 44100.4
        // stays 44100.4.
        record.sample_rate = rate->get<double>();
    }
    // Metadata that is not an object is ignored, because it does not affect the sound of the
    // network itself.
    if (const auto meta = model.find("metadata"); meta != model.end() && meta->is_object()) {
        record.metadata = std::move(*meta);
    }
    return record;
}

Result<NamModel> NamModel::from_json(std::string_view json) {
    auto record = read_nam_record(json);
    if (!record) return fail(record.error().message);
    return build(*record);
}

// Leaves the record untouched, so one record can be built again and again. All checks come before
// the network is allocated.
Result<NamModel> NamModel::build(const NamRecord& record) {
    if (record.architecture != "WaveNet") {
        return fail("the architecture \"" + record.architecture + "\" is not supported");
    }
    const Json& config = record.config;
    auto specs = read_config(config);
    if (!specs) return fail(specs.error().message);
    const auto head_scale = config.find("head_scale");
    if (head_scale == config.end() || !head_scale->is_number()) {
        return fail("the model's \"head_scale\" is not a number");
    }
    const std::int64_t needed = weights_of(*specs);
    // This exact match is what allows next() to read without a bounds check; the reads below
    // consume precisely this many weights.
    if (static_cast<std::int64_t>(record.weights.size()) != needed) {
        return fail("the model has " + std::to_string(record.weights.size()) +
                    " weights where its layers need " + std::to_string(needed));
    }
    const std::vector<float>& w = record.weights;

    auto net = std::make_unique<Network>();
    std::size_t at = 0;
    // Each call consumes one weight, so the order of the reads below is the file format. Swapping
    // two of them would still build but would give wrong values.
    const auto next = [&] { return w[at++]; };
    const auto read_matrix = [&](Eigen::Index rows, Eigen::Index cols) {
        Matrix m(rows, cols);
        // The weights come row by row, while Eigen stores columns first by default, so the
        // elements are placed one at a time.
        for (Eigen::Index i = 0; i < rows; ++i)
            for (Eigen::Index j = 0; j < cols; ++j) m(i, j) = next();
        return m;
    };
    const auto read_vector = [&](Eigen::Index n) {
        Vector v(n);
        for (Eigen::Index i = 0; i < n; ++i) v(i) = next();
        return v;
    };
    // Starts at 1 for the current sample and grows by (kernel - 1) * dilation per layer: kernel 3
    // with dilations 1, 2 and 4 gives 1 + 2 + 4 + 8 = 15.
    std::size_t field = 1;
    for (const ArraySpec& s : *specs) {
        const auto c = static_cast<Eigen::Index>(s.channels);
        Network::Array array;
        array.rechannel = read_matrix(c, static_cast<Eigen::Index>(s.input_size));
        for (const std::int64_t d : s.dilations) {
            Network::Layer layer;
            layer.dilation = d;
            const auto k = static_cast<Eigen::Index>(s.kernel_size);
            layer.taps.assign(static_cast<std::size_t>(k), Matrix(c, c));
            // Stored as [out][in][tap].
            for (Eigen::Index i = 0; i < c; ++i)
                for (Eigen::Index j = 0; j < c; ++j)
                    for (Eigen::Index t = 0; t < k; ++t) layer.taps[static_cast<std::size_t>(t)](i, j) = next();
            layer.bias = read_vector(c);
            // Read as a matrix with one column, since the condition is the mono input alone.
            layer.mixin = read_matrix(c, 1).col(0);
            layer.one_by_one = read_matrix(c, c);
            layer.one_by_one_bias = read_vector(c);
            // Just enough columns for the farthest tap plus the current input: kernel 3 and
            // dilation 4 need 9. The zeros stand for silence before the first sample.
            layer.ring = Matrix::Zero(c, static_cast<Eigen::Index>((s.kernel_size - 1) * d + 1));
            layer.z = Vector::Zero(c);
            layer.stacked.resize(c, c * k);
            // Tap t takes the columns from t * c on, the same place step() gives its input in
            // gathered.
            for (Eigen::Index t = 0; t < k; ++t) layer.stacked.middleCols(t * c, c) = layer.taps[static_cast<std::size_t>(t)];
            layer.gathered = Vector::Zero(c * k);
            field += static_cast<std::size_t>((s.kernel_size - 1) * d);
            array.layers.push_back(std::move(layer));
        }
        const auto h = static_cast<Eigen::Index>(s.head_size);
        array.head = read_matrix(h, c);
        // Without a bias nothing is consumed from the weights, and the zeros let step() add the
        // vector in either case.
        array.head_bias = s.head_bias ? read_vector(h) : Vector::Zero(h);
        array.x = Vector::Zero(c);
        array.head_sum = Vector::Zero(c);
        array.head_out = Vector::Zero(h);
        net->arrays.push_back(std::move(array));
    }
    // The scale in use is the last weight in the list; the config's "head_scale" is only checked
    // to be a number.
    net->head_scale = next();
    net->receptive_field = field;

    NamModel built(std::move(net));
    built.sample_rate_ = record.sample_rate;
    // Loudness is optional, so a record without it leaves the member at its initial value.
    if (const auto loudness = record.metadata_number("loudness")) built.loudness_ = *loudness;
    return built;
}

} // namespace orvella::dsp
