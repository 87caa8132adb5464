#pragma once
// A real main window on a private X server showing one track's inserts
// beside the effect editing area, for the tests that open an insert's
// editor window from its row: the main window's painting of each frame,
// the editor window's painting and its screenshots, a click in the main
// window; the fixture that plays such a project through the dummy
// back-end, the helpers that build it, and the fixed white noise such a
// track plays.

#include "mixer/effect_editing_area.hpp"
#include "mixer/insert_window_state.hpp"
#include "mixer/strip_inserts.hpp"

#include "support/document_fixture.hpp"
#include "support/engine_stream.hpp"
#include "support/played_output.hpp"
#include "support/test_window.hpp"

#include "orvella/ui/mixer/pane_state.hpp"

#include "orvella/io/dummy_backend.hpp"
#include "orvella/media/wav_writer.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <orvella/editors/window/secondary_windows.hpp>
#include <orvella/editors/window/window_loop.hpp>
#include <orvella/editors_testing/harness.hpp>
#include <orvella/testing/temp_dir.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui::test {

/** Stereo white noise at 0.1 of full scale, the same every run. */
inline std::filesystem::path write_noise(const std::filesystem::path& file, std::uint64_t length, std::uint32_t rate) {
    std::vector<float> left(length), right(length);
    std::uint32_t state = 12345;
    const auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return (static_cast<float>(state >> 8) / 16777216.0f * 2.0f - 1.0f) * 0.1f;
    };
    for (std::size_t i = 0; i < length; ++i) {
        left[i] = next();
        right[i] = next();
    }
    EXPECT_TRUE(media::write_wav_f32(file, media::AudioData::create({ left, right }, rate)));
    return file;
}

/** A stereo clip of the `length` frames of `wav` at the start of `track`. */
inline void add_stereo_clip(Project& p, std::uint64_t track, const std::filesystem::path& wav, std::uint64_t length) {
    const std::uint64_t source = p.alloc_id();
    p.sources[source] = Source{ FilePath(wav), 2, p.sample_rate, length };
    EXPECT_TRUE(p.add_audio_clip(track, source, 0));
}

/** `insert` last on the first track's chain, its id kept out of later ids. */
inline void add_track_insert(Project& p, Insert insert) {
    p.next_id = std::max<std::uint64_t>(p.next_id, insert.id + 1);
    track_make_mut(p.tracks.front()).inserts.push_back(std::move(insert));
}

/** The document's engine playing through `backend` at `rate`, 256 frames a
    block; null (and a failure noted) when the stream does not open. */
inline std::unique_ptr<io::Stream> play_through(io::DummyBackend& backend, Document& doc, std::uint32_t rate) {
    EngineSource source(doc);
    io::StreamConfig config;
    config.sample_rate = rate;
    config.buffer_size = 256;
    auto opened = backend.open(config, source);
    if (!opened) {
        ADD_FAILURE() << opened.error().message();
        return nullptr;
    }
    doc.engine->send_transport(TransportCommand::Play);
    return std::move(*opened);
}

/** A 400 × 300 test window in the built-in dark or light theme; null when
    none opens. */
inline std::unique_ptr<editors::WindowSession> open_themed_window(bool dark) {
    std::unique_ptr<editors::WindowSession> session = open_test_window({ 400, 300 });
    if (session)
        session->ui().set_visuals(editors::apply_visuals(dark ? editors::dark_palette() : editors::light_palette()));
    return session;
}

/** Each main frame: the strip inserts of `track` (named `strip`), then the
    effect editing area, painted into `main`. */
class InsertRowsFrames final : public editors::FrameworkApp {
public:
    void ui(editors::Ui& ui, editors::NativeWindow&) override {
        main.clear();
        ui.set_recording(&main);
        begin_host_window();
        doc->poll();
        ImGui::BeginGroup();
        strip_inserts_section(*view, ui, *doc, ChainOwner::track(track), doc->project().inserts(ChainOwner::track(track)),
                              102.92f, strip, false, true);
        ImGui::EndGroup();
        effect_editing_area(*view, ui, *doc);
        ImGui::End();
        ui.set_recording(nullptr);
    }
    /** The centre of the last text in the main frame that holds `text`, as
        an insert's row names its effect; none when no text does. */
    std::optional<editors::Vec2> row(std::string_view text) const {
        std::optional<editors::Vec2> at;
        for (const editors::Shape& s : main)
            if (s.kind == editors::Shape::Kind::Text && s.text.find(text) != std::string::npos)
                at = s.rect.center();
        return at;
    }
    Document* doc = nullptr;
    PaneState* view = nullptr;
    std::uint64_t track = 0;
    std::string strip;
    editors::PaintRecording main;
};

/** The session, its frames and what an insert's editor window showed. */
struct InsertWindowWatch {
    editors::WindowSession* session = nullptr;
    editors::FrameworkApp* frames = nullptr;
    editors::PaintRecording shown;  // the last frame of the editor window
    std::optional<editors::RgbaPicture> picture;

    editors::Ui* window_ui(std::uint64_t insert) const {
        return session->secondary_windows().window_ui(insert_window_name(insert));
    }
    void take_picture(editors::Ui* ui) {
        if (ui == nullptr)
            return;
        for (const editors::InputEvent& e : ui->input().events)
            if (e.kind == editors::InputEvent::Kind::Picture && e.picture)
                picture = *e.picture;
    }
    /** Session frames, the editor window's painting kept, until `done`. */
    bool frames_until(std::uint64_t insert, const std::function<bool()>& done, int limit = 300) {
        for (int i = 0; i < limit; ++i) {
            // The window may draw both after the main frame and again when
            // a repaint falls due: each drawing is recorded on its own, so
            // that `shown` is one frame and never two painted over another.
            keep_drawing(insert, [&] { session->frame(*frames); });
            std::vector<editors::NativeWindow*> all = session->secondary_windows().native_windows();
            all.push_back(&session->window());
            editors::NativeWindow::wait_for_any_activity(all, std::chrono::milliseconds(10));
            keep_drawing(insert, [&] { session->secondary_windows().draw_due(frames); });
            if (done())
                return true;
        }
        return false;
    }
    /** Runs `draw`, keeping the editor window's painting in `shown` when
        it painted, and its picture when it sent one. */
    void keep_drawing(std::uint64_t insert, const std::function<void()>& draw) {
        editors::PaintRecording rec;
        if (editors::Ui* ui = window_ui(insert))
            ui->set_recording(&rec);
        draw();
        take_picture(window_ui(insert));
        if (editors::Ui* now = window_ui(insert))
            now->set_recording(nullptr);
        if (!rec.empty())
            shown = std::move(rec);
    }
    /** A click in the main window, each event in a main frame of its own. */
    void click_main(editors::Vec2 at) {
        editors::InputEvent e;
        e.kind = editors::InputEvent::Kind::PointerMoved;
        e.pos = at;
        session->ui().push_event(e);
        session->frame(*frames);
        e.kind = editors::InputEvent::Kind::Button;
        for (const bool pressed : { true, false }) {
            e.pressed = pressed;
            session->ui().push_event(e);
            session->frame(*frames);
        }
    }
    /** A drag in the editor window of `insert` as a hand makes it: the
        pointer comes over `from` and presses, moves to `to` in `steps`
        equal steps of a frame or two each, and lets go. */
    void drag_in(std::uint64_t insert, editors::Vec2 from, editors::Vec2 to, int steps) {
        editors::Ui* ui = window_ui(insert);
        if (ui == nullptr) {
            ADD_FAILURE() << "no window to drag in";
            return;
        }
        const auto frames = [&](int count) { frames_until(insert, [] { return false; }, count); };
        editors::InputEvent e;
        e.kind = editors::InputEvent::Kind::PointerMoved;
        e.pos = from;
        ui->push_event(e);
        frames(2);
        e.kind = editors::InputEvent::Kind::Button;
        e.pressed = true;
        ui->push_event(e);
        frames(2);
        for (int i = 1; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            e.kind = editors::InputEvent::Kind::PointerMoved;
            e.pos = { from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t };
            ui->push_event(e);
            frames(1 + i % 2);
        }
        e.kind = editors::InputEvent::Kind::Button;
        e.pressed = false;
        ui->push_event(e);
        frames(10);
    }
    /** The editor window's pixels; null when it sent none. */
    const editors::RgbaPicture* screenshot(std::uint64_t insert) {
        picture.reset();
        editors::NativeWindow* window = session->secondary_windows().native_window(insert_window_name(insert));
        if (window == nullptr)
            return nullptr;
        window->request_picture();
        frames_until(insert, [&] { return picture.has_value(); }, 100);
        return picture ? &*picture : nullptr;
    }
};

/** A project's document on the rig with a real engine, one track's
    inserts beside the effect editing area in a main window on a private X
    server, ready to play through the dummy back-end. The window opens only
    when the server runs; a test skips without it. */
struct InsertRowsWindow {
    editors::testing::XServer server{};
    Rig rig;
    std::uint64_t track = 0;
    Document doc;
    PaneState view = mixer_windows(nullptr);
    io::DummyBackend backend{};
    std::unique_ptr<io::Stream> stream{};
    std::unique_ptr<editors::WindowSession> session{};
    InsertRowsFrames frames{};
    InsertWindowWatch watch{};

    /** `project` makes the project and names the track whose strip,
        called `strip`, shows the inserts. */
    InsertRowsWindow(const std::function<Project(std::uint64_t& track)>& project, std::string strip, bool dark)
        : doc(engine_document(rig, project(track))) {
        frames.doc = &doc;
        frames.view = &view;
        frames.track = track;
        frames.strip = std::move(strip);
        if (!server.running())
            return;
        session = open_themed_window(dark);
        watch.session = session.get();
        watch.frames = &frames;
    }
    InsertRowsWindow(const InsertRowsWindow&) = delete;
    InsertRowsWindow& operator=(const InsertRowsWindow&) = delete;
    ~InsertRowsWindow() {
        stream.reset();
        session.reset();
    }

    void play() { stream = play_through(backend, doc, doc.project().sample_rate); }
    editors::Ui* window_ui(std::uint64_t insert) const { return watch.window_ui(insert); }
    bool frames_until(std::uint64_t insert, const std::function<bool()>& done, int limit = 300) {
        return watch.frames_until(insert, done, limit);
    }

private:
    static Document engine_document(Rig& rig, Project p) {
        DocumentEnv env = rig.env();
        env.make_engine = [] { return make_engine_link(); };
        return Document::create(std::move(p), std::nullopt, AppFolders{}, false, env);
    }
};

// Made before the document, which opens the clip written into it.
struct ClipFolder {
    orvella::testing::TempDir dir{};
};

/** An InsertRowsWindow whose project plays what it wrote into its own
    folder, the media loaded before the first frame. */
struct InsertRowsClipWindow : ClipFolder, InsertRowsWindow {
    using MakeProject = std::function<Project(std::uint64_t& track, const std::filesystem::path& dir)>;
    InsertRowsClipWindow(const MakeProject& project, std::string strip, bool dark)
        : InsertRowsWindow([&](std::uint64_t& t) { return project(t, dir.path()); }, std::move(strip), dark) {
        load_media(rig, doc);
    }
};

/** The colour of a picture's pixel, the position clamped into it. */
inline std::array<std::uint8_t, 4> picture_pixel(const editors::RgbaPicture& pic, editors::Vec2 at) {
    const int x = std::clamp(static_cast<int>(at.x), 0, pic.width - 1);
    const int y = std::clamp(static_cast<int>(at.y), 0, pic.height - 1);
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(pic.width) + static_cast<std::size_t>(x)) * 4;
    return { pic.pixels[i], pic.pixels[i + 1], pic.pixels[i + 2], pic.pixels[i + 3] };
}

} // namespace orvella::ui::test
