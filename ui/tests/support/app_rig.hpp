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
    bool waiting(std::string_view key) const override { return open.count(std::string(key)) != 0; }
    void open_save(std::string_view key, std::string file_name) override {
        opened.push_back(std::string(key) + ":" + file_name);
        open.insert(std::string(key));
    }
    void open_project(std::string_view key) override {
        opened.push_back(std::string(key));
        open.insert(std::string(key));
    }
    std::optional<std::optional<std::filesystem::path>> take_answer(std::string_view key) override {
        auto it = answers.find(std::string(key));
        if (it == answers.end())
            return std::nullopt;
        auto answer = std::move(it->second);
        answers.erase(it);
        open.erase(std::string(key));
        return answer;
    }
    /** The user answers the dialog under `key`. */
    void answer(std::string key, std::optional<std::filesystem::path> path) { answers[std::move(key)] = std::move(path); }

    std::vector<std::string> opened{};
    std::set<std::string> open{};
    std::map<std::string, std::optional<std::filesystem::path>> answers{};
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
    const AudioPrefs& prefs() const override { return audio; }
    std::optional<StreamInfo> stream() const override { return running; }

    AudioPrefs audio{};
    std::optional<StreamInfo> running = StreamInfo{ 48000, 256, 2, 2 };
    std::vector<Document*> handed{};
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

/** One undoable change, so the document counts as unsaved. */
inline void touch(Document& document) {
    document.history.edit("Groups", std::nullopt, [](Project& p) { p.groups_off = !p.groups_off; });
}

} // namespace orvella::ui::test
