#pragma once
/** Pictures and screen recordings of the main window made without anybody at
    the keyboard, switched on by environment variables read when the App is
    built: a picture run optionally clicks once and runs one action, writes
    one binary PPM picture and closes the window; a recording run waits,
    then writes the window's frames at a fixed rate as consecutive PPM
    pictures while it replays a script of pointer moves, clicks, modifier
    keys and actions, and ends the program.

    Here: reading the plans, the input a plan adds before a frame, the
    scripted pointer's drawing, the crop, and the two writers that the
    delivered pictures go to. The App's part of the frame is in
    `app_automation.cpp`. The plans live on the interface thread; the writers
    touch only what they hold and may run on any thread.  [ui] */

#include "orvella/editors/toolkit/geometry.hpp"
#include "orvella/editors/toolkit/painter.hpp"
#include "orvella/editors/toolkit/ui.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ImGuiContext;

namespace orvella::ui {

/** One environment variable's bytes; none when it is not set. */
using EnvironmentVariable = std::function<std::optional<std::string>(std::string_view name)>;

/** The process's own environment.  [any] */
EnvironmentVariable process_environment();

/** The next field of a comma-separated text from `at` on, trimmed, as a
    finite 32-bit float; `at` moves past the field. None at the end or for a
    field that is no such number.  [any] */
std::optional<float> next_number(std::string_view text, std::size_t& at);

/** A frame count: decimal digits with an optional leading "+", at most
    2^32 − 1; none for anything else.  [any] */
std::optional<std::uint32_t> frame_count(std::string_view text);

/** Whether a picture run has finished, shared with its writer. */
struct PictureOutcome {
    std::atomic<bool> done{ false };
    std::atomic<bool> failed{ false };
};

/** The picture run (`ORVELLA_SCREENSHOT`). */
struct ScreenshotPlan {
    std::filesystem::path path{};
    std::shared_ptr<PictureOutcome> outcome = std::make_shared<PictureOutcome>();
    /** Points, from `ORVELLA_SCREENSHOT_CLICK`. */
    std::optional<editors::Vec2> click{};
    /** Frames finished so far. */
    std::uint32_t counter = 0;
    /** The frame at whose end the picture is asked for. */
    std::uint32_t frame = 60;
    bool window_mode = false;
};

/** One step of a recording script. */
struct ScriptStep {
    double t = 0.0;
    std::optional<editors::Vec2> to{};
    double dur = 0.0;
    bool down = false;
    bool up = false;
    bool click = false;
    bool twice = false; ///< the key `double`
    std::optional<std::string> mods{};
    std::optional<std::string> action{};
    friend bool operator==(const ScriptStep&, const ScriptStep&) = default;
};

/** The steps of a script text, a JSON array of step objects (unknown keys
    are passed over); empty when any part is not valid, a key given twice in
    a step included.  [any] */
std::vector<ScriptStep> parse_script(std::string_view text);

/** The modifier keys a step's `mods` names: "shift", "ctrl" (with the
    command key) and "alt" joined by "+", blanks around names allowed, other
    names passed over.  [any] */
editors::Modifiers script_modifiers(std::string_view names);

/** The crop of a picture of `width` × `height` pixels: `area` (pixels)
    rounded to whole pixels (halves away from zero) and held inside the
    picture on all four sides; the whole picture without an area, or when
    nothing of it is left. As (left, top, right, bottom).  [any] */
struct PixelArea {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const PixelArea&, const PixelArea&) = default;
};
PixelArea crop_area(int width, int height, std::optional<editors::Rect> area) noexcept;

/** Appends the PPM picture of `area` of `picture`: "P6\n{w} {h}\n255\n",
    then the pixels, rows top to bottom, red, green, blue.  [any] */
void append_ppm(std::vector<std::uint8_t>& out, const editors::RgbaPicture& picture, PixelArea area);

/** The recording file behind a lock, written through an 8192-byte buffer,
    with the count of frames written.  [any] */
class RecordingWriter {
public:
    /** Creates (or empties) the file with permissions 0666 before the
        process mask; null when that fails.  [any] */
    static std::shared_ptr<RecordingWriter> create(const std::filesystem::path& path);
    ~RecordingWriter();
    RecordingWriter(const RecordingWriter&) = delete;
    RecordingWriter& operator=(const RecordingWriter&) = delete;

    /** The frames for recording time `t` at `rate`: while fewer than
        floor(t × rate) + 1 are written, the cropped picture (converted
        once) is appended again, so a late picture fills the frames that
        passed and an early one is dropped. A writer whose write failed (a
        full disk) or that failed inside its lock writes nothing more, and
        keeps the failure for `finish`.  [any] */
    void write_frame(const editors::RgbaPicture& picture, std::optional<editors::Rect> crop, double t, double rate);
    /** Writes out what the buffer holds.  [any] */
    void flush();
    /** Writes out what the buffer holds; the system's words for the first
        write that failed, none when every write went through.  [any] */
    std::optional<std::string> finish();
    std::uint64_t frames_written() const;

private:
    explicit RecordingWriter(std::FILE* file) noexcept : file_(file) {}
    /** Writes `count` bytes, keeping the first failure.  [any] */
    void put(const void* bytes, std::size_t count);

    mutable std::mutex lock_;
    std::FILE* file_;
    int failed_ = 0;                    ///< guarded by `lock_`: the error number of the first failed write
    std::uint64_t frames_ = 0;          ///< guarded by `lock_`
    bool broken_ = false;               ///< guarded by `lock_`
    std::vector<std::uint8_t> frame_{}; ///< guarded by `lock_`: a frame written several times, kept for its room
    std::vector<std::uint8_t> band_{};  ///< guarded by `lock_`: rows of a frame written once
};

/** A pointer move under way. */
struct PointerGlide {
    editors::Vec2 from{};
    double start = 0.0;
    double duration = 0.0;
    editors::Vec2 to{};
};

/** The recording run (`ORVELLA_RECORD`, its file created). */
struct RecordingPlan {
    using Clock = std::chrono::steady_clock;
    std::vector<ScriptStep> steps{};
    /** Action identifiers of steps that fell due, run by the frame's end. */
    std::vector<std::string> pending_actions{};
    Clock::time_point start{};
    std::shared_ptr<RecordingWriter> writer{};
    /** The name the recording was given, for the words of a failure. */
    std::filesystem::path path{};
    std::size_t next_step = 0;
    editors::Vec2 pointer{ -100.0f, -100.0f };
    std::optional<PointerGlide> glide{};
    bool button_held = false;
    editors::Modifiers modifiers{};
    /** Points, from `ORVELLA_RECORD_RECT`. */
    std::optional<editors::Rect> record_rect{};
    /** Pixels, fixed at the first captured frame (none: the whole window). */
    std::optional<editors::Rect> capture_rect{};
    bool capture_fixed = false;
    float after = 10.0f;
    float length = 10.0f;
    float rate = 30.0f;
    bool window_mode = false;
    bool scripted = false;

    /** Seconds of recording time at `now`: since the start, less the wait.  [any] */
    double time_at(Clock::time_point now) const noexcept;
};

struct AutomationPlans {
    std::optional<ScreenshotPlan> screenshot{};
    std::optional<RecordingPlan> recording{};
};

/** The plans the variables ask for, the recording started at `now`.
    Numbers that are unreadable take their defaults, as do a wait, length or
    rate that is not finite and a rate not above 0; a script that cannot be
    read or is not valid leaves the recording without one; a recording file
    that cannot be created leaves no recording. Nothing is reported.  [any] */
AutomationPlans read_automation_plans(const EnvironmentVariable& env, RecordingPlan::Clock::time_point now);

/** The events a picture run's click adds before the frame after `counter`
    frames: at `frame` − 30 (0 when `frame` ≤ 30) a move, a press and a
    release at the click point; a frame later the pointer leaves.  [any] */
void screenshot_input(const ScreenshotPlan& plan, std::vector<editors::InputEvent>& events);

/** The events the script adds before a frame at recording time `t`: the
    glide under way moves the pointer (eased); then every step whose time
    has come plays, in file order: its modifiers, its move (a glide when
    `dur` > 0), its clicks (two for `double`), its press or release, and its
    action queued.  [any] */
void recording_input(RecordingPlan& plan, double t, std::vector<editors::InputEvent>& events);

/** The scripted pointer: while the button is held a circle of 13 points in
    (25, 44, 70, 70); then the white arrow with its tip at `at`, outlined
    black 1.3 points wide.  [ui] */
void paint_scripted_pointer(editors::Painter& painter, editors::Vec2 at, bool held);

/** The rectangle (points) of the main window's topmost pop-up or dialog
    card, else of its topmost floating window; none when none is shown.  [ui] */
std::optional<editors::Rect> topmost_layer_rect(ImGuiContext* context);

/** Takes a delivered picture. */
using PictureWriter = std::function<void(const editors::RgbaPicture&)>;

/** Writes the picture (cropped to `crop`, pixels) to `path` in one go,
    replacing any file there; a failure logs "cannot write screenshot
    {path}: {error}" and marks the outcome failed. Done in both cases.  [any] */
PictureWriter write_screenshot(std::filesystem::path path, std::shared_ptr<PictureOutcome> outcome,
                               std::optional<editors::Rect> crop);

/** Hands the picture to `writer` as the frame of recording time `t`.  [any] */
PictureWriter write_video_frame(std::shared_ptr<RecordingWriter> writer, std::optional<editors::Rect> capture,
                                double t, double rate);

} // namespace orvella::ui
