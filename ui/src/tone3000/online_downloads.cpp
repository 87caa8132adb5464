#include "tone3000/online_downloads.hpp"

#include "dialogs/site_http.hpp"
#include "tone3000/online_requests.hpp"
#include "tone3000/online_service.hpp"
#include "tone3000/online_session.hpp"

#include "orvella/ui/captures/capture_library.hpp"

#include <orvella/core/atomic_file.hpp>
#include <orvella/core/file_copy.hpp>
#include <orvella/core/file_path.hpp>
#include <orvella/core/project_file/project_file_error.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/media/decode_file.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;

std::string os_text(const std::error_code& ec) { return ProjectFileError::io(ec.value()).display(); }

std::string safe_title(const std::string& title) { return safe_capture_name(title, "model"); }

std::string cannot_download(const std::string& name, const std::string& why) {
    return editors::fill_placeholders(editors::tr("cannot download {name}: {status}"), { { "name", name }, { "status", why } });
}

fs::path marker_of(const fs::path& store, const std::string& folder_name) { return store / ("." + folder_name + ".tone-id"); }

// The marker holds one tone number; past this it is no marker of ours.
constexpr std::uint64_t k_max_marker_bytes = 256;

std::optional<std::int64_t> read_marker(const fs::path& marker) {
    auto line = read_first_line(marker, k_max_marker_bytes);
    if (!line)
        return std::nullopt;
    const std::string& text = *line;
    try {
        std::size_t used = 0;
        long long n = std::stoll(text, &used);
        if (used != text.size())
            return std::nullopt;
        return n;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool has_entries(const fs::path& folder) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    return !ec && it != fs::directory_iterator();
}

std::size_t count_entries(const fs::path& folder) {
    std::error_code ec;
    std::size_t n = 0;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        ++n;
    return n;
}

/** Streams one model into `file`, cut at the size limit. */
std::optional<std::string> fetch_model(const RemoteModel& model, const std::string& authorization, const fs::path& file) {
    const int fd = create_replacing_file(file);
    if (fd < 0)
        return os_text(std::error_code(errno, std::generic_category()));
    std::uint64_t got = 0;
    bool too_long = false;
    int write_error = 0;
    StreamSink sink;
    sink.start = [&](std::uint64_t total) {
        too_long = total > k_model_size_limit;
        return !too_long;
    };
    sink.body = [&](std::span<const std::byte> chunk) {
        got += chunk.size();
        if (got > k_model_size_limit) {
            too_long = true;
            return false;
        }
        write_error = write_all(fd, chunk).error.value();
        return write_error == 0;
    };
    // The bearer token is the service's: it goes to a model only on the
    // service's own scheme, host and port, and never on a redirect away.
    std::optional<RequestHeader> header;
    if (same_origin(model.model_url, online_api_base()))
        header = RequestHeader{ "Authorization", authorization };
    StreamAnswer answer = http_get_stream_with(model.model_url, k_online_request_timeout_s, sink, header);
    if (::close(fd) != 0 && write_error == 0)
        write_error = errno;
    if (too_long)
        return cannot_download(model.name, editors::fill_placeholders(editors::tr("the file is larger than {size}"),
                                                                      { { "size", "200 MiB" } }));
    if (write_error != 0)
        return os_text(std::error_code(write_error, std::generic_category()));
    if (answer.failure)
        return *answer.failure;
    if (answer.status < 200 || answer.status > 299)
        return cannot_download(model.name, std::to_string(answer.status) + " " + std::string(http_reason_phrase(answer.status)));
    if (answer.stopped)
        return os_text(std::error_code(EIO, std::generic_category()));
    return std::nullopt;
}

/** What one attempt writes into the library before its files are whole:
    the part folder, and the folders above it and the tone's marker that it
    made. Unless the files went into the tone folder, all of it goes again
    when the attempt ends, however it ends (refused, failed, thrown), so a
    download that did not happen leaves nothing behind. A folder that
    something else has come into meanwhile stays. */
class AttemptFiles {
public:
    AttemptFiles(const AttemptFiles&) = delete;
    AttemptFiles& operator=(const AttemptFiles&) = delete;
    AttemptFiles(fs::path part, const fs::path& library) : part_(std::move(part)) {
        std::error_code ec;
        for (fs::path folder = part_.parent_path();; folder = folder.parent_path()) {
            if (fs::exists(folder, ec))
                break;
            made_.push_back(folder);
            if (paths_equal(folder.native(), library.native()) || !folder.has_relative_path())
                break;
        }
    }
    ~AttemptFiles() {
        if (kept_)
            return;
        std::error_code ignored;
        fs::remove_all(part_, ignored);
        if (marker_)
            fs::remove(*marker_, ignored);
        // Innermost first; a folder not empty is not removed.
        for (const fs::path& folder : made_)
            fs::remove(folder, ignored);
    }
    /** The tone's marker, written by this attempt where there was none. */
    void wrote_marker(fs::path marker) { marker_ = std::move(marker); }
    /** Files of this attempt are in the tone folder: the marker stays with them. */
    void marker_kept() { marker_.reset(); }
    /** The files are in the tone folder: nothing is taken back. */
    void keep() { kept_ = true; }

private:
    fs::path part_;
    std::vector<fs::path> made_;
    std::optional<fs::path> marker_;
    bool kept_ = false;
};

/** Takes decoded audio only to see that there is some: an impulse may be
    as long as the size limit, and holding it all would cost more than
    fetching it. */
class DiscardingSink final : public media::DecodeSink {
public:
    Status<media::MediaError> append(std::size_t, std::span<const float>) override { return k_ok; }
    void keep_channels(std::size_t) override {}
    void set_sample_rate(std::uint32_t) override {}
};

/** Whether the downloaded bytes are what their name says. */
std::optional<std::string> check_model(const fs::path& file, const std::string& name) {
    if (file.extension() == ".wav") {
        DiscardingSink sink;
        if (auto decoded = media::decode_file_into(file, sink); !decoded.ok())
            return cannot_download(name, decoded.error().text());
        return std::nullopt;
    }
    auto text = read_whole_file(file, max_capture_file_bytes);
    if (!text)
        return cannot_download(name, text.error().display());
    // The library's own test, so that a downloaded tone is always listed.
    if (auto info = read_capture(file, *text); !info.ok())
        return cannot_download(name, info.error().message);
    return std::nullopt;
}

} // namespace

std::string model_file_name(const std::string& name, const std::string& model_url, std::size_t position,
                            const fs::path& part_folder) {
    const std::string address = model_url.substr(0, model_url.find('?'));
    const std::string extension = address.size() >= 4 && address.compare(address.size() - 4, 4, ".wav") == 0 ? "wav" : "nam";
    const std::string safe = safe_capture_name(name, "model");
    std::string file = safe + "." + extension;
    std::error_code ec;
    if (fs::exists(part_folder / file, ec))
        file = safe + " (" + std::to_string(position) + ")." + extension;
    return file;
}

fs::path tone_folder(const fs::path& library, const std::string& title, std::int64_t tone) {
    const fs::path store = library / "TONE3000";
    const std::string safe = safe_title(title);
    auto owner = read_marker(marker_of(store, safe));
    if (!owner || *owner == tone)
        return store / safe;
    return store / safe_capture_name(title + " (" + std::to_string(tone) + ")", "model");
}

std::optional<std::string> download_tone_models(const std::string& authorization, std::int64_t tone,
                                                const std::string& title, const fs::path& library, JobStateCell& cell) {
    set_job_state(cell, JobWorking{ editors::fill_placeholders(editors::tr("Listing the models of {title}"), { { "title", title } }) });
    const std::string base = online_api_base() + "/models?tone_id=" + std::to_string(tone) + "&page_size=100";
    std::vector<RemoteModel> models;
    for (const char* ending : { "", "&architecture=2" }) {
        auto answer = get_json(authorization, base + ending);
        if (!answer)
            return answer.error().message;
        read_remote_models(*answer, models);
    }
    if (models.empty())
        return editors::fill_placeholders(editors::tr("{title} has no model Orvella can download"), { { "title", title } });

    const fs::path target = tone_folder(library, title, tone);
    const fs::path store = target.parent_path();
    const std::string folder_name = target.filename().string();
    const fs::path part = store / ("." + folder_name + ".part");
    std::error_code ec;
    // A left-over of an attempt that ended with the program.
    fs::remove_all(part, ec);
    AttemptFiles attempt(part, library);
    ec.clear();
    fs::create_directories(part, ec);
    if (ec)
        return os_text(ec);

    for (std::size_t n = 1; n <= models.size(); ++n) {
        const RemoteModel& model = models[n - 1];
        set_job_state(cell, JobWorking{ editors::fill_placeholders(editors::tr("Downloading {title}: {n} of {count}"),
                                                                   { { "title", title },
                                                                     { "n", std::to_string(n) },
                                                                     { "count", std::to_string(models.size()) } }) });
        const fs::path file = part / model_file_name(model.name, model.model_url, n, part);
        if (auto failed = fetch_model(model, authorization, file))
            return failed;
        if (auto refused = check_model(file, model.name))
            return refused;
    }

    // The tone number first, so the folder is never taken for another tone's.
    {
        const fs::path marker_path = marker_of(store, folder_name);
        if (!fs::exists(marker_path, ec))
            attempt.wrote_marker(marker_path);
        if (auto written = write_file_atomically(marker_path, std::to_string(tone)); !written)
            return written.error().display();
    }
    if (!fs::exists(target, ec)) {
        // A new tone appears whole, in one rename.
        // [in place] the download's own part folder, in the program's tone folder.
        fs::rename(part, target, ec);
        if (ec)
            return os_text(ec);
        attempt.keep();
    } else {
        for (fs::directory_iterator it(part, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code moved;
            // [in place] files of the download's own part folder.
            fs::rename(it->path(), target / it->path().filename(), moved);
            if (moved)
                return os_text(moved);
            attempt.marker_kept();
        }
        if (ec)
            return os_text(ec);
        attempt.keep();
        fs::remove(part, ec);
    }
    set_job_state(cell, JobDownloaded{ target, models.size() });
    return std::nullopt;
}

void download_tone(const fs::path& library, const std::string& title, std::int64_t tone, JobStateCell& cell) {
    const fs::path target = tone_folder(library, title, tone);
    if (has_entries(target))
        return set_job_state(cell, JobDownloaded{ target, count_entries(target) });
    auto token = current_access_token();
    if (!token)
        return set_job_state(cell, JobFailed{ token.error().message });
    if (auto failed = download_tone_models("Bearer " + *token, tone, title, library, cell))
        set_job_state(cell, JobFailed{ *failed });
}

} // namespace orvella::ui
