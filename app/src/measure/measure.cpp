/*
 * Measures how a console model, a built-in effect or a plug-in colours sound and saves the result
 * as JSON fingerprints. run_measure picks one of two forms: a list of references written to a
 * folder, or a single console setting written to one file. Both describe the work as a Reference
 * and go through measure_reference, which sets up the one processor named, wraps it in the input
 * offset and hands it to dsp::measure_fingerprint. A reference that cannot be measured does not
 * stop a list, but a file that cannot be written does.
 */
#include "measure/measure.hpp"

#include "plugin_modes.hpp"
#include "orvella/core/text.hpp"
#include "orvella/core/whole_path.hpp"
#include "orvella/dsp/console_color.hpp"
#include "orvella/dsp/processor_factory.hpp"
#include "orvella/dsp/processor_registry.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace orvella::app {

namespace {

// Processors are set up with these two values, yet measure_fingerprint is called without them, so
// a change here has to be checked against the rate and block size it feeds.
constexpr std::uint32_t k_rate = 48000;
constexpr std::size_t k_block = 256;

// The order matters: measure_console passes the index found here to ConsoleColor::configure as the
// model number. k_console_list repeats the names for the error text and has to be changed along
// with this table.
constexpr std::array<std::string_view, 5> k_console_models = {
    "Clean", "British Warm", "British Bright", "American Punch", "Nashville",
};
constexpr std::string_view k_console_list = "Clean, British Warm, British Bright, American Punch, Nashville";

void write_text(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

// Rounds to the given number of decimals: fixed(-61.27, 1) gives "-61.3". Text beyond 63
// characters is cut by snprintf.
std::string fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

std::size_t char_count(std::string_view text) {
    std::size_t n = 0;
    for (char c : text) {
        // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so the two bytes of "é"
        // count as one character.
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return n;
}

/** The level offset around the processor under test: the processor sees the
    signal `gain` times louder, and the measurement sees its output taken back. */
dsp::StereoProcess with_input_offset(float input_db, dsp::StereoProcess inner) {
    // Decibels to an amplitude factor: 20 dB gives 10, -6 dB about 0.5, and 0 dB gives 1, which
    // leaves the signal as it was. For a purely linear processor the multiply and the divide
    // cancel, so the offset shows only in what depends on level, such as distortion.
    const float gain = std::pow(10.0f, input_db / 20.0f);
    return [gain, inner = std::move(inner)](std::span<float> left, std::span<float> right) {
        for (float& x : left) {
            x *= gain;
        }
        for (float& x : right) {
            x *= gain;
        }
        inner(left, right);
        for (float& x : left) {
            x /= gain;
        }
        for (float& x : right) {
            x /= gain;
        }
    };
}

// Expects r.console to hold a value, which measure_reference has checked. Names match without
// regard to ASCII case.
Result<dsp::Fingerprint, ModeError> measure_console(const Reference& r) {
    std::optional<std::uint64_t> model;
    for (std::size_t i = 0; i < k_console_models.size(); ++i) {
        if (equal_ignoring_ascii_case(*r.console, k_console_models[i])) {
            model = i;
            break;
        }
    }
    if (!model) {
        return fail(ModeError("no console '" + *r.console + "' (one of " + std::string(k_console_list) + ")"));
    }
    auto stage = std::make_unique<dsp::ConsoleColor>(static_cast<double>(k_rate));
    stage->configure(*model, r.bus, r.noise, std::nullopt, r.amount);
    // The callback refers to stage, so it must not be kept beyond this function; the measurement
    // is done before the return.
    auto process = with_input_offset(
        r.input_db, [&stage](std::span<float> left, std::span<float> right) { stage->process(left, right); });
    return dsp::measure_fingerprint(r.name, process, 0);
}

Result<dsp::Fingerprint, ModeError> measure_effect(const Reference& r) {
    const std::string& id = *r.effect;
    const dsp::ProcessorDescriptor* descriptor = dsp::find_descriptor(id);
    // An unknown id and a processor that cannot be created end in the same error.
    std::unique_ptr<dsp::Processor> processor = descriptor != nullptr ? dsp::create_processor(id) : nullptr;
    if (processor == nullptr) {
        return fail(ModeError("no effect '" + id + "'"));
    }
    processor->prepare(k_rate, k_block);
    // Every parameter starts from its descriptor's default, so the result depends only on what the
    // reference overrides below.
    for (std::size_t i = 0; i < descriptor->params.size(); ++i) {
        processor->set_param(i, descriptor->params[i].default_value);
    }
    for (const auto& [key, value] : r.params) {
        const auto index = dsp::find_param(*descriptor, key);
        if (!index) {
            return fail(ModeError(id + " has no parameter '" + key + "'"));
        }
        // A reference file may hold any number; far outside its range a
        // parameter makes many processors put out NaN.
        processor->set_param(*index, dsp::clamp_to_range(descriptor->params[*index], static_cast<float>(value)));
    }
    // Read after the parameters are set, so that a latency which depends on them is the one
    // reported.
    const std::uint32_t latency = processor->latency();
    auto process = with_input_offset(r.input_db, [&processor](std::span<float> left, std::span<float> right) {
        processor->process(left, right);
    });
    return dsp::measure_fingerprint(r.name, process, latency);
}

// Compares with the plain decimal form: for id 7 the key "7" matches and "07" does not.
bool is_decimal_id(std::string_view key, std::uint32_t id) {
    return key == std::to_string(id);
}

Result<dsp::Fingerprint, ModeError> measure_plugin(const Reference& r, std::FILE* out) {
    const std::string& query = *r.plugin;
    auto opened = open_plugin_by_key_or_name(query);
    if (!opened) {
        return fail(std::move(opened).error());
    }
    std::unique_ptr<plugins::PluginInstance> instance = std::move(opened).value();
    const std::vector<plugins::ParamDesc> descs = instance->params();
    std::vector<plugins::ParamChange> changes;
    // A key may be a parameter's name, in any ASCII case, or its id. The first parameter in the
    // plug-in's order that fits either way wins. An unknown key ends the measurement before
    // activation.
    for (const auto& [key, value] : r.params) {
        const plugins::ParamDesc* found = nullptr;
        for (const auto& d : descs) {
            if (equal_ignoring_ascii_case(d.name, key) || is_decimal_id(key, d.id)) {
                found = &d;
                break;
            }
        }
        if (found == nullptr) {
            return fail(ModeError(query + " has no parameter '" + key + "'"));
        }
        // The value is given to the instance now and also recorded, since the processor made by
        // activate() gets its changes with the audio and the report below needs them again.
        instance->set_param(found->id, value);
        changes.push_back({ found->id, value });
    }
    auto activated = instance->activate(k_rate, k_block);
    if (!activated) {
        return fail(ModeError(activated.error().message));
    }
    std::unique_ptr<plugins::PluginProcessor> processor = std::move(activated).value();
    processor->set_offline(true);
    const std::uint32_t latency = instance->latency();

    // The values reach the audio side with the first block only, at frame 0.
    std::vector<plugins::ParamChange> pending = changes;
    // pending is captured by reference, so clearing it lasts between calls: the first block
    // carries the changes and later blocks carry none.
    auto process = with_input_offset(r.input_db, [&](std::span<float> left, std::span<float> right) {
        processor->process(left, right, pending, {}, plugins::ParamOut {});
        pending.clear();
    });
    dsp::Fingerprint fingerprint = dsp::measure_fingerprint(r.name, process, latency);
    // The processor goes first, then the instance is deactivated and released. The instance stays
    // open in between because value_text still needs it.
    processor.reset();

    for (const auto& change : changes) {
        std::string name;
        for (const auto& d : descs) {
            if (d.id == change.id) {
                name = d.name;
                break;
            }
        }
        // Shows the value in the plug-in's own words, which tells the user what a raw number
        // meant; "?" stands in when the plug-in gives no text.
        const std::string text = instance->value_text(change.id, change.value).value_or("?");
        write_text(out, "  " + r.name + ": " + name + " = " + text + "\n");
    }
    instance->deactivate();
    instance.reset();
    return fingerprint;
}

std::string thd_at(const dsp::Fingerprint& f, float hz) {
    for (const auto& t : f.tones) {
        // Frequencies and levels are floats, so a tone counts when it is within 0.5 Hz and 0.5 dB:
        // one at 100 Hz and -6.02 dB matches a request for 100. The first match is used, and "-"
        // is returned when there is none.
        if (std::fabs(t.freq - hz) < 0.5f && std::fabs(t.level - -6.0f) < 0.5f) {
            return fixed(t.thd_db, 1);
        }
    }
    return "-";
}

Status<ModeError> run_file_form(const MeasureOptions& options, std::FILE* out, std::FILE* err) {
    const std::filesystem::path folder = options.out.value_or("fingerprints");
    // Loaded before the folder is made, so a list that cannot be read leaves no empty folder
    // behind.
    auto references = load_references(*options.references);
    if (!references) {
        return fail(std::move(references).error());
    }
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (made) {
        return fail(ModeError(made.message()).within(folder.string()));
    }
    std::size_t failures = 0;
    // A failed measurement is reported on err and counted, and the loop goes on; a failed write
    // returns at once.
    for (const Reference& reference : *references) {
        auto fingerprint = measure_reference(reference, out);
        if (!fingerprint) {
            write_text(err, reference.name + ": " + fingerprint.error().full_text() + "\n");
            ++failures;
            continue;
        }
        // The slug turns a free name into a file name: "British Warm 50%" becomes
        // "british-warm-50.json".
        const std::filesystem::path path = folder / (fingerprint_slug(fingerprint->name) + ".json");
        if (auto written = write_fingerprint(*fingerprint, path); !written) {
            return written;
        }
        write_text(out, measure_summary_line(*fingerprint, path));
        // A measurement may take a while, so each finished line is pushed out before the next
        // begins.
        std::fflush(out);
    }
    // The fingerprints already written stay, but the command as a whole still fails.
    if (failures > 0) {
        return fail(ModeError(std::to_string(failures) + " reference(s) not measured"));
    }
    return k_ok;
}

Status<ModeError> run_console_form(const MeasureOptions& options, std::FILE* out, std::FILE* err) {
    Reference reference;
    reference.console = options.console.value_or("");
    reference.amount = options.amount.value_or(50.0f);
    reference.bus = options.bus;
    reference.noise = options.noise;
    // The name keeps the console as the user typed it and rounds the amount: "Nashville" at 37.6
    // on a bus gives "Nashville 38% bus", while the measurement uses 37.6.
    reference.name = *reference.console + " " + fixed(reference.amount, 0) + "%" + (reference.bus ? " bus" : "");
    auto fingerprint = measure_reference(reference, out);
    if (!fingerprint) {
        return fail(std::move(fingerprint).error());
    }
    // A name the user gave is written where it leads; the one made here is
    // a file of the working folder.
    const std::filesystem::path path = options.out.value_or("fingerprint.json");
    // A name of the user's for the standard output (a link of theirs to it,
    // the shell leading it into m.json) takes the fingerprint alone: the
    // line saying where it went goes with the errors, or the file would not
    // parse.
    std::FILE* said = options.out && names_open_file(path, ::fileno(out)) ? err : out;
    if (auto written = options.out ? write_fingerprint_named(*fingerprint, path) : write_fingerprint(*fingerprint, path);
        !written) {
        return written;
    }
    write_text(said, fingerprint->name + " → " + path.string() + "\n");
    return k_ok;
}

} // namespace

Result<dsp::Fingerprint, ModeError> measure_reference(const Reference& reference, std::FILE* out) {
    // Counts the kinds that are set; none is refused just like two or three. The measure functions
    // rely on this when they read their optional without a test.
    const int kinds = int(reference.console.has_value()) + int(reference.effect.has_value()) +
                      int(reference.plugin.has_value());
    if (kinds != 1) {
        return fail(ModeError("give one of console, effect or plugin"));
    }
    if (reference.console) {
        return measure_console(reference);
    }
    if (reference.effect) {
        return measure_effect(reference);
    }
    return measure_plugin(reference, out);
}

std::string measure_summary_line(const dsp::Fingerprint& f, const std::filesystem::path& path) {
    std::string line = f.name;
    // Pads to 36 characters, not bytes, so accented names line up too: "British Warm 50%" has 16
    // and gets 20 spaces. A longer name is kept whole and pushes its columns right.
    for (std::size_t n = char_count(f.name); n < 36; ++n) {
        line += ' ';
    }
    line += " THD 100 Hz " + thd_at(f, 100.0f) + " / 1 kHz " + thd_at(f, 1000.0f) + " dB at -6 dBFS, noise " +
            fixed(f.noise.rms_db, 1) + " dBFS, latency " + std::to_string(f.latency) + " → " + path.string() +
            "\n";
    return line;
}

Status<ModeError> run_measure(const MeasureOptions& options, std::FILE* out, std::FILE* err) {
    // A reference list takes precedence: the console, amount, bus and noise options are then not
    // read.
    if (options.references) {
        return run_file_form(options, out, err);
    }
    return run_console_form(options, out, err);
}

} // namespace orvella::app
