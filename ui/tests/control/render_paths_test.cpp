// Every path that renders the mix refuses one whose samples are not finite,
// as the command-line render does, and leaves no file behind.

#include "support/real_engine_fixture.hpp"

#include "orvella/ui/control/tool_dispatch.hpp"
#include "orvella/ui/document/render_jobs.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;
using media::ExportFormat;
using test::RealEngineFixture;
using test::settings;

// A gain automation of 1e30 dB, a value the project reader lets through,
// drives the mix to samples that are not finite: on Lead, which plays into
// a bus, so that a freeze or a bounce of the bus renders it too. Only the
// command-line render refused such a mix: the export window wrote a file
// of NaN and said it had, export_mix answered with that file, the listening
// tools measured it, and a freeze or a bounce put it into the project.
TEST_F(RealEngineFixture, EveryRenderPathRefusesAMixThatIsNotFinite) {
    Project p = base();
    const std::uint64_t lead = p.add_track("Lead");
    ASSERT_TRUE(p.add_audio_clip(lead, 1, 0));
    AutomationLane gain{ .target = AutomationTarget::gain() };
    AutomationLane::set_point(gain.points, 0, CurveShape::Linear, 1e30f);
    p.track_mut(lead)->automation.push_back(std::move(gain));
    const std::uint64_t track = p.add_track("Bus");
    p.track_mut(track)->kind = TrackKind::Bus;
    ASSERT_EQ(p.set_output(lead, track), RoutingError::Ok);
    const std::string refused = "the mix held samples that are not finite";

    struct Case {
        const char* path;
        /** Starts the render and gives the failure it reports; none when it claimed success. */
        std::function<std::optional<std::string>(RealEngineFixture&, Document&)> run;
    };
    const auto job_failure = [](Document& doc) -> std::optional<std::string> {
        for (const auto& notice : doc.notices)
            if (notice.failure() && notice.text.starts_with("Export failed: "))
                return notice.text;
        return std::nullopt;
    };
    const auto tool_failure = [](RealEngineFixture& f, Document& doc, std::string_view name,
                                 const json& args) -> std::optional<std::string> {
        ToolWaitEnv wait = ToolWaitEnv::system();
        wait.poll = [&f](Document& d) {
            f.rig.load_all();
            d.poll();
        };
        ToolContext context{ doc, false, wait };
        auto answer = dispatch_tool(context, name, args);
        if (answer)
            return std::nullopt;
        return answer.error();
    };
    const Case cases[] = {
        { "the export window",
          [&](RealEngineFixture& f, Document& doc) {
              EXPECT_TRUE(start_export(doc, settings(ExportFormat::Wav24, true, true), f.dir / "mix.wav"));
              EXPECT_TRUE(f.run_job(doc));
              return job_failure(doc);
          } },
        { "export_mix",
          [&](RealEngineFixture& f, Document& doc) {
              return tool_failure(f, doc, "export_mix", { { "path", (f.dir / "tool.wav").string() }, { "format", "wav32" } });
          } },
        { "the listening tools",
          [&](RealEngineFixture& f, Document& doc) { return tool_failure(f, doc, "analyze_audio", json::object()); } },
        { "freeze",
          [&](RealEngineFixture& f, Document& doc) {
              EXPECT_TRUE(freeze_track(doc, track, RenderPurpose{ RenderKind::Freeze, {}, { track, 0, 0 } }, "frozen"));
              EXPECT_TRUE(f.run_job(doc));
              EXPECT_FALSE(doc.project().track(track)->frozen);
              return job_failure(doc);
          } },
        { "bounce",
          [&](RealEngineFixture& f, Document& doc) {
              EXPECT_TRUE(freeze_track(doc, track, RenderPurpose{ RenderKind::Bounce, {}, { track, 0, 0 } }, "bounce"));
              EXPECT_TRUE(f.run_job(doc));
              EXPECT_EQ(doc.project().tracks.size(), 2u);
              return job_failure(doc);
          } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Document doc = open(p);
        const std::set<fs::path> before = files();
        const std::optional<std::string> failure = c.run(*this, doc);
        EXPECT_TRUE(failure && failure->find(refused) != std::string::npos)
            << failure.value_or("the render claimed success");
        EXPECT_EQ(files(), before) << "no file is left behind";
    }
}

} // namespace
} // namespace orvella::ui
