#pragma once
// A windowless App over real files in a temporary profile: documents with a
// recording engine stand-in, scripted file dialogs and an audio host that
// notes what it is handed.

#include "support/document_fixture.hpp"

#include "orvella/core/project_file/project_save.hpp"
#include "orvella/ui/frame/app.hpp"

#include <functional>
#include <map>
#include <set>

namespace orvella::ui::test {

/** Dialogs that answer only when the test says. */
class ScriptedDialogs final : public FileDialogs {
public:
    bool waiting(std::string_view key) const override { return showing.count(std::string(key)) != 0; }
    /** Notes "{key}", or "{key}:{name}" for a dialog that carries a name. */
    Status<std::string> open(FileDialogLaunch launch) override {
        if (refuse)
            return fail(*refuse);
        if (waiting(launch.key))
            return k_ok;
        opened.push_back(launch.name.empty() ? launch.key : launch.key + ":" + launch.name);
        showing.insert(launch.key);
        launches.push_back(std::move(launch));
        return k_ok;
    }
    std::optional<std::optional<std::filesystem::path>> take_answer(std::string_view key) override {
        return take(answers, key);
    }
    std::optional<std::vector<std::filesystem::path>> take_answers(std::string_view key) override {
        return take(many, key);
    }
    std::uint64_t open_dialog_count() const override { return showing.size(); }
    /** The user answers the dialog under `key`. */
    void answer(std::string key, std::optional<std::filesystem::path> path) { answers[std::move(key)] = std::move(path); }
    /** The user answers the several-paths dialog under `key` (empty: nothing chosen). */
    void answer_many(std::string key, std::vector<std::filesystem::path> paths) { many[std::move(key)] = std::move(paths); }

    std::vector<std::string> opened{};
    std::vector<FileDialogLaunch> launches{};
    std::set<std::string> showing{};
    std::map<std::string, std::optional<std::filesystem::path>> answers{};
    std::map<std::string, std::vector<std::filesystem::path>> many{};
    /** Set: no dialog can start, for this reason. */
    std::optional<std::string> refuse{};

private:
    template <class Answers>
    std::optional<typename Answers::mapped_type> take(Answers& from, std::string_view key) {
        auto it = from.find(std::string(key));
        if (it == from.end())
            return std::nullopt;
        auto answer = std::move(it->second);
        from.erase(it);
        showing.erase(std::string(key));
        return answer;
    }

};

/** A running stream of fixed settings that counts what it is handed. */
class NotingAudioHost final : public AudioHost {
public:
    void replace_processor(Document& document) override { handed.push_back(&document); }
    void open_stream(const AudioPrefs& config) override {
        audio = config;
        ++opens;
        if (running && config.buffer_size)
            running->buffer_size = *config.buffer_size;
    }
    /** Notes the back-end asked for; the stream opens again on it. */
    void change_device(std::uint8_t backend) override {
        changes.push_back(backend);
        ++opens;
    }
    std::vector<std::string> backends() const override { return { "Dummy", "Spare" }; }
    const AudioPrefs& prefs() const override { return audio; }
    std::optional<StreamInfo> stream() const override { return running; }
    std::optional<StreamHealth> stream_status() const override { return running ? health : std::nullopt; }
    std::optional<std::string> last_error() const override { return failure; }

    AudioPrefs audio{};
    std::optional<StreamInfo> running = StreamInfo{ 48000, 256, 2, 2, "Dummy" };
    /** The running stream's health; none: the host reports none. */
    std::optional<StreamHealth> health{};
    std::optional<std::string> failure{};
    std::vector<Document*> handed{};
    /** The back-ends `change_device` was asked for, in order. */
    std::vector<std::uint8_t> changes{};
    int opens = 0;
};

struct AppRig {
    orvella::testing::TempDir dir{};
    Rig rig{};
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    std::shared_ptr<NotingAudioHost> audio = std::make_shared<NotingAudioHost>();
    std::vector<std::vector<std::filesystem::path>> recent_calls{};
    std::vector<UiPrefs> saved_ui{};
    int audio_hook_calls = 0;
    /** Changes the start before the App is made. */
    std::function<void(AppStart&)> adjust{};

    AppFolders folders() const { return { dir.path() / "recovery", dir.path() / "peaks", dir.path() / "rec" }; }

    App make(std::optional<Document> first = std::nullopt) {
        std::filesystem::create_directories(dir.path() / "recovery");
        AppStart start;
        // Answered, so the consent question stays out of the other windows' way.
        start.prefs.check_updates = false;
        // Seen, so the release notes stay out of the other windows' way too.
        start.prefs.seen_version = std::string(k_program_version);
        start.hooks.save_recent = [this](const std::vector<std::filesystem::path>& list) {
            recent_calls.push_back(list);
        };
        start.hooks.save_ui = [this](const UiPrefs& prefs) { saved_ui.push_back(prefs); };
        start.hooks.audio_settings = [this](AudioHost&) { ++audio_hook_calls; };
        start.folders = folders();
        start.document_env = [this] { return rig.env(); };
        start.audio_host = audio;
        start.file_dialogs = dialogs;
        start.document = std::make_shared<Document>(first ? std::move(*first) : untitled());
        if (adjust)
            adjust(start);
        return App::create(std::move(start));
    }

    Document untitled() {
        std::filesystem::create_directories(dir.path() / "recovery");
        return Document::untitled(folders(), rig.env());
    }

    /** A saved project file "{name}.kesto" in the profile. */
    std::filesystem::path project_file(std::string name, std::uint32_t rate = 44100) {
        const auto file = dir.path() / (name + ".kesto");
        EXPECT_TRUE(save_project_file(Project::create(name, rate), file));
        return file;
    }

    Document opened(const std::filesystem::path& file) {
        auto document = Document::open(file, folders(), rig.env());
        EXPECT_TRUE(document);
        return std::move(*document);
    }
};

/** A document of its own engine stand-in, so that what the App does to the
    engine shows per tab. */
inline Document with_engine(Document document, std::shared_ptr<FakeEngineState> state) {
    document.engine = std::make_unique<FakeEngine>(std::move(state));
    return document;
}

/** The answer of a call that answers at once; one left waiting for a job
    reads as the error "still waiting".  */
inline ToolResult<json> answered_at_once(ToolStart started) {
    if (auto* answer = std::get_if<ToolResult<json>>(&started))
        return std::move(*answer);
    return fail(std::string("still waiting"));
}

/** One undoable change, so the document counts as unsaved. */
inline void touch(Document& document) {
    document.history.edit("Groups", std::nullopt, [](Project& p) { p.groups_off = !p.groups_off; });
}

} // namespace orvella::ui::test
