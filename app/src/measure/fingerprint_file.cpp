#include "measure/measure.hpp"

#include "orvella/core/atomic_file.hpp"
#include "orvella/core/json/json_writer.hpp"

#include "orvella/editors/text/text_case.hpp"

#include <utf8proc.h>

#include <cmath>
#include <cstring>

namespace orvella::app {

namespace {

using project_file::JsonWriter;

// The writer takes finite values only; a figure a processor drove to NaN or
// infinity has no JSON number, so it is written as null.
void number(JsonWriter& w, float v) {
    if (std::isfinite(v)) {
        w.f32(v);
    } else {
        w.null();
    }
}

void pairs(JsonWriter& w, const std::vector<std::pair<float, float>>& values) {
    w.begin_array();
    for (const auto& [a, b] : values) {
        w.begin_array();
        number(w, a);
        number(w, b);
        w.end_array();
    }
    w.end_array();
}

void member(JsonWriter& w, std::string_view key, float v) {
    w.key(key);
    number(w, v);
}

void append_utf8(std::string& out, utf8proc_int32_t c) {
    utf8proc_uint8_t bytes[4];
    const auto n = utf8proc_encode_char(c, bytes);
    out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
}

} // namespace

std::string fingerprint_json(const dsp::Fingerprint& f) {
    JsonWriter w;
    w.reserve(16384);
    w.begin_object();
    w.key("name");
    w.string(f.name);
    w.key("rate");
    w.u64(f.rate);
    w.key("latency");
    w.u64(f.latency);
    w.key("tones");
    w.begin_array();
    for (const auto& t : f.tones) {
        w.begin_object();
        member(w, "freq", t.freq);
        member(w, "level", t.level);
        member(w, "gain_db", t.gain_db);
        w.key("harmonics");
        w.begin_array();
        for (const auto& h : t.harmonics) {
            if (h) {
                number(w, *h);
            } else {
                w.null();
            }
        }
        w.end_array();
        member(w, "thd_db", t.thd_db);
        w.end_object();
    }
    w.end_array();
    w.key("imd");
    w.begin_array();
    for (const auto& m : f.imd) {
        w.begin_object();
        member(w, "level", m.level);
        member(w, "smpte_db", m.smpte_db);
        member(w, "ccif_d2_db", m.ccif_d2_db);
        member(w, "ccif_d3_db", m.ccif_d3_db);
        w.end_object();
    }
    w.end_array();
    w.key("memory");
    w.begin_object();
    member(w, "gain_after_db", f.memory.gain_after_db);
    member(w, "gain_settled_db", f.memory.gain_settled_db);
    member(w, "h2_after_db", f.memory.h2_after_db);
    member(w, "h2_settled_db", f.memory.h2_settled_db);
    member(w, "h3_after_db", f.memory.h3_after_db);
    member(w, "h3_settled_db", f.memory.h3_settled_db);
    member(w, "recovery_ms", f.memory.recovery_ms);
    w.end_object();
    w.key("noise");
    w.begin_object();
    member(w, "rms_db", f.noise.rms_db);
    w.key("bands");
    pairs(w, f.noise.bands);
    member(w, "hum_db", f.noise.hum_db);
    w.end_object();
    w.key("crosstalk");
    pairs(w, f.crosstalk);
    member(w, "balance_db", f.balance_db);
    w.end_object();
    return w.take();
}

namespace {

Status<ModeError> named_failure(const Status<ProjectFileError>& written, const std::filesystem::path& path) {
    if (written)
        return k_ok;
    // The system's own failure in its words; a refusal of the check's
    // ("... is read-only") in its own.
    const ProjectFileError& error = written.error();
    const bool systems = error.os_error != 0 && error.message == ProjectFileError::io(error.os_error).message;
    return fail(ModeError(systems ? std::string(std::strerror(error.os_error)) : error.display()).within(path.string()));
}

} // namespace

Status<ModeError> write_fingerprint(const dsp::Fingerprint& fingerprint, const std::filesystem::path& path) {
    // In place, as the format is written, by the one writer: a link under
    // the name (fingerprint.json in the current folder, a slug's file in the
    // folder given) is refused and never followed, and a pipe without a
    // reader fails at once instead of holding the command.
    return named_failure(write_file_in_place(path, fingerprint_json(fingerprint)), path);
}

Status<ModeError> write_fingerprint_named(const dsp::Fingerprint& fingerprint, const std::filesystem::path& name) {
    return named_failure(write_named_output(name, fingerprint_json(fingerprint)), name);
}

std::string fingerprint_slug(std::string_view name) {
    std::string slug;
    const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(name.data());
    utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(name.size());
    while (left > 0) {
        utf8proc_int32_t c = 0;
        utf8proc_ssize_t n = utf8proc_iterate(p, left, &c);
        if (n <= 0) {
            n = 1; // a stray byte counts as a separator
            c = -1;
        }
        p += n;
        left -= n;
        if (c >= 0 && editors::is_letter_or_digit(c)) {
            // The one unconditional lower case of more than one character:
            // capital I with dot above keeps its dot as a combining mark.
            if (c == 0x0130) {
                slug += "i\xCC\x87";
            } else {
                append_utf8(slug, utf8proc_tolower(c));
            }
        } else if (!slug.empty() && slug.back() != '-') {
            slug += '-';
        }
    }
    const auto first = slug.find_first_not_of('-');
    if (first == std::string::npos) {
        return {};
    }
    const auto last = slug.find_last_not_of('-');
    return slug.substr(first, last - first + 1);
}

} // namespace orvella::app
