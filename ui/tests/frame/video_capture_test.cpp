// The automation's pieces without a window: the variables read into plans,
// the script, the input a plan adds before a frame, the crop, the pictures
// and the recording file, and the scripted pointer's drawing.
#include "orvella/ui/frame/video_capture.hpp"

#include "orvella/testing/log_capture.hpp"
#include "orvella/testing/small_mount.hpp"
#include "orvella/testing/temp_dir.hpp"

#include "support/fake_environment.hpp"
#include "support/test_pictures.hpp"

#include <orvella/editors_testing/harness.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iostream>

namespace orvella::ui {
namespace {

using editors::InputEvent;
using Kind = InputEvent::Kind;

using test::environment_of;
using test::file_bytes;

// The pixel at column x and row y holds red x, green y and blue 7, as the expected bytes further
// down spell out. A wrong crop, row order or channel order therefore shows in the values
// themselves.
const auto picture = test::position_picture;

// Two parsers with different manners. frame_count takes the whole text as one unsigned 32-bit
// number with at most one leading plus, so a blank, a sign too many or a trailing letter leaves no
// value. next_number takes one field of a comma list per call and tolerates blanks around it.
TEST(AutomationNumbers, FrameCountsFieldsAndTheirFaults) {
    struct Count {
        const char* text;
        std::optional<std::uint32_t> value;
    };
    // 4294967295 is the largest 32-bit value and still counts. One more gives no value instead of
    // wrapping round to 0.
    for (const Count& c : { Count{ "60", 60 }, Count{ "+30", 30 }, Count{ "-5", std::nullopt }, Count{ "", std::nullopt },
                            Count{ "4294967295", 4294967295u }, Count{ "4294967296", std::nullopt },
                            Count{ " 7", std::nullopt }, Count{ "++7", std::nullopt }, Count{ "7x", std::nullopt } }) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(frame_count(c.text), c.value);
    }
    const std::string text = " 1.5, -2 ,x,4,inf";
    // The position is passed by reference and carries on from call to call, so the expectations
    // below must stay in this order. A bad field is used up as well: after "x" gives nothing, the
    // next call reads the 4. The end of the text also gives nothing, so the result alone does not
    // tell a bad field from the end.
    std::size_t at = 0;
    EXPECT_EQ(next_number(text, at), 1.5f);
    EXPECT_EQ(next_number(text, at), -2.0f);
    EXPECT_EQ(next_number(text, at), std::nullopt) << "a word ends the numbers";
    EXPECT_EQ(next_number(text, at), 4.0f);
    EXPECT_EQ(next_number(text, at), std::nullopt) << "not finite";
    EXPECT_EQ(next_number(text, at), std::nullopt) << "the end";
}

// A plan exists when its main variable, ORVELLA_SCREENSHOT or ORVELLA_RECORD, is set and, for a
// recording, its file can be created. The other variables refine it, and a value that cannot be
// read falls back to the default without voiding the plan.
TEST(AutomationPlans, TheVariablesGiveThePlansAndBadValuesTheirDefaults) {
    orvella::testing::TempDir dir;
    // The time is handed in and not read inside, so the plan's start can be compared for equality
    // below.
    const auto now = RecordingPlan::Clock::now();
    EXPECT_FALSE(read_automation_plans(environment_of({}), now).screenshot);
    EXPECT_FALSE(read_automation_plans(environment_of({}), now).recording);

    struct Picture {
        const char* what;
        std::map<std::string, std::string> env;
        std::uint32_t frame;
        std::optional<editors::Vec2> click;
        bool window;
    };
    // The default frame is 60. A click needs its comma, so "12 40" gives no click at all, while
    // blanks around the two numbers do no harm. Window mode goes by the variable being present: an
    // empty value turns it on.
    const Picture pictures[] = {
        { "alone", { { "ORVELLA_SCREENSHOT", "a.ppm" } }, 60, std::nullopt, false },
        { "-5 is 60", { { "ORVELLA_SCREENSHOT", "a.ppm" }, { "ORVELLA_SCREENSHOT_FRAME", "-5" } }, 60, std::nullopt, false },
        { "+30", { { "ORVELLA_SCREENSHOT", "a.ppm" }, { "ORVELLA_SCREENSHOT_FRAME", "+30" } }, 30, std::nullopt, false },
        { "a click", { { "ORVELLA_SCREENSHOT", "a.ppm" }, { "ORVELLA_SCREENSHOT_CLICK", " 12.5 , 40" } }, 60,
          editors::Vec2{ 12.5f, 40.0f }, false },
        { "a click without a comma", { { "ORVELLA_SCREENSHOT", "a.ppm" }, { "ORVELLA_SCREENSHOT_CLICK", "12 40" } }, 60,
          std::nullopt, false },
        { "window mode, even empty", { { "ORVELLA_SCREENSHOT", "a.ppm" }, { "ORVELLA_SCREENSHOT_WINDOW", "" } }, 60,
          std::nullopt, true },
        { "a frame that is no UTF-8", { { "ORVELLA_SCREENSHOT", "a.ppm" }, { "ORVELLA_SCREENSHOT_FRAME", "3\xff" } }, 60,
          std::nullopt, false },
    };
    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.what);
        const auto plan = read_automation_plans(environment_of(p.env), now).screenshot;
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->path, "a.ppm");
        EXPECT_EQ(plan->frame, p.frame);
        EXPECT_EQ(plan->click.has_value(), p.click.has_value());
        // The line above has already reported a click on one side only. This condition keeps such
        // a mismatch from reading an empty optional.
        if (plan->click && p.click) {
            EXPECT_EQ(*plan->click, *p.click);
        }
        EXPECT_EQ(plan->window_mode, p.window);
        EXPECT_EQ(plan->counter, 0u);
    }

    // The path lies in a real temporary folder because reading a recording plan creates the file
    // at once; the plan comes back with its writer open.
    const std::string recording = (dir.path() / "rec.ppm").string();
    struct Recording {
        const char* what;
        std::map<std::string, std::string> env;
        std::optional<editors::Rect> rect;
        float after, length, rate;
    };
    // The rectangle is given as left, top, width and height: 10,20,300,200 becomes the corners
    // (10, 20) and (310, 220). Exactly four numbers must come before the first word or the end, so
    // a trailing "x" is ignored but a fifth number voids the rectangle. A rate must be above 0,
    // and " 1" falls back to 10 because these fields, unlike the click, take no blanks.
    const Recording recordings[] = {
        { "defaults", {}, std::nullopt, 10, 10, 30 },
        { "four numbers then a word", { { "ORVELLA_RECORD_RECT", "10,20,300,200,x" } },
          editors::Rect{ { 10, 20 }, { 310, 220 } }, 10, 10, 30 },
        { "five numbers", { { "ORVELLA_RECORD_RECT", "1,2,3,4,5" } }, std::nullopt, 10, 10, 30 },
        { "three numbers", { { "ORVELLA_RECORD_RECT", "1,2,3" } }, std::nullopt, 10, 10, 30 },
        { "numbers", { { "ORVELLA_RECORD_AFTER", "0.5" }, { "ORVELLA_RECORD_SECONDS", "2" }, { "ORVELLA_RECORD_FPS", "+24" } },
          std::nullopt, 0.5f, 2, 24 },
        { "not finite, and a rate of 0",
          { { "ORVELLA_RECORD_AFTER", "inf" }, { "ORVELLA_RECORD_SECONDS", "NaN" }, { "ORVELLA_RECORD_FPS", "0" } },
          std::nullopt, 10, 10, 30 },
        { "a negative rate and blanks", { { "ORVELLA_RECORD_FPS", "-3" }, { "ORVELLA_RECORD_AFTER", " 1" } },
          std::nullopt, 10, 10, 30 },
    };
    for (const Recording& r : recordings) {
        SCOPED_TRACE(r.what);
        // A copy, since the table is const and the recording path, known only at run time, has to
        // be added to every case.
        auto env = r.env;
        env["ORVELLA_RECORD"] = recording;
        const auto plan = read_automation_plans(environment_of(env), now).recording;
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->record_rect.has_value(), r.rect.has_value());
        if (plan->record_rect && r.rect) {
            EXPECT_EQ(plan->record_rect->min, r.rect->min);
            EXPECT_EQ(plan->record_rect->max, r.rect->max);
        }
        EXPECT_EQ(plan->after, r.after);
        EXPECT_EQ(plan->length, r.length);
        EXPECT_EQ(plan->rate, r.rate);
        EXPECT_EQ(plan->start, now);
        // The pointer starts above and left of the window's corner, outside the picture, until a
        // script moves it.
        EXPECT_EQ(plan->pointer, (editors::Vec2{ -100, -100 }));
        EXPECT_FALSE(plan->scripted);
        ASSERT_NE(plan->writer, nullptr);
    }
    // With the folder missing the whole plan is absent, so code that holds a recording plan read
    // from the environment need not expect a null writer for this reason.
    EXPECT_FALSE(read_automation_plans(environment_of({ { "ORVELLA_RECORD", (dir.path() / "no/such/folder").string() } }), now)
                     .recording)
        << "a file that cannot be created: no recording";
}

// The script is a JSON list of step objects. Missing keys take defaults, and unknown keys are
// passed over, even with an object as their value. One fault in a known key, or in the list
// itself, empties the whole script.
TEST(AutomationScript, StepsReadWithTheirDefaultsAndAKeyTwiceVoidsTheScript) {
    const auto steps = parse_script(R"([
        {"t": 0.5, "to": [10, 20], "dur": 0.25, "mods": "ctrl + shift", "future": {"x": 1}},
        {"click": true, "double": true, "action": "Save"},
        {"to": null, "down": true},
        {"t": 2, "up": true}
    ])");
    ASSERT_EQ(steps.size(), 4u);
    // The first step has all its timing keys. The second has no "t" and reads as time 0, and a
    // null "to" in the third counts as no position.
    EXPECT_EQ(steps[0].t, 0.5);
    EXPECT_EQ(steps[0].to, (editors::Vec2{ 10, 20 }));
    EXPECT_EQ(steps[0].dur, 0.25);
    EXPECT_EQ(steps[0].mods, "ctrl + shift");
    EXPECT_TRUE(steps[1].click && steps[1].twice);
    EXPECT_EQ(steps[1].action, "Save");
    EXPECT_EQ(steps[1].t, 0.0);
    EXPECT_FALSE(steps[2].to);
    EXPECT_TRUE(steps[2].down);
    EXPECT_TRUE(steps[3].up);

    // In turn: a key given twice, a position with one number, a time that is text, an object where
    // the list belongs, a number for a yes or no, and text after the list. The caller sees the
    // same empty list as for a script without steps.
    for (const char* bad : { R"([{"click": true, "click": false}])", R"([{"to": [1]}])", R"([{"t": "soon"}])",
                             R"({"t": 1})", R"([{"click": 1}])", "[{}] x" }) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(parse_script(bad).empty());
    }

    orvella::testing::TempDir dir;
    const auto script = dir.path() / "script.json";
    // The first step is sound and the fault sits in the second, which has "t" twice. The plan's
    // empty step list below shows that sound steps before a fault are not kept.
    std::ofstream(script) << R"([{"click": true}, {"t": 1, "click": true, "t": 2}])";
    const auto plan = read_automation_plans(environment_of({ { "ORVELLA_RECORD", (dir.path() / "r.ppm").string() },
                                                     { "ORVELLA_RECORD_SCRIPT", script.string() } }),
                                            RecordingPlan::Clock::now())
                          .recording;
    ASSERT_TRUE(plan);
    EXPECT_TRUE(plan->steps.empty());
    EXPECT_FALSE(plan->scripted) << "the recording runs without the script";

    // Names are split at the plus signs and trimmed. "ctrl" sets command along with ctrl, which is
    // why command is expected though the text does not name it, and "meta" does not count as alt.
    const auto m = script_modifiers(" ctrl + shift +meta");
    EXPECT_TRUE(m.ctrl && m.command && m.shift);
    EXPECT_FALSE(m.alt);
    EXPECT_TRUE(script_modifiers("alt").alt);
    EXPECT_FALSE(script_modifiers("Shift").any()) << "names as written";
}

/** The events as short words: "move 10,20", "down", "up", "gone", "mods". */
std::vector<std::string> words(const std::vector<InputEvent>& events) {
    std::vector<std::string> out;
    for (const auto& e : events) {
        // An event of a kind not listed here becomes "other" and is not dropped, so an unexpected
        // event makes a comparison fail.
        switch (e.kind) {
        case Kind::PointerMoved:
            // The cast drops the fraction, so 150.4 reads as 150: the words compare positions to
            // the whole point.
            out.push_back("move " + std::to_string(static_cast<int>(e.pos.x)) + "," +
                          std::to_string(static_cast<int>(e.pos.y)));
            break;
        case Kind::Button:
            out.push_back(std::string(e.pressed ? "down " : "up ") + std::to_string(static_cast<int>(e.pos.x)) + "," +
                          std::to_string(static_cast<int>(e.pos.y)));
            break;
        case Kind::PointerGone: out.push_back("gone"); break;
        case Kind::Modifiers: out.push_back(e.modifiers.shift && e.modifiers.ctrl ? "mods ctrl+shift" : "mods"); break;
        default: out.push_back("other"); break;
        }
    }
    return out;
}

// The counter starts at 0, so the picture of frame 60 is taken at counter 59 and the click falls
// at 59 - 30 = 29. Move, press and release come in that one frame. The pointer leaves two counters
// later, at 31, so that it no longer hovers over anything when the picture is taken.
TEST(AutomationInput, ThePictureRunClicksThirtyFramesBeforeItsPicture) {
    struct Case {
        std::uint32_t frame;
        std::uint32_t click_counter;
        std::uint32_t gone_counter;
    };
    // Frame 31 is the smallest one that still gets its click: 30 - 30 = 0, the very first counter.
    for (const Case c : { Case{ 60, 29, 31 }, Case{ 31, 0, 2 } }) {
        SCOPED_TRACE(c.frame);
        ScreenshotPlan plan;
        plan.frame = c.frame;
        plan.click = editors::Vec2{ 5, 6 };
        for (std::uint32_t counter = 0; counter < c.frame; ++counter) {
            plan.counter = counter;
            // A fresh list for each counter, so the comparison sees the events of one frame and
            // not those of the frames before.
            std::vector<InputEvent> events;
            screenshot_input(plan, events);
            if (counter == c.click_counter)
                EXPECT_EQ(words(events), (std::vector<std::string>{ "move 5,6", "down 5,6", "up 5,6" }));
            else if (counter == c.gone_counter)
                EXPECT_EQ(words(events), (std::vector<std::string>{ "gone" }));
            else
                EXPECT_TRUE(events.empty()) << counter;
        }
    }
    // Thirty frames or fewer: the click would fall before the first frame.
    ScreenshotPlan early;
    early.frame = 30;
    early.click = editors::Vec2{ 5, 6 };
    for (std::uint32_t counter = 0; counter < 30; ++counter) {
        early.counter = counter;
        std::vector<InputEvent> events;
        screenshot_input(early, events);
        // The pointer still leaves at frame - 29, here 30 - 29 = 1, though no click came before
        // it. The same sum gives 31 for frame 60 and 2 for frame 31.
        EXPECT_EQ(words(events), counter == 1 ? std::vector<std::string>{ "gone" } : std::vector<std::string>{});
    }
}

// The plan is the player's memory: the pointer's place, a running glide, the held button and the
// steps already played all carry over from one call to the next. The times must therefore rise,
// and moving or removing one expectation changes those after it.
TEST(AutomationInput, TheScriptPlaysDueStepsInOrderWithGlidesClicksAndActions) {
    RecordingPlan plan;
    plan.steps = parse_script(R"([
        {"t": 0, "to": [100, 50]},
        {"t": 0, "click": true, "double": true},
        {"t": 1, "to": [200, 150], "dur": 0.5},
        {"t": 1, "click": true, "mods": "ctrl+shift", "action": "Save"},
        {"t": 2, "down": true},
        {"t": 2.5, "up": true, "action": "NoSuchAction"}
    ])");
    ASSERT_EQ(plan.steps.size(), 6u);
    // Plays the plan up to time t and returns the events of that call alone. The plan is captured
    // by reference, so its state stays open to the checks between calls.
    const auto at = [&](double t) {
        std::vector<InputEvent> events;
        recording_input(plan, t, events);
        return words(events);
    };
    EXPECT_TRUE(at(-0.5).empty()) << "nothing before the recording starts";
    // Both steps at time 0 are due together. The second has no position of its own and clicks
    // where the first has just put the pointer, which makes the order of steps with equal times
    // matter.
    EXPECT_EQ(at(0.0), (std::vector<std::string>{ "move 100,50", "down 100,50", "up 100,50", "down 100,50", "up 100,50" }))
        << "double and click in one step: two clicks";
    // The glide begins in this same call and has covered none of its half second, so there is no
    // move yet. The modifiers are sent ahead of the press, so the click is already seen with ctrl
    // and shift down.
    EXPECT_EQ(at(1.0), (std::vector<std::string>{ "mods ctrl+shift", "down 100,50", "up 100,50" }))
        << "a click at a glide's start time clicks where the glide starts";
    EXPECT_TRUE(plan.modifiers.ctrl && plan.modifiers.command && plan.modifiers.shift);
    // Actions are queued by name for someone else to run; playing the script only fills the list.
    EXPECT_EQ(plan.pending_actions, (std::vector<std::string>{ "Save" }));
    // The glide runs from (100, 50) to (200, 150) in 0.5 s. At 1.25 it is (1.25 - 1) / 0.5 = 0.5
    // of the way, and the easing leaves the middle where it is: (150, 100).
    EXPECT_EQ(at(1.25), (std::vector<std::string>{ "move 150,100" })) << "halfway, eased, is halfway";
    // The glide ended at 1.5. A frame that comes later still gets a last move, to the exact target
    // and not beyond it.
    EXPECT_EQ(at(1.6), (std::vector<std::string>{ "move 200,150" }));
    EXPECT_FALSE(plan.glide) << "a glide at its end stops";
    EXPECT_EQ(at(2.0), (std::vector<std::string>{ "down 200,150" }));
    EXPECT_TRUE(plan.button_held);
    // The step was due at 2.5 and no frame fell there. It is played late at 3.0, not skipped;
    // otherwise the button would stay down.
    EXPECT_EQ(at(3.0), (std::vector<std::string>{ "up 200,150" }));
    EXPECT_FALSE(plan.button_held);
    EXPECT_EQ(plan.pending_actions.back(), "NoSuchAction") << "matched only when run";
    EXPECT_TRUE(at(4.0).empty());
}

// Edges are rounded to whole pixels and then held inside the picture. An area with nothing left
// after that gives the whole picture, so a crop has at least one pixel across and down. Right and
// bottom lie one past the last pixel.
TEST(AutomationPictures, CropsHoldAllFourEdgesInsideThePicture) {
    struct Case {
        const char* what;
        std::optional<editors::Rect> area;
        PixelArea crop;
    };
    // All cases crop a 1280 by 800 picture. 10.5 and 110.5 round up to 11 and 111, while 20.4 goes
    // down to 20 and 60.6 up to 61. An edge at -0.5 or -50 is held at 0, and a left edge that is
    // not a number counts as 0.
    const Case cases[] = {
        { "none", std::nullopt, { 0, 0, 1280, 800 } },
        { "inside, halves away from zero", editors::Rect{ { 10.5f, 20.4f }, { 110.5f, 60.6f } }, { 11, 20, 111, 61 } },
        { "beyond the right and bottom", editors::Rect{ { 1200, 700 }, { 1400, 900 } }, { 1200, 700, 1280, 800 } },
        { "before the left and top", editors::Rect{ { -50, -0.5f }, { 100, 100 } }, { 0, 0, 100, 100 } },
        // A picture area that starts past the picture's right edge would
        // give a right edge before the left one: the whole picture instead.
        { "right of the picture", editors::Rect{ { 2000, 0 }, { 2100, 100 } }, { 0, 0, 1280, 800 } },
        { "empty", editors::Rect{ { 100, 100 }, { 100, 300 } }, { 0, 0, 1280, 800 } },
        { "not a number", editors::Rect{ { std::nanf(""), 0 }, { 100, 100 } }, { 0, 0, 100, 100 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(crop_area(1280, 800, c.area), c.crop);
    }
    std::vector<std::uint8_t> ppm;
    // Columns 1 and 2 of rows 1 and 2 are four pixels of three bytes, the 12 bytes expected after
    // the header. The header gives the size of the crop, not that of the picture.
    append_ppm(ppm, picture(4, 3), { 1, 1, 3, 3 });
    const std::string header = "P6\n2 2\n255\n";
    ASSERT_EQ(ppm.size(), header.size() + 12);
    EXPECT_EQ(std::string(ppm.begin(), ppm.begin() + static_cast<std::ptrdiff_t>(header.size())), header);
    EXPECT_EQ(std::vector<std::uint8_t>(ppm.begin() + static_cast<std::ptrdiff_t>(header.size()), ppm.end()),
              (std::vector<std::uint8_t>{ 1, 1, 7, 2, 1, 7, 1, 2, 7, 2, 2, 7 }))
        << "rows top to bottom, alpha dropped";

    // Rows long enough for the wide conversion, cropped at odd places.
    const editors::RgbaPicture wide = picture(37, 5);
    // The crops are 37, 27 and 7 pixels wide. Odd widths leave pixels over at the end of every row
    // for a conversion that takes them in even groups, and a left edge of 3 or 1 starts it at an
    // odd pixel.
    for (const PixelArea area : { PixelArea{ 0, 0, 37, 5 }, PixelArea{ 3, 1, 30, 4 }, PixelArea{ 1, 0, 8, 2 } }) {
        std::vector<std::uint8_t> out;
        append_ppm(out, wide, area);
        // Built pixel by pixel from the position rule and not with append_ppm, so that an error in
        // the conversion cannot hide in both sides.
        std::vector<std::uint8_t> expected;
        const std::string head = "P6\n" + std::to_string(area.right - area.left) + " " +
                                 std::to_string(area.bottom - area.top) + "\n255\n";
        expected.assign(head.begin(), head.end());
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                expected.insert(expected.end(), { static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7 });
        EXPECT_EQ(out, expected) << area.left << "," << area.top << " to " << area.right << "," << area.bottom;
    }
}

// write_screenshot returns a function that takes the picture later. The outcome is shared between
// that function and the caller, who reads from it how the writing went.
TEST(AutomationPictures, AScreenshotIsWrittenInOneGoAndAFailureIsLoggedAndMarked) {
    orvella::testing::TempDir dir;
    const auto path = dir.path() / "shot.ppm";
    // These 39 characters are longer than the 17 bytes of the new picture, so the comparison of
    // the whole file below would show any old text left at its end.
    std::ofstream(path) << "an older, longer file that is replaced";
    auto outcome = std::make_shared<PictureOutcome>();
    write_screenshot(path, outcome, editors::Rect{ { 1, 0 }, { 3, 1 } })(picture(4, 2));
    EXPECT_TRUE(outcome->done);
    EXPECT_FALSE(outcome->failed);
    // The length 6 has to be given: the pixel bytes contain zeros, and without it the string would
    // end at the first one, after a single byte.
    EXPECT_EQ(file_bytes(path), std::string("P6\n2 1\n255\n") + std::string("\x01\x00\x07\x02\x00\x07", 6));

    // Set up ahead of the failing write, because the message is logged while the picture is being
    // written.
    log::testing::LogCapture log("ui");
    auto failing = std::make_shared<PictureOutcome>();
    const auto nowhere = dir.path() / "missing" / "shot.ppm";
    write_screenshot(nowhere, failing, std::nullopt)(picture(4, 2));
    // done is set after a failure too, so code that waits for it does not wait for good. Whether
    // the file was written is told by failed alone.
    EXPECT_TRUE(failing->done);
    EXPECT_TRUE(failing->failed);
    EXPECT_TRUE(log.contains("cannot write screenshot " + nowhere.string() + ": No such file or directory"));
    EXPECT_FALSE(std::filesystem::exists(nowhere));
}

// The number of pictures in the file follows the clock: at time t it should be the whole steps in
// t times the rate, plus one. A picture is written as often as needed to reach that number, which
// keeps playback at a fixed rate in step with real time.
TEST(AutomationPictures, TheRecordingKeepsUpWithItsTimeRepeatingLatePicturesAndDroppingEarlyOnes) {
    orvella::testing::TempDir dir;
    const auto path = dir.path() / "rec.ppm";
    auto writer = RecordingWriter::create(path);
    ASSERT_NE(writer, nullptr);
    const auto first = picture(3, 2);
    auto second = picture(3, 2);
    // One changed byte tells the second picture from the first, so the file shows which of them
    // was repeated.
    second.pixels[0] = 99;
    writer->write_frame(first, std::nullopt, 0.0, 30.0);
    EXPECT_EQ(writer->frames_written(), 1u);
    // 0.2 × 30 = 6 steps call for 7 pictures, and one is there already.
    writer->write_frame(second, std::nullopt, 0.2, 30.0);
    EXPECT_EQ(writer->frames_written(), 7u) << "0.2 s late at 30 per second: written 6 times";
    // 0.21 × 30 = 6.3 still calls for 7, so there is nothing to write.
    writer->write_frame(first, std::nullopt, 0.21, 30.0);
    EXPECT_EQ(writer->frames_written(), 7u) << "early: dropped";
    // 0.24 × 30 = 7.2 calls for an eighth picture. Its crop is 1 by 1: every picture in the file
    // has its own header, and the crop is given anew with each call.
    writer->write_frame(first, editors::Rect{ { 0, 0 }, { 1, 1 } }, 0.24, 30.0);
    EXPECT_EQ(writer->frames_written(), 8u);
    EXPECT_EQ(writer->finish(), std::nullopt);

    // The expected file is put together from single pictures: the first once, the changed one six
    // times and the tiny one once, eight in all with nothing between them.
    std::vector<std::uint8_t> frame_a;
    append_ppm(frame_a, first, crop_area(3, 2, std::nullopt));
    std::vector<std::uint8_t> frame_b;
    append_ppm(frame_b, second, crop_area(3, 2, std::nullopt));
    std::vector<std::uint8_t> tiny;
    append_ppm(tiny, first, { 0, 0, 1, 1 });
    std::string expected(frame_a.begin(), frame_a.end());
    for (int i = 0; i < 6; ++i)
        expected.append(frame_b.begin(), frame_b.end());
    expected.append(tiny.begin(), tiny.end());
    EXPECT_EQ(file_bytes(path), expected);
    EXPECT_EQ(RecordingWriter::create(dir.path() / "none" / "r.ppm"), nullptr);
}

// A recording cut short by a full disk keeps the failure for its end, which
// says why: the run that stops there must not pass for a whole recording.
// The full disk is a link of the test's own to the device that is always
// full, and a small file system of the test's own where it may mount one.
TEST(AutomationPictures, ARecordingCutShortByAFullDiskSaysWhyAtItsEnd) {
    orvella::testing::TempDir dir;
    const auto full = dir.path() / "full.ppm";
    std::filesystem::create_symlink("/dev/full", full);
    std::vector<std::filesystem::path> names{ full };
    // A frame is 64 × 64 × 3 = 12288 bytes, so 64 KB are used up by the sixth of the ten. Here
    // some frames are written before the failure, while on the device the first write already
    // fails.
    orvella::testing::SmallMount small(dir.path() / "small", 64 * 1024);
    if (small.mounted())
        names.push_back(small.folder() / "rec.ppm");
    else
        std::cout << "[ SKIPPED  ] the small file system: " << small.why_not() << '\n';
    for (const auto& name : names) {
        SCOPED_TRACE(name.string());
        // Creating the file works on both, so the lack of space can only show once frames are
        // written. write_frame returns nothing to check here, and the reason comes out at finish.
        auto writer = RecordingWriter::create(name);
        ASSERT_NE(writer, nullptr);
        // 64 × 64 pixels are 12 KB a frame: past the write buffer at once.
        for (int i = 0; i < 10; ++i)
            writer->write_frame(picture(64, 64), std::nullopt, i / 30.0, 30.0);
        EXPECT_EQ(writer->finish(), std::optional<std::string>("No space left on device"));
    }
}

TEST(AutomationPointer, TheScriptedPointerIsAWhiteArrowOutlinedInBlackOverACircleWhileHeld) {
    editors::testing::Harness h({ 400, 400 });
    // Records the shapes of one painting with the pointer's tip at (100, 50), so the button's
    // state is the only difference between two recordings.
    const auto painted_with = [&](bool held) {
        return h.record([&](editors::Ui& ui) {
            editors::Painter painter = ui.painter();
            paint_scripted_pointer(painter, { 100, 50 }, held);
        });
    };
    const editors::PaintRecording painted = painted_with(true);
    // The order is the stacking order: the circle lies lowest, then a triangle and a four-cornered
    // piece that make the white of the arrow, and the outline on top. Without this check the
    // indices below could reach past the end.
    ASSERT_EQ(painted.size(), 4u);
    EXPECT_EQ(painted[0].kind, editors::Shape::Kind::Circle);
    EXPECT_EQ(painted[0].rounding, 13.0f);
    EXPECT_EQ(painted[0].fill, (editors::Rgba{ 25, 44, 70, 70 }));
    EXPECT_EQ(painted[1].points,
              (std::vector<editors::Vec2>{ { 100, 50 }, { 100, 50 + 19.55f }, { 100 + 14.26f, 50 + 14.03f } }));
    EXPECT_EQ(painted[1].fill, editors::white);
    EXPECT_EQ(painted[2].points.size(), 4u);
    EXPECT_EQ(painted[2].fill, editors::white);
    // The outline goes round both white pieces as one closed line and has no fill of its own, so
    // it leaves them visible.
    EXPECT_EQ(painted[3].points.size(), 7u);
    EXPECT_TRUE(painted[3].closed);
    EXPECT_EQ(painted[3].stroke, (editors::Stroke{ 1.3f, editors::black }));
    EXPECT_EQ(painted[3].fill, editors::transparent);
    EXPECT_EQ(painted_with(false).size(), 3u) << "no circle while the button is up";
}

} // namespace
} // namespace orvella::ui
