#include "tone3000/online_downloads.hpp"

#include "dialogs/site_http.hpp"
#include "tone3000/online_requests.hpp"
#include "tone3000/online_service.hpp"
#include "tone3000/online_session.hpp"

#include "orvella/ui/captures/capture_library.hpp"

#include <orvella/core/project_file/project_file_error.hpp>
#include <orvella/dsp/nam_model.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/media/decode_file.hpp>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;

std::string os_text(const std::error_code& ec) { return ProjectFileError::io(ec.value()).display(); }

std::string safe_title(const std::string& title) { return safe_capture_name(title, "model"); }

std::string cannot_download(const std::string& name, const std::string& why) {
    return editors::fill_placeholders(editors::tr("cannot download {name}: {status}"), { { "name", name }, { "status", why } });
}

fs::path marker_of(const fs::path& store, const std::string& folder_name) { return store / ("." + folder_name + ".tone-id"); }

std::optional<std::int64_t> read_marker(const fs::path& marker) {
    std::ifstream in(marker, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text;
    std::getline(in, text);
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
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out)
        return os_text(std::error_code(errno, std::generic_category()));
    std::uint64_t got = 0;
    bool too_long = false;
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
        out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
        return static_cast<bool>(out);
    };
    // The bearer token is the service's: it goes to a model only on the
    // service's own scheme, host and port, and never on a redirect away.
    std::optional<RequestHeader> header;
    if (same_origin(model.model_url, online_api_base()))
        header = RequestHeader{ "Authorization", authorization };
    StreamAnswer answer = http_get_stream_with(model.model_url, k_online_request_timeout_s, sink, header);
    out.close();
    if (too_long)
        return cannot_download(model.name, editors::fill_placeholders(editors::tr("the file is larger than {size}"),
                                                                      { { "size", "200 MiB" } }));
    if (answer.failure)
        return *answer.failure;
    if (answer.status < 200 || answer.status > 299)
        return cannot_download(model.name, std::to_string(answer.status) + " " + std::string(http_reason_phrase(answer.status)));
    if (answer.stopped || !out)
        return os_text(std::error_code(EIO, std::generic_category()));
    return std::nullopt;
}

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
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    auto info = read_capture_info(file, text);
    if (!info.ok())
        return cannot_download(name, info.error().message);
    auto record = dsp::read_nam_record(text);
    if (!record.ok())
        return cannot_download(name, record.error().message);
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
    fs::remove_all(part, ec);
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
        std::ofstream marker(marker_of(store, folder_name), std::ios::binary | std::ios::trunc);
        marker << tone;
        if (!marker)
            return os_text(std::error_code(errno ? errno : EIO, std::generic_category()));
    }
    if (!fs::exists(target, ec)) {
        // A new tone appears whole, in one rename.
        fs::rename(part, target, ec);
        if (ec)
            return os_text(ec);
    } else {
        for (fs::directory_iterator it(part, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code moved;
            fs::rename(it->path(), target / it->path().filename(), moved);
            if (moved)
                return os_text(moved);
        }
        if (ec)
            return os_text(ec);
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
