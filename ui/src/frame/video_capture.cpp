/*
 * Turns environment variables into a screenshot plan and a recording plan, plays the recording's
 * script as input events, and writes finished pictures as PPM files or as one stream of PPM
 * frames. `read_automation_plans` runs first and opens the recording's output; after that
 * `screenshot_input` and `recording_input` append the events due at the current counter or time.
 * The picture callbacks crop each picture and pass it on, a video frame going to the shared
 * `RecordingWriter`. The writer keeps its file, frame count and error state under one lock and
 * repeats late pictures, so that the stream holds a constant frame rate.
 */
#include "orvella/ui/frame/video_capture.hpp"

#include "orvella/core/atomic_file.hpp"
#include "orvella/core/log.hpp"
#include "orvella/core/text.hpp"
#include "orvella/ui/dialogs/dialog_window.hpp"
#include "effect_windows/effect_shot.hpp"
#include "state/state_json.hpp"
#include "frame/frame_texts.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <fcntl.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace orvella::ui {

namespace {

using frame_texts::k_log_target;
constexpr std::size_t k_write_buffer = 8192;
/** How much of a converted frame is written at once. */
constexpr std::size_t k_band_bytes = 256 * 1024;

/** A decimal floating-point number, an optional "+" first, finite, nothing
    around it. */
std::optional<float> finite_number(std::string_view text) {
    // `std::from_chars` takes no leading plus, so it is removed by hand. The check below then
    // refuses "+-5", which would otherwise read as -5.
    const bool plus = !text.empty() && text.front() == '+';
    if (plus)
        text.remove_prefix(1);
    if (text.empty() || (plus && text.front() == '-'))
        return std::nullopt;
    float value = 0.0f;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
    // `ptr != end` refuses trailing characters such as "12px". The finite test is needed because
    // `from_chars` also reads "inf" and "nan" as numbers.
    if (ec != std::errc() || ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

/** A variable holding a number or a text: none unless set and UTF-8. */
std::optional<std::string> text_variable(const EnvironmentVariable& env, std::string_view name) {
    auto value = env(name);
    if (value && !is_valid_utf8(*value))
        return std::nullopt;
    return value;
}

// Unset, not UTF-8 and malformed all give none alike, so a caller's `value_or` covers the three
// cases with one default.
std::optional<float> number_variable(const EnvironmentVariable& env, std::string_view name) {
    const auto text = text_variable(env, name);
    return text ? finite_number(*text) : std::nullopt;
}

// A point written "x,y", blanks around either number allowed: "12, 34.5" gives 12 and 34.5. Only
// the first comma splits, so "1,2,3" fails on its second half, "2,3".
std::optional<editors::Vec2> click_point(std::string_view text) {
    const auto comma = text.find(',');
    if (comma == std::string_view::npos)
        return std::nullopt;
    const auto x = finite_number(trim_blanks(text.substr(0, comma)));
    const auto y = finite_number(trim_blanks(text.substr(comma + 1)));
    if (!x || !y)
        return std::nullopt;
    return editors::Vec2{ *x, *y };
}

// Reads "left,top,width,height" and stores corners: "10,20,300,200" becomes 10,20 to 310,220. The
// sizes are not checked here; `crop_area` later turns an empty or reversed area into the whole
// picture.
std::optional<editors::Rect> record_rect(std::string_view text) {
    std::vector<float> numbers;
    std::size_t at = 0;
    // `next_number` gives none for a bad field as well as at the end of the text, so
    // "10,x,300,200" stops after one number and gives no area.
    while (auto n = next_number(text, at))
        numbers.push_back(*n);
    if (numbers.size() != 4)
        return std::nullopt;
    return editors::Rect{ { numbers[0], numbers[1] }, { numbers[0] + numbers[2], numbers[1] + numbers[3] } };
}

// A failed read and text that is not UTF-8 both give none, which `read_automation_plans` takes as
// a recording without steps.
std::optional<std::string> read_text_file(const std::filesystem::path& path) {
    // A capture script is a few lines; a megabyte is no script of ours.
    auto text = read_whole_file(path, std::uint64_t{ 1 } << 20);
    if (!text || !is_valid_utf8(*text))
        return std::nullopt;
    return std::move(text).value();
}

// The parser keeps unsigned, negative and fractional numbers in separate fields, so the kind
// decides which one is read. Integers beyond 2^53 are rounded by the conversion to double.
double json_number(const state_json::Value& v) {
    using Kind = state_json::Value::Kind;
    switch (v.kind) {
    case Kind::Unsigned: return static_cast<double>(v.unsigned_value);
    case Kind::Negative: return static_cast<double>(v.negative_value);
    case Kind::Float: return v.float_value;
    default: state_json::fault("expected a number");
    }
}

// A key that is absent leaves the default of `ScriptStep` in place. A fault raised here is not
// caught until `parse_script`, so one malformed step discards the whole script.
ScriptStep read_step(const state_json::Value& v) {
    const state_json::Record r(v, { "t", "to", "dur", "down", "up", "click", "double", "mods", "action" });
    ScriptStep step;
    if (const auto* t = r.find("t"))
        step.t = json_number(*t);
    // A null `to` counts as no move, the same as a missing key.
    if (const auto* to = r.find("to"); to && !to->is_null()) {
        const auto& pair = state_json::read_array(*to);
        if (pair.size() != 2)
            state_json::fault("expected two numbers");
        step.to = editors::Vec2{ static_cast<float>(json_number(pair[0])), static_cast<float>(json_number(pair[1])) };
    }
    if (const auto* dur = r.find("dur"))
        step.dur = json_number(*dur);
    const auto flag = [&](std::string_view name, bool& out) {
        if (const auto* b = r.find(name))
            out = state_json::read_bool(*b);
    };
    flag("down", step.down);
    flag("up", step.up);
    flag("click", step.click);
    flag("double", step.twice);
    if (const auto* mods = r.find("mods"))
        step.mods = state_json::read_string(*mods);
    if (const auto* action = r.find("action"))
        step.action = state_json::read_string(*action);
    return step;
}

editors::InputEvent moved(editors::Vec2 at) {
    editors::InputEvent e;
    e.kind = editors::InputEvent::Kind::PointerMoved;
    e.pos = at;
    return e;
}

editors::InputEvent button(editors::Vec2 at, bool pressed) {
    editors::InputEvent e;
    e.kind = editors::InputEvent::Kind::Button;
    e.button = editors::PointerButton::Primary;
    e.pos = at;
    e.pressed = pressed;
    return e;
}

// Applies one step in a fixed order: modifiers, pointer, clicks, button down, button up, action.
// The order matters because the button events take their position from `plan.pointer`, so an
// immediate move comes before the click that belongs to it.
void play(RecordingPlan& plan, const ScriptStep& step, std::vector<editors::InputEvent>& events) {
    if (step.mods) {
        plan.modifiers = script_modifiers(*step.mods);
        editors::InputEvent e;
        e.kind = editors::InputEvent::Kind::Modifiers;
        e.modifiers = plan.modifiers;
        events.push_back(e);
    }
    if (step.to) {
        if (step.dur > 0.0) {
            // The glide starts at the step's own time, not at the time of the frame that noticed
            // it, so a late frame does not stretch it. The pointer stays put until the next
            // `recording_input`, so a click in the same step lands where the glide begins.
            plan.glide = PointerGlide{ plan.pointer, step.t, step.dur, *step.to };
        } else {
            plan.pointer = *step.to;
            events.push_back(moved(plan.pointer));
        }
    }
    // `twice` wins over `click`, so a step with both gives two press and release pairs, not three.
    // Clicks leave `button_held` alone; only `down` and `up` change it.
    const int clicks = step.twice ? 2 : step.click ? 1 : 0;
    for (int i = 0; i < clicks; ++i) {
        events.push_back(button(plan.pointer, true));
        events.push_back(button(plan.pointer, false));
    }
    if (step.down) {
        plan.button_held = true;
        events.push_back(button(plan.pointer, true));
    }
    if (step.up) {
        plan.button_held = false;
        events.push_back(button(plan.pointer, false));
    }
    // Actions are only queued by name here; nothing in this function carries them out.
    if (step.action)
        plan.pending_actions.push_back(*step.action);
}

// Three bytes a pixel without padding. The area must not be reversed, as a negative width would
// wrap to a huge size; `crop_area` keeps that rule.
std::size_t row_bytes(PixelArea area) noexcept { return static_cast<std::size_t>(area.right - area.left) * 3; }

/** The PPM header of a picture of `area`. */
std::string ppm_header(PixelArea area) {
    // Two ints of at most 11 characters each and the fixed text need 32 bytes with the terminator,
    // so the header is never cut short. For 1920 by 1080 it is 17 bytes long.
    char header[48];
    const int length = std::snprintf(header, sizeof header, "P6\n%d %d\n255\n", area.right - area.left,
                                     area.bottom - area.top);
    return std::string(header, static_cast<std::size_t>(std::max(length, 0)));
}

#if defined(__x86_64__)
/** Converts the first pixels of a row of `count`, four at a time, and says
    how many; each store writes four bytes past its pixels, which the next
    pixels overwrite, so it stops six pixels before the end. */
__attribute__((target("ssse3"))) std::size_t rgb_pixels_ssse3(const std::uint8_t* from, std::uint8_t* to,
                                                               std::size_t count) {
    // Picks the red, green and blue bytes of four pixels and packs them into the first twelve; an
    // index of -1 writes a zero byte.
    const __m128i drop_alpha = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    std::size_t x = 0;
    // A 16-byte store covers five pixels and a third, so six must remain for it to stay inside the
    // row. With a count of 10 it runs at 0 and 4 and returns 8, leaving two pixels to the plain
    // loop in `rgb_row`.
    for (; x + 6 <= count; x += 4, from += 16, to += 12) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_shuffle_epi8(four, drop_alpha));
    }
    return x;
}
#endif

/** Row `y` of the area as red, green and blue bytes. */
void rgb_row(const editors::RgbaPicture& picture, PixelArea area, int y, std::uint8_t* to) {
    const std::size_t stride = static_cast<std::size_t>(picture.width) * 4;
    const std::size_t w = static_cast<std::size_t>(area.right - area.left);
    // A picture shorter than its size says gives black rather than reading past it.
    if (picture.pixels.size() < stride * static_cast<std::size_t>(std::max(picture.height, 0))) {
        std::memset(to, 0, w * 3);
        return;
    }
    const std::uint8_t* from = picture.pixels.data() + static_cast<std::size_t>(y) * stride +
                               static_cast<std::size_t>(area.left) * 4;
    std::size_t x = 0;
#if defined(__x86_64__)
    // Four pixels a shuffle, where the processor has one: a frame is then
    // converted in a small part of the time its writing takes.
    static const bool shuffles = __builtin_cpu_supports("ssse3");
    // The fast path returns how many pixels it converted, and both pointers move on by that many,
    // four bytes each in the source and three in the target, before the plain loop finishes the
    // row.
    if (shuffles) {
        x = rgb_pixels_ssse3(from, to, w);
        from += x * 4;
        to += x * 3;
    }
#endif
    for (; x < w; ++x, from += 4, to += 3) {
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
    }
}

/** Edge of a crop: rounded, inside 0..limit (a NaN gives 0). */
int crop_edge(float value, int limit) noexcept {
    // The comparisons are made in double before the cast, because converting a value outside the
    // range of int is undefined. The negated test catches NaN along with zero and negative values.
    const double rounded = std::round(static_cast<double>(value));
    if (!(rounded > 0.0))
        return 0;
    return rounded >= limit ? limit : static_cast<int>(rounded);
}

} // namespace

EnvironmentVariable process_environment() {
    return [](std::string_view name) -> std::optional<std::string> {
        // `getenv` needs a terminated string, which a `string_view` does not promise, hence the
        // copy of the name. The value is copied too, since a later change of the environment may
        // invalidate the pointer.
        const char* value = std::getenv(std::string(name).c_str());
        if (value == nullptr)
            return std::nullopt;
        return std::string(value);
    };
}

// Reads the field at `at` and moves `at` past its comma, even when the field is no number. After
// the last field `at` becomes size + 1, not size, so that an empty field after a closing comma is
// still told apart from the end.
std::optional<float> next_number(std::string_view text, std::size_t& at) {
    if (at > text.size())
        return std::nullopt;
    const auto comma = text.find(',', at);
    const auto field = text.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
    at = comma == std::string_view::npos ? text.size() + 1 : comma + 1;
    return finite_number(trim_blanks(field));
}

// Digits only, with one optional plus in front: "+60" gives 60, while "60.0", "-1" and an empty
// text give none. A value over 4294967295 also gives none instead of wrapping.
std::optional<std::uint32_t> frame_count(std::string_view text) {
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint32_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::vector<ScriptStep> parse_script(std::string_view text) {
    try {
        const state_json::Value root = state_json::parse(text);
        std::vector<ScriptStep> steps;
        for (const auto& element : state_json::read_array(root))
            steps.push_back(read_step(element));
        return steps;
    } catch (const state_json::StateFault&) {
        // An empty list is also what an empty script gives; `read_automation_plans` then leaves
        // `scripted` false and the recording runs without input.
        return {};
    }
}

// Names are joined by plus signs, as in "ctrl+shift", with blanks around them allowed. Case
// matters, and an unknown name is passed over without failing the rest. The result is the full
// set, so an empty text releases every modifier.
editors::Modifiers script_modifiers(std::string_view names) {
    editors::Modifiers m;
    std::size_t at = 0;
    while (at <= names.size()) {
        const auto plus = names.find('+', at);
        const auto name = trim_blanks(names.substr(at, plus == std::string_view::npos ? std::string_view::npos : plus - at));
        if (name == "shift")
            m.shift = true;
        else if (name == "ctrl")
            m.ctrl = m.command = true;
        else if (name == "alt")
            m.alt = true;
        if (plus == std::string_view::npos)
            break;
        at = plus + 1;
    }
    return m;
}

// For a 1920 by 1080 picture, an area from 1800,1000 to 2100,1200 is cut to 1800,1000 to
// 1920,1080. Callers rely on the edges being ordered and inside the picture, as `rgb_row` does not
// check them.
PixelArea crop_area(int width, int height, std::optional<editors::Rect> area) noexcept {
    const PixelArea whole{ 0, 0, std::max(width, 0), std::max(height, 0) };
    if (!area)
        return whole;
    // Every edge is held inside the picture: an area beyond it gives what is
    // left, and nothing left records the whole picture.
    const PixelArea crop{ crop_edge(area->min.x, whole.right), crop_edge(area->min.y, whole.bottom),
                          crop_edge(area->max.x, whole.right), crop_edge(area->max.y, whole.bottom) };
    if (crop.right <= crop.left || crop.bottom <= crop.top)
        return whole;
    return crop;
}

void append_ppm(std::vector<std::uint8_t>& out, const editors::RgbaPicture& picture, PixelArea area) {
    const std::string header = ppm_header(area);
    const std::size_t row = row_bytes(area);
    // Index of the first pixel byte, behind whatever `out` already held and the new header. It has
    // to be taken before the resize changes `out.size()`.
    const std::size_t start = out.size() + header.size();
    out.resize(start + row * static_cast<std::size_t>(area.bottom - area.top));
    std::memcpy(out.data() + start - header.size(), header.data(), header.size());
    for (int y = area.top; y < area.bottom; ++y)
        rgb_row(picture, area, y, out.data() + start + static_cast<std::size_t>(y - area.top) * row);
}

std::shared_ptr<RecordingWriter> RecordingWriter::create(const std::filesystem::path& path) {
    // The user's own name: a file there is replaced, a device or a pipe
    // (an encoder reading the pictures) is written as it is, and a pipe
    // without a reader fails at once.
    const int fd = open_named_output(path);
    if (fd < 0)
        return nullptr;
    // On success the stream owns the descriptor and `fclose` closes both; on failure the
    // descriptor is still ours and must be closed here.
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        ::close(fd);
        return nullptr;
    }
    // The buffer has to be set before the first write to the stream.
    std::setvbuf(file, nullptr, _IOFBF, k_write_buffer);
    return std::shared_ptr<RecordingWriter>(new RecordingWriter(file));
}

// Closing also writes what is still buffered, but an error at this point is not reported, so
// `finish` has to be called earlier for the outcome to be known.
RecordingWriter::~RecordingWriter() { std::fclose(file_); }

void RecordingWriter::write_frame(const editors::RgbaPicture& picture, std::optional<editors::Rect> crop, double t,
                                  double rate) {
    const std::lock_guard hold(lock_);
    if (broken_)
        return;
    // The number of frames the stream should hold at time `t`. At 30 frames a second, 0.5 s wants
    // 16: with 15 written one is added, with 12 written the picture goes out four times, and with
    // 16 it is dropped. Negative times, before the recording begins, want none.
    const double wanted = std::floor(t * rate) + 1.0;
    if (!(wanted > static_cast<double>(frames_)))
        return;
    // The limit lies just below 2^64, past which the conversion to an unsigned 64-bit integer
    // would be undefined.
    const std::uint64_t target = wanted >= 1.8e19 ? UINT64_MAX : static_cast<std::uint64_t>(wanted);
    try {
        const PixelArea area = crop_area(picture.width, picture.height, crop);
        const std::size_t row = row_bytes(area);
        if (target - frames_ == 1) {
            // One frame: converted a band at a time into a small buffer that
            // stays in the cache while it is written.
            const std::string header = ppm_header(area);
            put(header.data(), header.size());
            // A row 1920 pixels wide takes 5760 bytes, so a band holds 45 rows and 1080 rows go
            // out in 24 bands. A row larger than the band size still gets a band of one, and the
            // inner maximum prevents a division by zero.
            const int rows = std::max<int>(1, static_cast<int>(k_band_bytes / std::max<std::size_t>(row, 1)));
            band_.resize(row * static_cast<std::size_t>(rows));
            for (int y = area.top; y < area.bottom; y += rows) {
                const int last = std::min(area.bottom, y + rows);
                for (int r = y; r < last; ++r)
                    rgb_row(picture, area, r, band_.data() + static_cast<std::size_t>(r - y) * row);
                put(band_.data(), static_cast<std::size_t>(last - y) * row);
            }
            ++frames_;
            return;
        }
        // A late picture fills the frames that passed: converted once,
        // written as often as they are.
        frame_.clear();
        append_ppm(frame_, picture, area);
        while (frames_ < target && !broken_) {
            put(frame_.data(), frame_.size());
            ++frames_;
        }
    } catch (...) {
        // Out of memory for the frame: the file stays as it is from now on.
        broken_ = true;
    }
}

// Called with `lock_` held. After the first failure nothing more is written, so later frames
// cannot follow a partly written one.
void RecordingWriter::put(const void* bytes, std::size_t count) {
    if (broken_ || count == 0)
        return;
    // Cleared so that an old error is not taken for this one; EIO stands in when the failed write
    // sets no code.
    errno = 0;
    if (std::fwrite(bytes, 1, count, file_) != count) {
        // What is left of the recording stays as it is: the end says why.
        failed_ = errno != 0 ? errno : EIO;
        broken_ = true;
    }
}

void RecordingWriter::flush() {
    const std::lock_guard hold(lock_);
    std::fflush(file_);
}

// Flushes and gives the first error met, or none on success. A write error keeps its own text;
// `broken_` without an error code means that an exception stopped a frame. The file stays open
// until the writer is destroyed.
std::optional<std::string> RecordingWriter::finish() {
    const std::lock_guard hold(lock_);
    errno = 0;
    if (std::fflush(file_) != 0 && failed_ == 0)
        failed_ = errno != 0 ? errno : EIO;
    if (failed_ == 0 && broken_)
        return std::string("a frame could not be made");
    if (failed_ == 0)
        return std::nullopt;
    return std::string(std::strerror(failed_));
}

std::uint64_t RecordingWriter::frames_written() const {
    const std::lock_guard hold(lock_);
    return frames_;
}

// Seconds since recording began, negative during the initial wait: with `after` at 10, a moment
// 12.5 s past `start` gives 2.5.
double RecordingPlan::time_at(Clock::time_point now) const noexcept {
    return std::chrono::duration<double>(now - start).count() - static_cast<double>(after);
}

AutomationPlans read_automation_plans(const EnvironmentVariable& env, RecordingPlan::Clock::time_point now) {
    AutomationPlans plans;
    // Only the presence of the variable counts, so even an empty value turns window mode on, for
    // both plans.
    const bool window_mode = env("ORVELLA_SCREENSHOT_WINDOW").has_value();
    if (auto path = env("ORVELLA_SCREENSHOT")) {
        ScreenshotPlan plan;
        plan.path = std::move(*path);
        if (const auto click = text_variable(env, "ORVELLA_SCREENSHOT_CLICK"))
            plan.click = click_point(*click);
        if (const auto frame = text_variable(env, "ORVELLA_SCREENSHOT_FRAME"))
            plan.frame = frame_count(*frame).value_or(60);
        plan.window_mode = window_mode;
        plans.screenshot = std::move(plan);
    }
    if (auto path = env("ORVELLA_RECORD")) {
        // The output is opened now, before the wait in `after` has passed. If that fails, the
        // recording is dropped but a screenshot plan already read is still returned.
        auto writer = RecordingWriter::create(*path);
        if (!writer) {
            log::error(k_log_target, "cannot write recording " + *path + ": " + std::strerror(errno));
            return plans;
        }
        RecordingPlan plan;
        plan.path = *path;
        if (const auto rect = text_variable(env, "ORVELLA_RECORD_RECT"))
            plan.record_rect = record_rect(*rect);
        // The variable names a file holding the script, not the script itself.
        if (const auto script = env("ORVELLA_RECORD_SCRIPT"))
            if (const auto text = read_text_file(*script))
                plan.steps = parse_script(*text);
        plan.start = now;
        plan.after = number_variable(env, "ORVELLA_RECORD_AFTER").value_or(10.0f);
        plan.length = number_variable(env, "ORVELLA_RECORD_SECONDS").value_or(10.0f);
        const auto rate = number_variable(env, "ORVELLA_RECORD_FPS");
        // Zero and negative rates fall back to 30 as well, since `write_frame` needs a positive
        // rate for its frame count to grow.
        plan.rate = rate && *rate > 0.0f ? *rate : 30.0f;
        plan.writer = std::move(writer);
        plan.window_mode = window_mode;
        plan.scripted = !plan.steps.empty();
        plans.recording = std::move(plan);
    }
    return plans;
}

void screenshot_input(const ScreenshotPlan& plan, std::vector<editors::InputEvent>& events) {
    if (!plan.click)
        return;
    const std::uint64_t counter = plan.counter;
    // The click comes about 30 counts ahead of the picture, leaving the interface time to respond.
    // With `frame` at 60, `c` is 30: the click is sent at counter 29 and the pointer leaves at 31.
    // At 30 or less `c` is 0, which `counter + 1` does not match, so no click is sent.
    const std::uint64_t c = plan.frame > 30 ? plan.frame - 30 : 0;
    if (counter + 1 == c) {
        events.push_back(moved(*plan.click));
        events.push_back(button(*plan.click, true));
        events.push_back(button(*plan.click, false));
    }
    if (counter == c + 1) {
        editors::InputEvent gone;
        gone.kind = editors::InputEvent::Kind::PointerGone;
        events.push_back(gone);
    }
}

// Moves a running glide first and only then plays the steps now due, so a click timed for the end
// of a glide lands on its target. A glide from 1 s lasting 1 s, seen at 2.02 s, is clamped to its
// end before a click at 2 s is played.
void recording_input(RecordingPlan& plan, double t, std::vector<editors::InputEvent>& events) {
    if (plan.glide) {
        const PointerGlide& g = *plan.glide;
        // The lower bound on the duration prevents a division by zero.
        const double p = std::clamp((t - g.start) / std::max(g.duration, 0.001), 0.0, 1.0);
        // Eases in and out: a quarter of the time covers about 0.16 of the way, half the time
        // exactly half.
        const float e = static_cast<float>(p * p * (3.0 - 2.0 * p));
        plan.pointer = { g.from.x * (1.0f - e) + g.to.x * e, g.from.y * (1.0f - e) + g.to.y * e };
        events.push_back(moved(plan.pointer));
        if (p >= 1.0)
            plan.glide.reset();
    }
    // Steps run in the order listed, without sorting, so a step with a later time holds back those
    // after it. A slow frame plays all the steps it has passed in one call.
    while (plan.next_step < plan.steps.size() && t >= plan.steps[plan.next_step].t) {
        const ScriptStep step = plan.steps[plan.next_step++];
        play(plan, step, events);
    }
}

// Draws the arrow with its tip at `at`. The disc for a held button goes first so that it lies
// under the arrow, and the outline goes last, over the two filled pieces.
void paint_scripted_pointer(editors::Painter& painter, editors::Vec2 at, bool held) {
    if (held)
        painter.circle_filled(at, 13.0f, editors::Rgba{ 25, 44, 70, 70 });
    const editors::Vec2 outline[7] = {
        { at.x, at.y },           { at.x, at.y + 19.55f },          { at.x + 4.83f, at.y + 15.18f },
        { at.x + 8.05f, at.y + 22.54f }, { at.x + 11.27f, at.y + 21.16f }, { at.x + 8.165f, at.y + 14.03f },
        { at.x + 14.26f, at.y + 14.03f },
    };
    const editors::Vec2 head[3] = { outline[0], outline[1], outline[6] };
    const editors::Vec2 tail[4] = { outline[2], outline[3], outline[4], outline[5] };
    painter.path(head, true, editors::white, {});
    painter.path(tail, true, editors::white, {});
    painter.path(outline, true, editors::transparent, editors::Stroke{ 1.3f, editors::black });
}

// Two passes from front to back: a popup or modal card wins even when a floating window is in
// front of it, and only without one does the second pass look for floating windows. None means
// that neither was found.
std::optional<editors::Rect> topmost_layer_rect(ImGuiContext* context) {
    if (context == nullptr)
        return std::nullopt;
    const auto rect = [](const ImGuiWindow* w) {
        return editors::Rect{ { w->Pos.x, w->Pos.y }, { w->Pos.x + w->Size.x, w->Pos.y + w->Size.y } };
    };
    const ImVector<ImGuiWindow*>& windows = context->Windows;
    // Child windows are left out because they are parts of their parent, whose rectangle is the
    // one wanted.
    const auto shown = [](const ImGuiWindow* w) {
        return w->Active && !w->Hidden && (w->Flags & ImGuiWindowFlags_ChildWindow) == 0 &&
               (w->Flags & ImGuiWindowFlags_Tooltip) == 0;
    };
    // Front-most last. Menus, lists and modal cards lie above everything;
    // modal cards are the ones that cannot be moved.
    for (int i = windows.Size - 1; i >= 0; --i) {
        const ImGuiWindow* w = windows[i];
        if (!shown(w))
            continue;
        if ((w->Flags & ImGuiWindowFlags_Popup) != 0 || is_modal_card(*w))
            return rect(w);
    }
    // Floating: a movable card, or a window with a title bar of its own.
    for (int i = windows.Size - 1; i >= 0; --i) {
        const ImGuiWindow* w = windows[i];
        if (!shown(w) || w->IsFallbackWindow)
            continue;
        if (is_dialog_card(w->Name) || (w->Flags & ImGuiWindowFlags_NoTitleBar) == 0)
            return rect(w);
    }
    return std::nullopt;
}

PictureWriter write_screenshot(std::filesystem::path path, std::shared_ptr<PictureOutcome> outcome,
                               std::optional<editors::Rect> crop) {
    return [path = std::move(path), outcome = std::move(outcome), crop](const editors::RgbaPicture& picture) {
        std::vector<std::uint8_t> bytes;
        // The crop is worked out here because the picture's size is known only once it arrives.
        append_ppm(bytes, picture, crop_area(picture.width, picture.height, crop));
        if (const auto error = write_picture_file(path, bytes)) {
            log::error(k_log_target, "cannot write screenshot " + path.string() + ": " + *error);
            outcome->failed = true;
        }
        // Set last, and after a failure too, so that whoever waits for `done` finds `failed`
        // already settled.
        outcome->done = true;
    };
}

PictureWriter write_video_frame(std::shared_ptr<RecordingWriter> writer, std::optional<editors::Rect> capture,
                                double t, double rate) {
    // The callback shares ownership of the writer, so the file stays open while a picture is still
    // due. It carries the time given at the request, so a picture delivered late is still counted
    // at its own moment.
    return [writer = std::move(writer), capture, t, rate](const editors::RgbaPicture& picture) {
        writer->write_frame(picture, capture, t, rate);
    };
}

} // namespace orvella::ui
