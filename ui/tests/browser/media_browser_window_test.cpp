// The Browser pane in a real window on a private X server, over real files
// and a real engine: scripted clicks select, listen and import, and the
// audio the engine renders each frame shows that one file stops before the
// next sounds.

#include "orvella/ui/browser/media_browser.hpp"

#include "support/document_fixture.hpp"
#include "support/drawn_glyphs.hpp"
#include "support/test_window.hpp"

#include "orvella/engine/audio_buffers.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/testing/temp_dir.hpp"

#include <orvella/editors/window/window_loop.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <cmath>
#include <fstream>
#include <set>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;
using editors::InputEvent;
using editors::Vec2;

constexpr std::size_t k_block = 256;

/** Each frame: the document's poll, the pane, and one block of audio. */
class BrowserFrames final : public editors::FrameworkApp {
public:
    BrowserFrames(MediaBrowser& browser, Document& document, engine::EngineProcessor& processor)
        : browser_(browser), document_(document), processor_(processor) {}
    void ui(editors::Ui& ui, editors::NativeWindow&) override {
        document_.poll();
        ImGui::SetNextWindowPos({ 0, 0 });
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoDecoration);
        media_browser_pane(ui, browser_, document_, std::nullopt);
        ImGui::End();
        processor_.process(buffers_.block(k_block));
        std::set<long> values;
        for (std::size_t i = 0; i < k_block; ++i)
            values.insert(std::lround(buffers_.output[0][i] * 1e4f));
        blocks.push_back(std::move(values));
    }
    /** The distinct left-channel values of each block rendered, rounded. */
    std::vector<std::set<long>> blocks{};

private:
    MediaBrowser& browser_;
    Document& document_;
    engine::EngineProcessor& processor_;
    engine::AudioBuffers buffers_{ 2, 2, k_block };
};

struct Window {
    editors::testing::XServer server{};
    testing::TempDir dir{};
    test::Rig rig{};
    std::optional<Document> doc{};
    std::unique_ptr<engine::EngineProcessor> processor{};
    MediaBrowser browser{};
    std::unique_ptr<editors::WindowSession> session{};
    std::optional<BrowserFrames> frames{};
    Vec2 at{};

    Window() {
        if (!server.running())
            return;
        test::write_level(dir / "alpha.wav", 0.125f, 14400);
        test::write_level(dir / "beta.wav", 0.25f, 96000);
        std::ofstream(dir / "broken.wav") << "not a sound";
        DocumentEnv env = rig.env();
        env.make_engine = [] { return make_engine_link(); };
        doc.emplace(Document::create(Project::create("p", 48000), std::nullopt, AppFolders{}, false, std::move(env)));
        processor = doc->build_processor(48000, k_block);
        doc->engine->handle()->update_project(doc->project(), std::nullopt, *doc->media_pool);
        browser.folder = dir.path();
        session = test::open_test_window({ 500, 400 });
        if (session)
            frames.emplace(browser, *doc, *processor);
        frame(3);
    }
    bool ready() const { return session != nullptr && processor != nullptr; }
    void frame(int count = 1) {
        for (int i = 0; i < count && session; ++i)
            session->frame(*frames);
    }
    void push(InputEvent e) { session->ui().push_event(std::move(e)); }
    void press(bool pressed) {
        InputEvent e;
        e.kind = InputEvent::Kind::Button;
        e.pos = at;
        e.pressed = pressed;
        push(e);
        frame();
    }
    void click(std::string_view text, int clicks = 1) {
        at = test::text_point(ImGui::GetDrawData(), text);
        InputEvent move;
        move.kind = InputEvent::Kind::PointerMoved;
        move.pos = at;
        push(move);
        frame();
        for (int i = 0; i < clicks; ++i) {
            press(true);
            press(false);
        }
    }
    std::size_t mark() const { return frames->blocks.size(); }
    /** The levels heard since `from`, silence left out, block by block. */
    std::vector<std::set<long>> heard(std::size_t from) const {
        std::vector<std::set<long>> out;
        for (std::size_t i = from; i < frames->blocks.size(); ++i) {
            std::set<long> values = frames->blocks[i];
            values.erase(0);
            if (!values.empty())
                out.push_back(std::move(values));
        }
        return out;
    }
    ~Window() {
        frames.reset();
        session.reset();
    }
};

TEST(MediaBrowserWindow, ClicksSelectListenAndImportFileByFile) {
    Window w;
    if (!w.server.running())
        GTEST_SKIP() << "no private X server: " << w.server.error();
    ASSERT_TRUE(w.ready());
    Document& doc = *w.doc;
    const fs::path alpha = w.dir / "alpha.wav", beta = w.dir / "beta.wav", broken = w.dir / "broken.wav";

    // Play on select off: a click selects in silence.
    std::size_t from = w.mark();
    w.click("alpha.wav");
    EXPECT_EQ(w.browser.selected, alpha);
    EXPECT_FALSE(doc.preview_path);
    w.rig.load_all();
    w.frame(3);
    EXPECT_TRUE(w.heard(from).empty());

    w.click("Play on select");
    ASSERT_TRUE(w.browser.play_on_select);

    // The first file sounds once loaded, and only it.
    w.click("alpha.wav");
    EXPECT_TRUE(previewing(doc, alpha));
    w.rig.load_all();
    from = w.mark();
    w.frame(3);
    const auto first = w.heard(from);
    ASSERT_FALSE(first.empty()) << "the first file sounds";
    const long alpha_level = *first.front().begin();
    for (const auto& block : first)
        EXPECT_EQ(block, std::set<long>{ alpha_level });

    // The second stops the first before it sounds: no block holds both.
    w.click("beta.wav");
    EXPECT_TRUE(previewing(doc, beta));
    EXPECT_FALSE(previewing(doc, alpha));
    from = w.mark(); // the click lands as the button comes up
    w.frame(2);
    EXPECT_TRUE(w.heard(from).empty()) << "silence while the second loads";
    w.rig.load_all();
    w.frame(3);
    const auto second = w.heard(from);
    ASSERT_FALSE(second.empty()) << "the second file sounds";
    const long beta_level = *second.front().begin();
    EXPECT_NE(beta_level, alpha_level);
    for (const auto& block : second)
        EXPECT_EQ(block, std::set<long>{ beta_level });

    // A double click selects, listens and imports on one new track.
    const std::size_t tracks = doc.project().tracks.size();
    w.click("alpha.wav", 2);
    EXPECT_EQ(w.browser.selected, alpha);
    EXPECT_TRUE(previewing(doc, alpha));
    from = w.mark();
    w.rig.load_all();
    w.frame(3);
    EXPECT_EQ(doc.project().tracks.size(), tracks + 1);
    for (const auto& block : w.heard(from))
        EXPECT_EQ(block, std::set<long>{ alpha_level }) << "the second file has stopped";

    // The short file plays out and loses its mark.
    w.frame(60);
    EXPECT_FALSE(previewing(doc, alpha));
    EXPECT_FALSE(w.frames->blocks.back().count(alpha_level));

    // A file that cannot be decoded is reported and stays selected.
    w.click("broken.wav");
    w.rig.load_all();
    w.frame(2);
    ASSERT_FALSE(doc.notices.empty());
    EXPECT_TRUE(doc.notices.back().text.starts_with("Cannot play " + broken.string() + ": "))
        << doc.notices.back().text;
    EXPECT_EQ(w.browser.selected, broken);
    EXPECT_FALSE(previewing(doc, broken));
}

// A double click on a folder enters it, and only it: its second click lands
// on whatever row of the new listing comes under the pointer, a sub-folder
// or a file, and must neither enter nor import it.
TEST(MediaBrowserWindow, ADoubleClickOnAFolderEntersThatFolderAlone) {
    struct Case {
        const char* what;
        std::vector<std::string> inside;  // a trailing "/" makes a folder
    };
    const Case cases[] = {
        { "folders first", { "kicks and snares/", "toms/", "take.wav" } },
        { "a file first", { "lr.wav" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window w;
        if (!w.server.running())
            GTEST_SKIP() << "no private X server: " << w.server.error();
        ASSERT_TRUE(w.ready());
        const fs::path top = w.dir / "top";
        fs::create_directories(top / "drum loops");
        fs::create_directories(top / "second");
        for (const std::string& name : c.inside) {
            if (name.ends_with('/'))
                fs::create_directories(top / "drum loops" / name.substr(0, name.size() - 1));
            else
                test::write_level(top / "drum loops" / name, 0.25f, 4800);
        }
        w.browser.enter(top);
        w.frame(3);
        const std::size_t tracks = w.doc->project().tracks.size();
        w.click("loops", 2);  // clear of the Listen button of a file row
        w.rig.load_all();
        w.frame(4);
        EXPECT_EQ(w.browser.folder, top / "drum loops");
        EXPECT_EQ(w.browser.selected, std::nullopt);
        EXPECT_EQ(w.doc->project().tracks.size(), tracks) << "nothing imported";

        // Its rows answer a click of their own afterwards.
        w.frame(30);
        w.click(c.inside.front().ends_with('/') ? "snares" : "lr.wav", 2);
        w.rig.load_all();
        w.frame(4);
        if (c.inside.front().ends_with('/'))
            EXPECT_EQ(w.browser.folder, top / "drum loops" / "kicks and snares");
        else
            EXPECT_EQ(w.doc->project().tracks.size(), tracks + 1);
    }
}

} // namespace
} // namespace orvella::ui
