/*
 * Turns NAM captures from two sources into NamRecords. builtin_amp_captures() cuts the embedded
 * data into blobs and hands each row's run to parse_amp_models(), which skips a bad blob.
 * load_captures() passes a caller's files to parse_capture_files(), where one bad file fails the
 * whole load. Loaded records leave sorted by gain, while built-in ones keep the order of the
 * index.
 */
#include <orvella/dsp/amp_captures.hpp>

#include <orvella/core/text.hpp>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

// The data file is embedded by the assembler rather than spelled out as a
// giant array in C++.
__asm__(".section .rodata\n.balign 16\n.globl orvella_amp_capture_data\n"
        ".type orvella_amp_capture_data, @object\norvella_amp_capture_data:\n"
        ".incbin \"" ORVELLA_AMP_CAPTURE_FILE "\"\n"
        ".globl orvella_amp_capture_data_end\norvella_amp_capture_data_end:\n.previous\n");
// Only the addresses of these two symbols matter: the second lies one past the last byte, so their
// difference is the size of the embedded data.
extern "C" const unsigned char orvella_amp_capture_data[];
extern "C" const unsigned char orvella_amp_capture_data_end[];

namespace orvella::dsp {
namespace {

// The built-in container: per catalogue row a run of blobs, trained from our
// own simulated amps by scripts/train-amp-captures, which writes the data
// file and its index together. A row without captures plays its simulated amp.
struct ModelEntry {
    // Both fields count blobs, not bytes: first 3 and count 2 select blobs 3 and 4.
    std::size_t first = 0;
    std::size_t count = 0;
};
struct BlobEntry {
    std::size_t offset = 0;
    std::size_t length = 0;
};
#include "amp_capture_index.inc"

std::uint32_t read_u32_le(const std::uint8_t* p) noexcept {
    // Shifting bytes together works on any host byte order and needs no alignment of p; bytes 01
    // 02 00 00 give 513.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// A key whose integer order is the IEEE total order of the float.
std::int32_t total_order_key(float value) noexcept {
    const auto bits = std::bit_cast<std::int32_t>(value);
    // The bits of a negative float grow with its magnitude, so flipping the lower 31 reverses them
    // and -2 sorts below -1. Integer keys also give NaN a fixed place, which comparing floats
    // would not.
    return bits < 0 ? bits ^ std::numeric_limits<std::int32_t>::max() : bits;
}

} // namespace

// A blob is a 4-byte little-endian length, that many bytes of JSON, then the weights as
// little-endian 32-bit floats. The weight count is not compared with the layers here;
// NamModel::build() does that.
std::vector<NamRecord> parse_amp_models(std::span<const std::span<const std::uint8_t>> blobs) {
    std::vector<NamRecord> records;
    for (const auto blob : blobs) {
        if (blob.size() < 4) continue;
        const std::uint64_t header = read_u32_le(blob.data());
        if (blob.size() - 4 < header) continue;
        const std::string_view text(reinterpret_cast<const char*>(blob.data() + 4), header);
        if (!is_valid_utf8(text)) continue;
        auto json = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
        if (json.is_discarded() || !json.is_object()) continue;
        // The reader wants the member; the weights come from the blob's rest.
        json["weights"] = nlohmann::json::array();
        auto record = read_nam_record(json.dump());
        if (!record) continue;
        const auto rest = blob.subspan(4 + header);
        // One to three bytes left over are dropped: a rest of 10 bytes gives 2 weights.
        record->weights.resize(rest.size() / 4);
        for (std::size_t i = 0; i < record->weights.size(); ++i) {
            record->weights[i] = std::bit_cast<float>(read_u32_le(rest.data() + 4 * i));
        }
        records.push_back(std::move(*record));
    }
    return records;
}

const std::array<std::vector<NamRecord>, k_amp_model_rows>& builtin_amp_captures() {
    static const auto lists = [] {
        const std::span<const std::uint8_t> data(
            orvella_amp_capture_data, static_cast<std::size_t>(orvella_amp_capture_data_end - orvella_amp_capture_data));
        // An entry reaching past the data (an index written for other data)
        // leaves an empty blob, which the parser skips.
        std::array<std::span<const std::uint8_t>, k_blob_entries.size()> blobs {};
        for (std::size_t i = 0; i < blobs.size(); ++i) {
            const BlobEntry e = k_blob_entries[i];
            // With 100 bytes of data, offset 90 and length 20 fail because only 10 bytes remain.
            // Subtracting avoids a sum that could wrap.
            if (e.offset <= data.size() && e.length <= data.size() - e.offset) {
                blobs[i] = data.subspan(e.offset, e.length);
            }
        }
        std::array<std::vector<NamRecord>, k_amp_model_rows> out;
        for (std::size_t row = 0; row < k_amp_model_rows; ++row) {
            const ModelEntry entry = k_model_index[row];
            if (entry.first > blobs.size() || entry.count > blobs.size() - entry.first) continue;
            out[row] = parse_amp_models(std::span(blobs).subspan(entry.first, entry.count));
        }
        return out;
    }();
    return lists;
}

Result<std::vector<NamRecord>> parse_capture_files(std::span<const std::vector<std::uint8_t>> files) {
    std::vector<NamRecord> records;
    for (const auto& file : files) {
        const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
        if (!is_valid_utf8(text)) return fail("not a NAM model");
        auto record = read_nam_record(text);
        if (!record) return fail(record.error().message);
        // The built network is thrown away; building it shows that config and weights agree, so a
        // mismatch is reported at load time.
        if (auto model = NamModel::build(*record); !model) return fail(model.error().message);
        records.push_back(std::move(*record));
    }
    return records;
}

void sort_captures_by_gain(std::vector<NamRecord>& records) {
    const auto key = [](const NamRecord& r) {
        // A record without a gain sorts as the largest finite float, and the stable sort keeps
        // several of them in their incoming order.
        return total_order_key(r.metadata_number("gain").value_or(std::numeric_limits<float>::max()));
    };
    std::stable_sort(records.begin(), records.end(),
                     [&](const NamRecord& a, const NamRecord& b) { return key(a) < key(b); });
}

Result<LoadedCaptures> load_captures(LoadedFile file) {
    std::vector<std::vector<std::uint8_t>> files;
    if (auto* one = std::get_if<LoadedFile::Bytes>(&file.content)) {
        files.push_back(std::move(one->data));
    } else if (auto* many = std::get_if<LoadedFile::ManyBytes>(&file.content)) {
        files = std::move(many->files);
    } else {
        return fail("not NAM captures");
    }
    auto records = parse_capture_files(files);
    if (!records) return fail(records.error().message);
    if (records->empty()) return fail("no captures");

    // Make and model come from the first record in file order, so they must be read before the
    // sort can put another record in front.
    const NamRecord& first = records->front();
    std::string text;
    for (const char* member : { "gear_make", "gear_model" }) {
        if (const auto part = first.metadata_text(member)) {
            text += text.empty() ? *part : " " + *part;
        }
    }
    const std::size_t n = records->size();
    std::string description;
    if (text.empty()) {
        description = n == 1 ? "1 capture" : std::to_string(n) + " captures";
    } else {
        description = n == 1 ? text : text + " · " + std::to_string(n) + " captures";
    }
    sort_captures_by_gain(*records);
    return LoadedCaptures { std::move(*records), std::move(description) };
}

} // namespace orvella::dsp
