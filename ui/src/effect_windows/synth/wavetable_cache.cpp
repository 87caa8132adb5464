// The tables the wavetable cards draw of the user's files: one process-wide
// cache by file, decoded on the interface thread under its lock the first
// time a version of a file is drawn.
#include "effect_windows/synth/synth_cards.hpp"

#include "orvella/core/file_path.hpp"
#include "orvella/core/project_paths.hpp"
#include "orvella/media/decode_file.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;

/** A table never uses more than this of the first channel. */
constexpr std::size_t k_most_samples = dsp::k_wavetable_frame * dsp::k_wavetable_max_frames;

/** A version of a file: its size and modification time when it was read. */
struct Version {
    std::uintmax_t size = 0;
    fs::file_time_type modified{};
    friend bool operator==(const Version&, const Version&) = default;
};

struct Entry {
    Version version;
    dsp::SharedWavetable table;  // null: the file failed
};

/** One entry per path, however spelled: a changed file replaces its entry,
    so a repaired or replaced file is read again and memory stays bounded
    by the files shown. */
struct Cache {
    std::mutex mutex;
    std::map<std::string, Entry> entries;
};

Cache& cache() {
    static Cache instance;
    return instance;
}

std::string path_key(const fs::path& path) {
    std::string key;
    hash_path(path.native(), [&key](std::string_view run) { key.append(run); });
    return key;
}

/** Keeps the first channel up to what a table can hold, and stops the
    decoding there, so that a long recording chosen by mistake costs no more
    than a full table. */
class FirstChannel final : public media::DecodeSink {
public:
    Status<media::MediaError> append(std::size_t channel, std::span<const float> samples) override {
        if (channel != 0)
            return k_ok;
        const std::size_t room = k_most_samples - samples_.size();
        const std::size_t take = std::min(room, samples.size());
        samples_.insert(samples_.end(), samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(take));
        if (samples_.size() < k_most_samples)
            return k_ok;
        full_ = true;
        return fail(media::MediaError::decode("enough samples for a wavetable"));
    }
    void keep_channels(std::size_t count) override { (void)count; }
    void set_sample_rate(std::uint32_t rate) override { (void)rate; }

    bool full() const noexcept { return full_; }
    std::span<const float> samples() const noexcept { return samples_; }

private:
    std::vector<float> samples_;
    bool full_ = false;
};

dsp::SharedWavetable read_table(const fs::path& path) {
    FirstChannel sink;
    const Status<media::MediaError> decoded = media::decode_file_into(path, sink);
    if (!decoded && !sink.full())
        return nullptr;
    auto table = dsp::Wavetable::from_audio(sink.samples());
    if (!table)
        return nullptr;
    return std::make_shared<const dsp::Wavetable>(std::move(*table));
}

} // namespace

dsp::SharedWavetable wavetable_of_file(const fs::path& path) {
    std::error_code ec;
    Version now;
    now.size = fs::file_size(path, ec);
    if (ec)
        return nullptr;  // missing or not a file: nothing to remember
    now.modified = fs::last_write_time(path, ec);
    if (ec)
        return nullptr;
    Cache& c = cache();
    const std::lock_guard lock(c.mutex);
    const std::string key = path_key(path);
    const auto found = c.entries.find(key);
    if (found != c.entries.end() && found->second.version == now)
        return found->second.table;
    dsp::SharedWavetable table = read_table(path);
    c.entries[key] = Entry{now, table};
    return table;
}

dsp::SharedWavetable wavetable_for_slot(const InsertParamHost& host, std::size_t slot) {
    const auto& files = host.info().files;
    if (slot == 0 || slot > files.size())
        return nullptr;
    const Document& document = host.document();
    const Insert* insert = document.project().insert(host.owner(), host.id());
    if (insert == nullptr)
        return nullptr;
    const auto stored = insert->files.find(files[slot - 1].id);
    if (stored == insert->files.end())
        return nullptr;
    const fs::path file = stored->second.fs();
    return wavetable_of_file(document.path ? resolve_media_path(*document.path, file) : file);
}

} // namespace orvella::ui
