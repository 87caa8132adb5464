// One frame of the preferences window on its Appearance page, drawn through
// OpenGL on the private X server (Mesa's llvmpipe where there is no GPU):
// BM_AppearanceWithPreviews shows the four theme cards, Custom chosen, with
// the "Custom theme" window open over it (its preview card, swatches and
// editor grid); BM_PageWithoutPreviews, the peer, draws the same dialog
// frame, navigation column and sections with the theme section reduced to
// its "Customize…" row and no second window. BM_PreviewsOverPage draws both
// in turns in one loop and reports each one's wall time per frame and their
// ratio. Read previews ÷ page; the goal is at most 2.
#include "orvella/ui/dialogs/dialog_window.hpp"
#include "orvella/ui/prefs/preferences.hpp"
#include "windows/preferences/preferences_navigation.hpp"
#include "windows/preferences/preferences_rows.hpp"
#include "windows/preferences/preferences_window.hpp"
#include "windows/preferences/theme_chooser.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <chrono>
#include <memory>

namespace {

using namespace orvella;

constexpr float k_width = 1280.0f;
constexpr float k_height = 800.0f;

struct PageFixture {
    std::unique_ptr<editors::testing::PixelRenderer> renderer = std::make_unique<editors::testing::PixelRenderer>();
    editors::testing::Harness harness{ { k_width, k_height } };
    ui::PreferencesWindowState state{};
    ui::UiPrefs prefs = ui::UiPrefs::defaults();

    PageFixture() {
        harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        state.open = true;
        state.page = ui::PreferencesPage::Appearance;
        // Custom chosen: its card is outlined and "Customize…" is usable.
        prefs.theme = ui::ThemeChoice::Custom;
        prefs.custom = ui::custom_theme_preset(ui::ThemeChoice::Studio);
    }
};

PageFixture& fixture() {
    static PageFixture f;
    return f;
}

/** The preferences window and the open custom theme window, as the
    application draws them. */
void with_previews(editors::Ui& ui) {
    PageFixture& f = fixture();
    f.state.custom_theme_open = true;
    ui::PreferencesInputs in{ f.state, f.prefs, {} };
    benchmark::DoNotOptimize(ui::show_dialog(ui, ui::preferences_dialog_spec(),
                                             [&](editors::Ui& body, ui::DialogPart part) {
                                                 ui::preferences_dialog_body(body, part, in);
                                             }));
    ui::CustomThemeResults theme;
    benchmark::DoNotOptimize(ui::show_dialog(ui, ui::custom_theme_dialog_spec(),
                                             [&](editors::Ui& body, ui::DialogPart part) {
                                                 ui::custom_theme_dialog(body, part, f.prefs.custom, theme);
                                             }));
    benchmark::DoNotOptimize(in.report);
}

/** The same window with the page's rows but no theme card and no second
    window. */
void without_previews(editors::Ui& ui) {
    PageFixture& f = fixture();
    ui::PreferencesInputs in{ f.state, f.prefs, {} };
    const auto body = [&](editors::Ui& u, ui::DialogPart part) {
        if (part == ui::DialogPart::Footer) {
            ui::preferences_footer(u, in);
            return;
        }
        const ImVec2 origin = ImGui::GetCursorScreenPos();
        ImGui::BeginGroup();
        ui::preferences_navigation(u, f.state, in.environment);
        ImGui::EndGroup();
        ImGui::SetCursorScreenPos({ origin.x + 240.0f, origin.y });
        ImGui::BeginGroup();
        const editors::Palette palette = editors::ui_palette(u);
        editors::label(u, editors::tr("Appearance"), u.style().font(editors::TextStyle::Heading), palette.text);
        editors::label(u, editors::tr("Language, theme and the size of the interface."),
                       u.style().font(editors::TextStyle::Body), palette.text_weak);
        bool changed = false;
        ImGui::PushTextWrapPos(0.0f);
        ui::preferences_section(u, "Theme", [&](editors::Ui& s) {
            ui::customize_row(s, f.state.custom_theme_open, f.prefs.theme);
        });
        ui::preferences_section(u, "Interface", [&](editors::Ui& s) { ui::interface_section(s, f.prefs, changed); });
        ImGui::PopTextWrapPos();
        ImGui::EndGroup();
        ImGui::SetCursorScreenPos(origin);
        ImGui::Dummy({ ImGui::GetContentRegionAvail().x, ui::k_preferences_body_height });
    };
    benchmark::DoNotOptimize(ui::show_dialog(ui, ui::preferences_dialog_spec(), body));
    benchmark::DoNotOptimize(in.report);
}

bool ready(benchmark::State& state) {
    PageFixture& f = fixture();
    if (!f.renderer->ready()) {
        state.SkipWithError(f.renderer->error().c_str());
        return false;
    }
    state.SetLabel(f.renderer->renderer_name());
    return true;
}

/** Whether a frame of `body` paints the cards' names and the custom theme
    window's heading exactly when `previews`. */
bool draws_previews(const editors::testing::Harness::Body& body, bool previews) {
    const editors::PaintRecording rec = fixture().harness.record(body);
    for (const char* text : { "Dark", "Studio gray", "Light", "Colors and shapes" })
        if ((editors::testing::text_shape(rec, text) != nullptr) != previews)
            return false;
    return editors::testing::text_shape(rec, "Customize…") != nullptr;
}

void run(benchmark::State& state, const editors::testing::Harness::Body& body, bool previews) {
    if (!ready(state))
        return;
    PageFixture& f = fixture();
    // The cards settle their size and place.
    for (int i = 0; i < 4; ++i)
        f.renderer->render(f.harness, body);
    for (auto _ : state)
        f.renderer->render(f.harness, body);
    if (!draws_previews(body, previews))
        state.SkipWithError("the frame does not draw what it is meant to");
}

void BM_AppearanceWithPreviews(benchmark::State& state) { run(state, with_previews, true); }
BENCHMARK(BM_AppearanceWithPreviews)->Unit(benchmark::kMillisecond);

void BM_PageWithoutPreviews(benchmark::State& state) { run(state, without_previews, false); }
BENCHMARK(BM_PageWithoutPreviews)->Unit(benchmark::kMillisecond);

void BM_PreviewsOverPage(benchmark::State& state) {
    if (!ready(state))
        return;
    PageFixture& f = fixture();
    for (int i = 0; i < 4; ++i) {
        f.renderer->render(f.harness, with_previews);
        f.renderer->render(f.harness, without_previews);
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration ours{};
    Clock::duration peer{};
    for (auto _ : state) {
        const auto start = Clock::now();
        f.renderer->render(f.harness, with_previews);
        const auto middle = Clock::now();
        f.renderer->render(f.harness, without_previews);
        ours += middle - start;
        peer += Clock::now() - middle;
    }
    const double frames = static_cast<double>(state.iterations());
    const auto ms = [&](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count() / frames; };
    state.counters["previews_ms"] = ms(ours);
    state.counters["peer_ms"] = ms(peer);
    state.counters["ratio"] = ms(peer) > 0.0 ? ms(ours) / ms(peer) : 0.0;
}
BENCHMARK(BM_PreviewsOverPage)->Unit(benchmark::kMillisecond);

} // namespace
