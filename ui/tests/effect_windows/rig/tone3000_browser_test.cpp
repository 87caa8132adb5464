// The online capture browser and its tone list against a local HTTPS
// server standing in for the service: the list cache's paging rules, the
// cards' texts, and the window itself drawn in a test window.
#include "effect_windows/rig/remote_image.hpp"
#include "effect_windows/rig/rig_editor.hpp"
#include "effect_windows/rig/tone3000_browser.hpp"
#include "effect_windows/rig/tone_card_row.hpp"
#include "effect_windows/rig/tone_list_area.hpp"

#include "dialogs/site_http.hpp"
#include "tone3000/online_service.hpp"
#include "tone3000/online_session.hpp"

#include "support/body_window.hpp"
#include "support/https_test_server.hpp"
#include "support/painted_text.hpp"
#include "support/test_window.hpp"

#include <orvella/editors/window/window_icon.hpp>

#include <orvella/testing/temp_dir.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <thread>

namespace orvella::ui::test {
namespace {

using namespace std::chrono_literals;
using editors::PaintRecording;
using editors::Shape;
using editors::Vec2;

/** The service on a local server, a session stored. */
struct Service {
    // The directory and the server are members so that they are still there while the destructor's
    // body takes the overrides back. They are destroyed after it.
    orvella::testing::TempDir dir{};
    HttpsTestServer server{};
    Service() {
        // The three overrides are set outside this object, so two Services alive at once would
        // replace each other's settings. They must be in place before a window draws its first
        // frame or a fetch starts.
        override_online_api_base(server.address() + "/api/v1");
        override_trusted_authorities(server.certificate().string());
        override_tokens_path(dir.path() / "tone3000.json");
        sign_in();
    }
    ~Service() {
        override_online_api_base(std::nullopt);
        override_trusted_authorities(std::nullopt);
        override_tokens_path(std::nullopt);
    }
    // Writes the stored session straight to the file the tokens are read from. The stream is a
    // temporary and closes at the end of the statement, so the file is complete when this returns.
    // One test calls it again to sign in after a sign-out.
    void sign_in() {
        std::ofstream(dir.path() / "tone3000.json") << R"({"access":"tok","refresh":"r","expires_at":99999999999})";
    }
    // The query is part of the key, so each gear value and page needs its own answer. Listing the
    // same path again replaces the answer for later requests.
    void list(const std::string& path_and_query, const std::string& body) { server.answer("/api/v1/" + path_and_query, { 200, body }); }
};

// The creator is "maker" followed by the id, so tone 4 is by "maker4", which the filter test
// relies on. `extra` goes in unchanged before the closing brace and has to start with its own
// comma. Nothing is escaped, so titles must be free of quotes.
std::string tone_json(int id, const std::string& title, const std::string& gear, const std::string& format = "nam",
                      const std::string& extra = "") {
    return R"({"id":)" + std::to_string(id) + R"(,"title":")" + title + R"(","gear":")" + gear + R"(","format":")" + format
           + R"(","user":{"username":"maker)" + std::to_string(id) + R"("})" + extra + "}";
}

// With no tones this gives an empty "data" array and one page in total, which is a valid answer
// and not a failure.
std::string page_json(const std::vector<std::string>& tones, int total_pages = 1) {
    std::string out = R"({"data":[)";
    for (std::size_t i = 0; i < tones.size(); ++i)
        out += (i ? "," : "") + tones[i];
    return out + R"(],"total_pages":)" + std::to_string(total_pages) + "}";
}

/** Fetches the entry's next page and waits for it to be taken in. */
void fetch_next(ToneListEntry& entry, GearTab gear, ListTab list) {
    start_list_fetch(entry, gear, list);
    // An entry that is complete starts no job, so calling this once too often fails here instead
    // of reading a null job.
    ASSERT_TRUE(entry.job);
    // Waits at least 5 seconds in all (500 times 10 ms) before going on with whatever the job
    // holds.
    for (int i = 0; i < 500 && entry.job->pending(); ++i)
        std::this_thread::sleep_for(10ms);
    // The result is taken out before the job is dropped, and the job is dropped before the merge,
    // so the entry can start its next fetch right after this.
    auto result = entry.job->read();
    entry.job.reset();
    merge_tone_page(entry, gear, list, result);
}

std::vector<std::int64_t> ids(const ToneListEntry& entry) {
    std::vector<std::int64_t> out;
    for (const RemoteTone& t : entry.tones)
        out.push_back(t.id);
    return out;
}

// The latest list has no gear in its address: the answer holds one tone of each class and the tab
// picks its own out of it. A single page completes the list.
TEST(ToneList, LatestIsOnePageOnAnyGearTab) {
    Service s;
    s.list("tones/latest", page_json({ tone_json(1, "A", "amp"), tone_json(2, "B", "pedal"), tone_json(3, "C", "cab", "ir") }));
    for (GearTab gear : { 0, 1, 2 }) {
        SCOPED_TRACE(int(gear));
        ToneListEntry entry;
        fetch_next(entry, gear, ListTab::Latest);
        EXPECT_TRUE(entry.complete);
        // Tab 0 must keep tone 1, tab 1 tone 2 and tab 2 tone 3.
        EXPECT_EQ(ids(entry), std::vector<std::int64_t>{ std::int64_t{ gear } + 1 });
    }
    // Three separate entries make three requests, since what was fetched is kept in the entry.
    EXPECT_EQ(s.server.requests("/api/v1/tones/latest"), 3);
}

// The amp tab asks for "amp" and then "amp-cab", one value per fetch, and is complete after the
// second. The cabinet tab has the single value "cab", so one fetch completes it. A tone marked
// "full-rig" also belongs among the amps.
TEST(ToneList, TrendingWalksTheGearValuesOfItsTab) {
    Service s;
    s.list("tones/trending?gear=amp", page_json({ tone_json(1, "Plexi", "amp"), tone_json(2, "Same", "amp") }));
    s.list("tones/trending?gear=amp-cab", page_json({ tone_json(2, "Same", "amp-cab"), tone_json(3, "Rig", "full-rig") }));
    s.list("tones/trending?gear=cab", page_json({ tone_json(9, "Box", "cab", "ir") }));
    ToneListEntry amps;
    fetch_next(amps, 0, ListTab::Trending);
    EXPECT_FALSE(amps.complete);
    fetch_next(amps, 0, ListTab::Trending);
    EXPECT_TRUE(amps.complete);
    // Tone 2 came twice: listed once.
    EXPECT_EQ(ids(amps), (std::vector<std::int64_t>{ 1, 2, 3 }));
    ToneListEntry cabs;
    fetch_next(cabs, 2, ListTab::Trending);
    EXPECT_TRUE(cabs.complete);
    EXPECT_EQ(ids(cabs), std::vector<std::int64_t>{ 9 });
    EXPECT_EQ(s.server.requests("/api/v1/tones/trending?gear=cab"), 1);
}

// Both positions move here. The pedal value has two pages, so the first fetch leaves the entry at
// page 1 and incomplete. The second fetch reads page 2, the last one, and moves on to gear value
// 1. The third starts again at page 1, now for "outboard", and completes the list.
TEST(ToneList, FavoritesPageWhileMoreThenTheNextGearValue) {
    Service s;
    s.list("tones/favorited?page=1&page_size=50&gear=pedal", page_json({ tone_json(1, "Fuzz", "pedal") }, 2));
    s.list("tones/favorited?page=2&page_size=50&gear=pedal", page_json({ tone_json(2, "Amp only", "amp") }, 2));
    s.list("tones/favorited?page=1&page_size=50&gear=outboard", page_json({ tone_json(3, "Comp", "outboard") }, 1));
    ToneListEntry entry;
    fetch_next(entry, 1, ListTab::Favorites);
    EXPECT_EQ(entry.page, 1);
    EXPECT_FALSE(entry.complete);
    // A page holding only tones of another class adds nothing.
    fetch_next(entry, 1, ListTab::Favorites);
    EXPECT_EQ(ids(entry), std::vector<std::int64_t>{ 1 });
    EXPECT_EQ(entry.gear_value_index, 1u);
    fetch_next(entry, 1, ListTab::Favorites);
    EXPECT_TRUE(entry.complete);
    EXPECT_EQ(ids(entry), (std::vector<std::int64_t>{ 1, 3 }));
}

// A refused page sets the error and also marks the entry complete. Without that mark a window that
// fetches whenever a list is incomplete would ask again in every frame.
TEST(ToneList, AFailedPageKeepsWhatWasListedAndStops) {
    Service s;
    s.server.answer("/api/v1/tones/downloaded?page=1&page_size=50&gear=cab", { 403, "no" });
    ToneListEntry entry;
    fetch_next(entry, 2, ListTab::Downloads);
    EXPECT_TRUE(entry.complete);
    EXPECT_EQ(entry.error, std::optional<std::string>("TONE3000 answered 403 Forbidden"));
    // A further start on the failed entry does nothing, so the job stays null.
    start_list_fetch(entry, 2, ListTab::Downloads);
    EXPECT_FALSE(entry.job);
}

TEST(ToneList, TheFilterMatchesTitleOrCreator) {
    std::vector<RemoteTone> tones(3);
    tones[0].title = "Clean Twin";
    tones[0].creator = "Ann";
    tones[1].title = "Lead";
    tones[1].creator = "BOB";
    tones[2].title = "Bobcat";
    tones[2].creator = "Cy";
    auto matches = [&](std::string_view filter) {
        std::vector<std::string> out;
        std::size_t at = 0;
        // The call moves `at` past the tone it returns, so repeating it walks through the list,
        // and null ends the walk.
        while (const RemoteTone* t = name_filter_next(tones, at, filter))
            out.push_back(t->title);
        return out;
    };
    EXPECT_EQ(matches(""), (std::vector<std::string>{ "Clean Twin", "Lead", "Bobcat" }));
    // Case is ignored, and either field is enough: "Lead" is found by its creator BOB, "Bobcat" by
    // its title. An empty filter lets everything through.
    EXPECT_EQ(matches("bob"), (std::vector<std::string>{ "Lead", "Bobcat" }));
    EXPECT_EQ(matches("ann"), std::vector<std::string>{ "Clean Twin" });
}

TEST(ToneCards, GridCountsAndChips) {
    // At 229 points there is one column, and the card takes the whole width. At 470 there are two
    // cards of 230 with 10 left between them.
    EXPECT_EQ(tone_grid(229.0f).columns, 1u);
    EXPECT_FLOAT_EQ(tone_grid(229.0f).card_width, 229.0f);
    EXPECT_EQ(tone_grid(470.0f).columns, 2u);
    EXPECT_FLOAT_EQ(tone_grid(470.0f).card_width, 230.0f);
    const std::pair<std::uint64_t, const char*> counts[] = { { 999, "↓ 999" }, { 1500, "↓ 1.5k" }, { 2500000, "↓ 2.5M" } };
    for (const auto& [n, text] : counts)
        EXPECT_EQ(download_count_text(n), text);
    RemoteTone tone;
    tone.gear = "amp-cab";
    tone.license = "cc-by";
    // A count of 0 still reads "1 capture", the same as 1, and the plural starts above that. The
    // gear "amp-cab" shows as "Full rig", and the licence is put in capitals.
    for (const auto& [models, chip] : { std::pair<std::uint64_t, const char*>{ 0, "1 capture" }, { 1, "1 capture" },
                                        { 12, "12 captures" } }) {
        tone.models_count = models;
        EXPECT_EQ(tone_chip_texts(tone), (std::vector<std::string>{ "Full rig", chip, "CC-BY" }));
    }
}

// Makes a real PNG with four bytes per pixel, all 200, so that the fetching and decoding under
// test run on valid data. The size matters to the callers, as it sets the picture's proportions.
std::string png_bytes(std::uint32_t width, std::uint32_t height) {
    const auto png = editors::encode_png({ static_cast<int>(width), static_cast<int>(height),
                                           std::vector<std::uint8_t>(std::size_t{ 4 } * width * height, 200) });
    return std::string(png->begin(), png->end());
}

// The browser's body and bottom row in a test window, as the dialog frame
// draws them.
class BrowserWindow : public PrivateServerTest {
protected:
    RigEditorState state{};
    BrowserView view{};
    PaintRecording body{};
    PaintRecording footer{};
    BodyWindow app{};
    // Declared last and so destroyed first, while the body, the recordings and the state it draws
    // from still exist.
    std::unique_ptr<editors::WindowSession> session{};

    // Prepares the window without drawing a frame, so a test can still change `view` or `state`
    // before the first fetch. A Service has to exist by then, because the body reads the stored
    // tokens.
    void open() {
        session = open_test_window({ 1100, 700 });
        ASSERT_NE(session, nullptr);
        app.at = { 0, 0 };
        app.size = Vec2{ 1100, 700 };
        app.body = [this](editors::Ui& ui) {
            view.state = &state;
            // Read again in each frame, so signing out or in shows in the next one without
            // reopening the window.
            view.signed_in = load_tokens().has_value();
            // A pick lasts for a single frame. A test that wants it has to copy it within the
            // frame, because click() runs several.
            view.picked.reset();
            // Both recordings hold the latest frame alone. A Shape pointer taken from them is void
            // once another frame is drawn, so tests take the position out before they go on.
            body.clear();
            footer.clear();
            ui.set_recording(&body);
            ImGui::BeginChild("body", { 1000.0f, 560.0f });
            tone3000_browser(ui, view, BrowserPart::Body);
            ImGui::EndChild();
            ui.set_recording(&footer);
            ImGui::BeginChild("footer", { 1000.0f, 52.0f });
            tone3000_browser(ui, view, BrowserPart::Footer);
            ImGui::EndChild();
            ui.set_recording(nullptr);
        };
    }
    /** Frames until `done` holds (or a few seconds passed). */
    template <class Done>
    bool frames_until(Done done) {
        // The condition is tested after each frame, 300 times with 10 ms between, so it gives up
        // after 3 seconds plus the time for drawing.
        for (int i = 0; i < 300; ++i) {
            session->frame(app);
            if (done())
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    void click(Vec2 at) {
        // Press and release each take two frames: one for the pointer's position, one for the
        // button. The widget below has thus seen the pointer before the button changes, and a
        // click is four frames in all.
        for (bool down : { true, false }) {
            editors::InputEvent move;
            move.kind = editors::InputEvent::Kind::PointerMoved;
            move.pos = at;
            session->ui().push_event(move);
            session->frame(app);
            editors::InputEvent press;
            press.kind = editors::InputEvent::Kind::Button;
            press.pos = at;
            press.pressed = down;
            session->ui().push_event(press);
            session->frame(app);
        }
    }
};

TEST_F(BrowserWindow, SignedOutShowsThePromptAndSendsNothing) {
    Service s;
    // Service has just stored a session, so it must be dropped before the first frame, or the
    // window would start fetching the trending list.
    sign_out();
    open();
    for (int i = 0; i < 5; ++i)
        session->frame(app);
    EXPECT_NE(painted_text(body, "TONE3000"), nullptr) << "the head's label";
    EXPECT_NE(painted_text(body, "Sign in to TONE3000…"), nullptr);
    std::vector<std::string> texts = painted_texts(footer);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Search all of TONE3000…"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Close"), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Sign out"), texts.end());
    // Counts requests of whatever kind, so asking for the user or a picture while signed out would
    // fail here too.
    EXPECT_EQ(s.server.all_requests(), 0);
}

TEST_F(BrowserWindow, SignedInTheTrendingAmpsShowAsCardsAndAClickPicksOne) {
    Service s;
    s.server.answer("/api/v1/user", { 500, "down" });
    s.server.answer("/p/shared.png", { 200, png_bytes(4, 2) });
    // Starts with a comma because tone_json adds it inside the object. Both tones carry the same
    // address.
    const std::string image = R"(,"images":[")" + s.server.address() + R"(/p/shared.png"])";
    s.list("tones/trending?gear=amp",
           page_json({ tone_json(1, "First Plexi", "amp", "nam", image), tone_json(2, "Second", "amp", "nam", image) }));
    s.list("tones/trending?gear=amp-cab", page_json({}));
    open();
    ASSERT_TRUE(frames_until([&] { return painted_text(body, "First Plexi") != nullptr; }));
    // One picture address on two cards: one request.
    frames_until([&] { return s.server.requests("/p/shared.png") > 0; });
    // More frames after the first request, giving a second one for the other card time to show up
    // in the count.
    for (int i = 0; i < 20; ++i)
        session->frame(app);
    EXPECT_EQ(s.server.requests("/p/shared.png"), 1);
    // ... and one texture in this window, covering both cards.
    std::set<ImTextureID> textures;
    // A picture is recognised as a textured mesh with four texture corners. Counting covers and
    // distinct textures separately tells two cards sharing one texture from a single card being
    // drawn.
    std::size_t covers = 0;
    for (const Shape& sh : body)
        if (sh.kind == Shape::Kind::Mesh && sh.mesh.texture != nullptr && sh.mesh.uvs.size() == 4) {
            textures.insert(sh.mesh.texture);
            ++covers;
        }
    EXPECT_EQ(covers, 2u);
    EXPECT_EQ(textures.size(), 1u);
    // The user request failed: no name, but Sign out and the hint.
    EXPECT_NE(painted_text(footer, "Sign out"), nullptr);
    EXPECT_NE(painted_text(footer, "A click on a tone downloads it and loads it"), nullptr);

    const Shape* title = painted_text(body, "Second");
    ASSERT_NE(title, nullptr);
    std::optional<RemoteTone> picked;
    // Wraps the old body, which `inner` copies before the assignment replaces it. The pick has to
    // be caught here, since the next frame of the same click clears `view.picked`.
    app.body = [inner = app.body, this, &picked](editors::Ui& ui) {
        inner(ui);
        if (view.picked)
            picked = view.picked;
    };
    // Aims 60 points above the title, so the card has to take the click away from its text as
    // well. The position is worked out before click() clears the recording that `title` points
    // into.
    click({ title->rect.center().x, title->rect.min.y - 60.0f });
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->id, 2);

    // Sign out forgets every list at once.
    const Shape* out = painted_text(footer, "Sign out");
    ASSERT_NE(out, nullptr);
    click(out->rect.center());
    EXPECT_TRUE(state.tone_lists.empty());
    EXPECT_FALSE(state.online_user);
    // The prompt is looked for after one more frame, which reads the tokens anew and finds none.
    session->frame(app);
    EXPECT_NE(painted_text(body, "Sign in to TONE3000…"), nullptr);
}

TEST_F(BrowserWindow, ListsStayCachedAcrossTabsUntilRefresh) {
    Service s;
    s.server.answer("/api/v1/user", { 200, R"({"username":"me"})" });
    s.list("tones/trending?gear=cab", page_json({ tone_json(5, "Box", "cab", "ir") }));
    s.list("tones/favorited?page=1&page_size=50&gear=amp", page_json({}));
    s.list("tones/favorited?page=1&page_size=50&gear=amp-cab", page_json({}));
    open();
    // Set before the first frame is drawn, so the amp lists are not requested and the cabinets are
    // the first list fetched.
    view.gear = 2;
    ASSERT_TRUE(frames_until([&] { return painted_text(body, "Box") != nullptr; }));
    view.gear = 0;
    // List 2 is the favourites. Both gear values of the amp tab answer with no tones, and the
    // message appears once there is nothing left to ask for.
    view.list = 2;
    ASSERT_TRUE(frames_until([&] { return painted_text(body, "Nothing in this list.") != nullptr; }));
    view.gear = 2;
    view.list = 0;
    for (int i = 0; i < 5; ++i)
        session->frame(app);
    EXPECT_NE(painted_text(body, "Box"), nullptr);
    EXPECT_EQ(s.server.requests("/api/v1/tones/trending?gear=cab"), 1) << "shown from the cache";
    // A user without an avatar: the 22-point placeholder disc before the name.
    EXPECT_TRUE(std::any_of(footer.begin(), footer.end(), [](const Shape& sh) {
        return sh.kind == Shape::Kind::Circle && sh.rounding == 11.0f;
    }));
    EXPECT_NE(painted_text(footer, "me"), nullptr);

    const Shape* refresh = painted_text(body, "Refresh");
    ASSERT_NE(refresh, nullptr);
    click(refresh->rect.center());
    // Refresh throws the cached list away, so the same address is asked a second time.
    ASSERT_TRUE(frames_until([&] { return s.server.requests("/api/v1/tones/trending?gear=cab") == 2; }));
}

TEST_F(BrowserWindow, APageOfNothingUsableIsFollowedAtOnceAndTheFilterFindsACreator) {
    Service s;
    s.server.answer("/api/v1/user", { 200, R"({"username":"me"})" });
    // Neither tone fits the amp tab: the first is a pedal, and the second has the gear "amp" but
    // the format "ir".
    s.list("tones/trending?gear=amp", page_json({ tone_json(1, "Fuzz", "pedal"), tone_json(2, "Box", "amp", "ir") }));
    s.list("tones/trending?gear=amp-cab", page_json({ tone_json(3, "Full stack", "amp-cab"), tone_json(4, "Twin", "amp-cab") }));
    open();
    // Nothing of the first page fits Amps: the second gear value is asked
    // without any scrolling.
    ASSERT_TRUE(frames_until([&] { return painted_text(body, "Full stack") != nullptr; }));
    EXPECT_EQ(s.server.requests("/api/v1/tones/trending?gear=amp-cab"), 1);
    EXPECT_EQ(painted_text(body, "Fuzz"), nullptr);
    // The creators are "maker3" and "maker4", so this capitalised filter leaves "Twin" and hides
    // "Full stack", though neither title contains it.
    state.tone_filter = "MAKER4";
    session->frame(app);
    session->frame(app);
    EXPECT_NE(painted_text(body, "Twin"), nullptr);
    EXPECT_EQ(painted_text(body, "Full stack"), nullptr);
}

TEST_F(BrowserWindow, SignOutWhilePagesLoadForgetsThemAndTheirLateResults) {
    Service s;
    s.server.answer("/api/v1/user", { 200, R"({"username":"me"})" });
    Answer slow{ 200, page_json({ tone_json(1, "Before", "amp") }) };
    // Holds the page back for 600 ms, long enough for the sign-out to happen while the request is
    // under way.
    slow.delay_ms = 600;
    s.server.answer("/api/v1/tones/trending?gear=amp", slow);
    s.list("tones/trending?gear=amp-cab", page_json({}));
    // The user known already, so the bottom row does not move while the
    // page is held back (the server answers one request at a time).
    auto user = std::make_shared<JobSlot<OnlineUser>>();
    // Finished by hand before the window opens, so the user is there from the first frame and no
    // request for it gets in the way of the delayed page.
    user->finish(OnlineUser{ "me", std::nullopt });
    state.online_user = user;
    open();
    // Waits until the server has the request. Replacing the answer earlier would let the first
    // request list "After" as well, and the test could no longer tell the two apart.
    ASSERT_TRUE(frames_until([&] { return s.server.requests("/api/v1/tones/trending?gear=amp") == 1; }));
    // The page the window asked for now would list "After"; the one on its
    // way still lists "Before".
    s.list("tones/trending?gear=amp", page_json({ tone_json(2, "After", "amp") }));
    const Shape* out = painted_text(footer, "Sign out");
    ASSERT_NE(out, nullptr);
    click(out->rect.center());
    EXPECT_TRUE(state.tone_lists.empty());
    // Signed in again, the window finds no list and asks once more. The old page's result arrives
    // in the meantime and must not end up in the new list.
    s.sign_in();
    ASSERT_TRUE(frames_until([&] { return painted_text(body, "After") != nullptr; }));
    for (int i = 0; i < 10; ++i)
        session->frame(app);
    EXPECT_EQ(painted_text(body, "Before"), nullptr) << "the late page changed nothing";
    // One request from before the sign-out and one after it; the late result caused no third.
    EXPECT_EQ(s.server.requests("/api/v1/tones/trending?gear=amp"), 2);
}

// One card drawn alone in a test window, at a width the test sets.
class CardWindow : public PrivateServerTest {
protected:
    RemoteTone tone{};
    // Read by the body in each frame, so changing it between frames resizes the card without
    // reopening the window.
    float width = 230.0f;
    PaintRecording rec{};
    BodyWindow app{};
    std::unique_ptr<editors::WindowSession> session{};
    std::optional<RemoteTone> picked{};

    void open() {
        session = open_test_window({ 400, 400 });
        ASSERT_NE(session, nullptr);
        app.at = { 0, 0 };
        app.size = Vec2{ 400, 400 };
        app.body = [this](editors::Ui& ui) {
            rec.clear();
            ui.set_recording(&rec);
            const RemoteTone* tones[] = { &tone };
            tone_card_row(ui, tones, width, 0, picked);
            ui.set_recording(nullptr);
        };
    }
};

TEST_F(CardWindow, ANarrowCardDropsTheLicenseFirstThenTheCount) {
    tone.title = "Clean";
    tone.gear = "amp-cab";
    tone.models_count = 12;
    tone.license = "cc-by-nc";
    open();
    const std::vector<std::string> chips = tone_chip_texts(tone);
    ASSERT_EQ(chips, (std::vector<std::string>{ "Full rig", "12 captures", "CC-BY-NC" }));
    std::set<std::size_t> seen;
    // The loop variable is the member the body reads, so each step redraws the card 10 points
    // narrower, from 260 down to 60.
    for (width = 260.0f; width >= 60.0f; width -= 10.0f) {
        session->frame(app);
        std::size_t shown = 0;
        // Counts the chips shown from the front without a gap. Whatever follows the first missing
        // one must be missing too, which proves that they go from the end: licence first, then
        // count.
        while (shown < chips.size() && painted_text(rec, chips[shown]) != nullptr)
            ++shown;
        for (std::size_t later = shown; later < chips.size(); ++later)
            EXPECT_EQ(painted_text(rec, chips[later]), nullptr) << width << " " << chips[later];
        seen.insert(shown);
    }
    // Each of these lengths has to occur somewhere in the sweep, or the test would also pass with
    // chips that were never dropped.
    EXPECT_TRUE(seen.contains(3u));
    EXPECT_TRUE(seen.contains(2u));
    EXPECT_TRUE(seen.contains(1u));
}

TEST_F(CardWindow, AnAmpWithoutStyleWordsIsABlackfaceHeadUntilItsPictureCoversIt) {
    HttpsTestServer server;
    // No Service is needed here: the picture's address is absolute, so trusting the server's
    // certificate is enough.
    override_trusted_authorities(server.certificate().string());
    server.answer("/p/wide.png", { 200, png_bytes(8, 2) });
    tone.title = "Sunday tone";
    tone.gear = "amp";
    tone.image_url = server.address() + "/p/wide.png";
    open();
    // The picture spans the card's whole 228 × 128 picture area. The head
    // drawn in its place has textured meshes of its own (its covering,
    // once that texture is made), which are no picture.
    const auto cover = [&]() -> const Shape* {
        for (const Shape& sh : rec) {
            if (sh.kind != Shape::Kind::Mesh || sh.mesh.texture == nullptr || sh.mesh.uvs.size() != 4 ||
                sh.mesh.vertices.size() != 4)
                continue;
            // Corners 0 and 2 lie opposite each other, so their difference is the size of the
            // mesh. The card is 230 wide, and its picture area 228.
            const Vec2 from = sh.mesh.vertices[0].pos;
            const Vec2 to = sh.mesh.vertices[2].pos;
            if (std::abs(to.x - from.x - 228.0f) < 0.01f && std::abs(to.y - from.y - 128.0f) < 0.01f)
                return &sh;
        }
        return nullptr;
    };
    // Frames until the picture is fetched, decoded and drawn, however busy
    // the machine; the bound only ends a run whose picture never comes. The
    // first frame asks for it, so at least that one shows the head.
    int without_picture = 0;
    const bool arrived = [&] {
        // At least 30 seconds in all, 3000 times 10 ms, and the loop ends as soon as the picture
        // is there.
        for (int i = 0; i < 3000; ++i) {
            session->frame(app);
            if (cover() != nullptr)
                return true;
            ++without_picture;
            EXPECT_NE(painted_text(rec, "Blackface"), nullptr) << "the head stands in for the picture";
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }();
    // Taken back before the fatal check below, which would leave the test at once and keep the
    // override in force for later tests.
    override_trusted_authorities(std::nullopt);
    ASSERT_TRUE(arrived);
    EXPECT_GT(without_picture, 0);
    EXPECT_EQ(painted_text(rec, "Blackface"), nullptr);
    // The 160 × 40 thumbnail over the 228 × 128 area keeps its full height
    // and the middle (228 / 160) / (128 / 40) of its width.
    const Shape* picture = cover();
    // Filling the height scales the thumbnail by 128 / 40 = 3.2, which makes it 512 wide. Of that,
    // 228 are visible, a share of about 0.445, so the texture runs from about 0.277 to 0.723
    // across and from 0 to 1 down.
    const float kept = (228.0f / 160.0f) / (128.0f / 40.0f);
    EXPECT_NEAR(picture->mesh.uvs[0].x, (1.0f - kept) / 2.0f, 0.001f);
    EXPECT_NEAR(picture->mesh.uvs[2].x, (1.0f + kept) / 2.0f, 0.001f);
    EXPECT_FLOAT_EQ(picture->mesh.uvs[0].y, 0.0f);
    EXPECT_FLOAT_EQ(picture->mesh.uvs[2].y, 1.0f);
}

} // namespace
} // namespace orvella::ui::test
