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

// A plug-in the render could not load was left out in silence: the export
// window said "Exported 1 file(s)", export_mix answered with its file, and a
// freeze said nothing, while only the command-line render named it. Each
// now names it as the command does; a later job without it says nothing.
TEST_F(RealEngineFixture, EveryRenderPathNamesAPlugInItLeftOut) {
    const std::string key = "lv2:urn:orvella:test:unlisted";
    Project p = base();
    const std::uint64_t lead = p.add_track("Lead");
    ASSERT_TRUE(p.add_audio_clip(lead, 1, 0));
    const std::uint64_t insert = p.alloc_id();
    p.track_mut(lead)->inserts.push_back(Insert{ .id = insert, .effect = key });
    const std::string named = key + " (insert " + std::to_string(insert) + ") on track \"Lead\"";

    const auto notice_with = [](const Document& doc, std::string_view start) -> std::string {
        for (const auto& notice : doc.notices)
            if (notice.text.starts_with(start)) {
                EXPECT_FALSE(notice.failure()) << notice.text;
                return notice.text;
            }
        return "no notice \"" + std::string(start) + "...\"";
    };
    {
        SCOPED_TRACE("the export window, the mix and its stem naming it once");
        Document doc = open(p);
        ASSERT_TRUE(start_export(doc, settings(ExportFormat::Wav24, true, true), dir / "mix.wav"));
        ASSERT_TRUE(run_job(doc));
        EXPECT_EQ(notice_with(doc, "Exported"), "Exported 2 file(s), leaving out what did not load: " + named);
        EXPECT_EQ(doc.export_left_out, std::vector<std::string>{ named });

        SCOPED_TRACE("an export of nothing left out, after it");
        Project dry = base();
        ASSERT_TRUE(dry.add_audio_clip(dry.add_track("Dry"), 1, 0));
        Document plain = open(std::move(dry));
        plain.export_left_out = { "what an earlier job left out" };
        ASSERT_TRUE(start_export(plain, settings(ExportFormat::Wav24, true, false), dir / "plain.wav"));
        ASSERT_TRUE(run_job(plain));
        EXPECT_EQ(notice_with(plain, "Exported"), "Exported 1 file(s)");
        EXPECT_TRUE(plain.export_left_out.empty());
    }
    {
        SCOPED_TRACE("export_mix");
        Document doc = open(p);
        ToolWaitEnv wait = ToolWaitEnv::system();
        wait.poll = [this](Document& d) {
            rig.load_all();
            d.poll();
        };
        ToolContext context{ doc, false, wait };
        auto answer = dispatch_tool(context, "export_mix", { { "path", (dir / "tool.wav").string() }, { "format", "wav32" } });
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ(answer->value("note", ""), "leaving out what did not load: " + named) << answer->dump();
        EXPECT_EQ(answer->value("file", ""), (dir / "tool.wav").string());
    }
    {
        SCOPED_TRACE("freeze");
        Document doc = open(p);
        ASSERT_TRUE(freeze_track(doc, lead, RenderPurpose{ RenderKind::Freeze, {}, { lead, 0, 0 } }, "frozen"));
        ASSERT_TRUE(run_job(doc));
        EXPECT_EQ(notice_with(doc, "Rendered"), "Rendered leaving out what did not load: " + named);
    }
}

} // namespace
} // namespace orvella::ui
