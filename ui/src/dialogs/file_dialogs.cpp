#include "orvella/ui/dialogs/file_dialogs.hpp"

#include "orvella/core/log.hpp"
#include "orvella/core/whole_path.hpp"

#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace orvella::ui {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view k_log_target = "ui";

std::atomic<std::uint64_t> g_open_dialogs{ 0 };

/** One launched dialog in the open count, until its native dialog returns
    or its worker ends any other way: a count left raised would keep the
    windows above the main one at the normal level for good. */
class OpenDialogMark {
public:
    OpenDialogMark() noexcept { g_open_dialogs.fetch_add(1, std::memory_order_relaxed); }
    ~OpenDialogMark() { release(); }
    OpenDialogMark(const OpenDialogMark&) = delete;
    OpenDialogMark& operator=(const OpenDialogMark&) = delete;
    void release() noexcept {
        if (std::exchange(held_, false))
            g_open_dialogs.fetch_sub(1, std::memory_order_release);
    }

private:
    bool held_ = true;
};

Status<std::string> start_detached(std::function<void()> work) {
    try {
        std::thread(std::move(work)).detach();
    } catch (const std::system_error& e) {
        return fail(std::string(e.what()));
    }
    return k_ok;
}

} // namespace

std::uint64_t open_dialog_count() noexcept { return g_open_dialogs.load(std::memory_order_acquire); }

struct detail::DialogChannel {
    std::mutex lock;
    /** The worker's answer; empty paths for nothing chosen. Guarded by `lock`. */
    std::optional<std::vector<fs::path>> answer{};
    /** Set once the answer is in or the worker ended without one, so a
        poll of a pending dialog never takes the lock. */
    std::atomic<bool> settled{ false };
};

struct detail::DialogWake {
    std::mutex lock;
    std::function<void()> wake{}; ///< guarded by `lock`

    void operator()() {
        // Held while waking, so a window that takes its wake back knows
        // that no worker still calls into it.
        const std::lock_guard hold(lock);
        if (wake)
            wake();
    }
};

namespace {

/** The worker's end of a slot's channel: one answer, or at its end the
    mark that none comes. */
class AnswerSender {
public:
    explicit AnswerSender(std::shared_ptr<detail::DialogChannel> channel) : channel_(std::move(channel)) {}
    ~AnswerSender() {
        if (channel_)
            channel_->settled.store(true, std::memory_order_release);
    }
    AnswerSender(const AnswerSender&) = delete;
    AnswerSender& operator=(const AnswerSender&) = delete;

    /** A slot released meanwhile drops the answer with the channel.  */
    void send(std::vector<fs::path> answer) {
        {
            const std::lock_guard hold(channel_->lock);
            channel_->answer = std::move(answer);
        }
        channel_->settled.store(true, std::memory_order_release);
        channel_.reset();
    }

private:
    std::shared_ptr<detail::DialogChannel> channel_;
};

} // namespace

FileDialogService::FileDialogService(Options options)
    : options_(std::move(options)), wake_(std::make_shared<detail::DialogWake>()) {
    if (!options_.start_thread)
        options_.start_thread = start_detached;
}

void FileDialogService::set_wake(std::function<void()> wake) {
    const std::lock_guard hold(wake_->lock);
    wake_->wake = std::move(wake);
}

bool FileDialogService::waiting(std::string_view key) const {
    for (const bool several : { false, true }) {
        const Slots& slots = slots_for(several);
        if (auto it = slots.find(key); it != slots.end() && !it->second->settled.load(std::memory_order_acquire))
            return true;
    }
    return false;
}

Status<std::string> FileDialogService::open(FileDialogLaunch launch) {
    const bool several = answers_several_paths(launch.kind);
    Slots& slots = slots_for(several);
    auto found = slots.find(std::string_view(launch.key));
    // A settled slot is replaced: an answer waiting there is dropped with it.
    if (found != slots.end() && !found->second->settled.load(std::memory_order_acquire))
        return k_ok;

    auto channel = std::make_shared<detail::DialogChannel>();
    if (found != slots.end())
        found->second = channel;
    else
        found = slots.emplace(launch.key, channel).first;

    struct Work {
        explicit Work(std::shared_ptr<detail::DialogChannel> channel) : sender(std::move(channel)) {}
        AnswerSender sender;
        OpenDialogMark mark{};
        FileDialogLaunch launch{};
        std::shared_ptr<NativeFileDialogs> native{};
        std::shared_ptr<detail::DialogWake> wake{};
        std::chrono::milliseconds delay{};
    };
    auto work = std::make_shared<Work>(channel);
    work->launch = std::move(launch);
    work->native = options_.native;
    work->wake = wake_;
    work->delay = options_.open_delay;
    (*wake_)();

    auto started = options_.start_thread([work]() mutable {
        try {
            // Lets the frame that launched the dialog finish drawing first.
            std::this_thread::sleep_for(work->delay);
            std::vector<fs::path> chosen;
            if (work->native)
                chosen = work->native->show(native_dialog_request(work->launch));
            // A chosen path comes in here: whole, it names its file from any
            // folder and compares with the paths the program holds.
            for (fs::path& path : chosen)
                path = whole_path(path);
            std::vector<fs::path> answer = shape_dialog_answer(work->launch.kind, std::move(chosen));
            work->mark.release();
            work->sender.send(std::move(answer));
        } catch (const std::exception& e) {
            log::warn(k_log_target, std::string("file dialog ended without an answer: ") + e.what());
        } catch (...) {
            log::warn(k_log_target, "file dialog ended without an answer");
        }
        auto wake = work->wake;
        work.reset();
        (*wake)();
    });
    if (!started) {
        // Nothing of the launch stays: no slot, no open dialog counted.
        work->mark.release();
        slots.erase(found);
        return started;
    }
    return k_ok;
}

std::optional<std::vector<fs::path>> FileDialogService::take(bool several, std::string_view key) {
    Slots& slots = slots_for(several);
    auto found = slots.find(key);
    if (found == slots.end() || !found->second->settled.load(std::memory_order_acquire))
        return std::nullopt;
    std::optional<std::vector<fs::path>> answer;
    {
        const std::lock_guard hold(found->second->lock);
        answer = std::move(found->second->answer);
    }
    // A worker gone without answering leaves its slot for the next launch.
    if (answer)
        slots.erase(found);
    return answer;
}

std::optional<std::optional<fs::path>> FileDialogService::take_answer(std::string_view key) {
    auto answer = take(false, key);
    if (!answer)
        return std::nullopt;
    if (answer->empty())
        return std::optional<fs::path>();
    return std::optional<fs::path>(std::move(answer->front()));
}

std::optional<std::vector<fs::path>> FileDialogService::take_answers(std::string_view key) { return take(true, key); }

namespace {

FileDialogLaunch launch(std::string_view key, FileDialogKind kind, std::string name = {}) {
    FileDialogLaunch l;
    l.key = std::string(key);
    l.kind = kind;
    l.name = std::move(name);
    return l;
}

} // namespace

Status<std::string> file_dialog_open_project(FileDialogs& dialogs, std::string_view key) {
    return dialogs.open(launch(key, FileDialogKind::OpenProject));
}

Status<std::string> open_save_project_dialog(FileDialogs& dialogs, std::string project_name) {
    return dialogs.open(launch("save-project", FileDialogKind::SaveProject, std::move(project_name)));
}

Status<std::string> open_import_audio_dialog(FileDialogs& dialogs) {
    return dialogs.open(launch("import-audio", FileDialogKind::ImportAudio));
}

Status<std::string> open_import_midi_dialog(FileDialogs& dialogs) {
    return dialogs.open(launch("import-midi", FileDialogKind::ImportMidi));
}

Status<std::string> open_export_midi_dialog(FileDialogs& dialogs, std::string name) {
    return dialogs.open(launch("export-midi", FileDialogKind::ExportMidi, std::move(name)));
}

Status<std::string> open_archive_dialog(FileDialogs& dialogs, std::string name) {
    return dialogs.open(launch("archive", FileDialogKind::Archive, std::move(name)));
}

Status<std::string> open_export_track_dialog(FileDialogs& dialogs, std::string name, std::string_view extension) {
    FileDialogLaunch l = launch("export-track", FileDialogKind::ExportTrack, std::move(name));
    l.extensions = { std::string(extension) };
    return dialogs.open(std::move(l));
}

std::optional<fs::path> open_file_dialog(FileDialogs& dialogs, std::string_view key, bool open_now,
                                         SaveDialogRequest request) {
    if (open_now) {
        FileDialogLaunch l = launch(key, FileDialogKind::Export, std::move(request.name));
        l.title = std::move(request.title);
        l.filter_label = std::move(request.filter_label);
        l.extensions = { std::move(request.extension) };
        if (auto opened = dialogs.open(std::move(l)); !opened)
            log::warn(k_log_target, "cannot open the file dialog: " + opened.error());
    }
    auto answer = dialogs.take_answer(key);
    return answer ? std::move(*answer) : std::nullopt;
}

} // namespace orvella::ui
