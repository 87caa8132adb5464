// The timeline's clip processing commands: what they take from the
// selection and the range, what they change, the notices they leave, and
// the small texts and values their dialogs show.

#include "timeline/processing/processing_commands.hpp"

#include "support/document_fixture.hpp"
#include "support/notice_texts.hpp"

#include "orvella/dsp/processor_registry.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors_testing/harness.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/timeline/timeline_view.hpp"

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

// Both open commands leave this same notice when neither the selection nor the range yields a
// clip, so the dialog test expects it twice, once per command.
const std::string k_select_first = "Select clips, or a range (Shift+drag across the tracks), first";
const std::string k_heal_nothing = "Nothing to heal: select clips cut from the same audio, still in place";

// The pieces share source 1, so start minus offset tells whether two of them are still in place.
// Clips 11 and 12 both give 0 (0 - 0 and 2000 - 2000), as do 21 and 22, while 31 gives 5000.
Clip piece(std::uint64_t id, std::uint64_t start, std::uint64_t offset, std::uint64_t length) {
    return Clip{ .id = id, .source = 1, .name = "take", .start = start, .offset = offset, .length = length };
}

/** Tracks 1 Vox, 2 Gtr, 3 Bass (ids as numbered) with clips whose ids
    are given; a take split in pieces still in place sits on Vox and Gtr. */
struct Desk {
    // Declared ahead of the document, which is created from the rig's environment. Members are
    // destroyed in reverse order, so the rig outlives what was built on it.
    test::Rig rig;
    std::shared_ptr<Document> doc;
    TimelineView view;

    Desk() {
        Project p = Project::create("p", 48000);
        p.sources[1] = Source{ FilePath("/nowhere/take.wav"), 1, 48000, 480000 };
        const auto track = [&](std::uint64_t id, const char* name, std::vector<Clip> clips) {
            Track t;
            t.id = id;
            t.name = name;
            t.clips = std::move(clips);
            p.tracks.emplace_back(std::move(t));
        };
        // Vox: 0..1000 and 2000..3000 of one take (its middle deleted).
        track(1, "Vox", { piece(11, 0, 0, 1000), piece(12, 2000, 2000, 1000) });
        // Gtr: 500..1500 and 1500..2500, cut at 1500.
        track(2, "Gtr", { piece(21, 500, 500, 1000), piece(22, 1500, 1500, 1000) });
        // Bass: one clip, nothing to heal.
        track(3, "Bass", { piece(31, 5000, 0, 1000) });
        // Above the highest clip id in use, 31, so an id handed out from here cannot meet an
        // existing one. It also leaves 98 and 99 free to stand for clips that no longer exist.
        p.next_id = 100;
        doc = std::make_shared<Document>(Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env()));
        view = TimelineView::create(doc);
    }
    // Looks the project up again on each call, so expectations written after a command or an undo
    // read the state as it is then.
    const auto& tracks() const { return doc->project().tracks; }
};

// The two lookups rank their inputs differently. Clips come from the selection first and from the
// range only when nothing is selected, while spans come from the range first and from the
// selection only when there is no range with a length.
TEST(ProcessingCommands, ClipsAndSpansFromTheSelectionOrTheRange) {
    using Ids = std::vector<std::uint64_t>;
    using Spans = std::vector<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>>;
    struct Case {
        const char* what;
        Ids selected;
        std::optional<TimeRange> range;
        Ids clips;
        Spans spans;
    };
    // In the second row 900..2100 reaches into 0..1000 and 2000..3000 on Vox and into both Gtr
    // clips, giving 11, 12, 21, 22 although the range lists Gtr first. In the third row clip 11
    // ends at 1000 and clip 12 starts at 2000, so 1000..2000 overlaps neither. In the fifth row
    // the Vox span runs from the earliest start, 0, to the latest end, 3000, gap included, while
    // the clips keep the order they were selected in.
    const Case cases[] = {
        { "selection and range: clips selected, spans of the range",
          { 21, 11 }, TimeRange{ { 3 }, 0, 10000 }, { 21, 11 }, { { 3, 0, 10000 } } },
        { "range alone: overlapping clips in project order, spans in range order",
          {}, TimeRange{ { 2, 1 }, 900, 2100 }, { 11, 12, 21, 22 }, { { 2, 900, 2100 }, { 1, 900, 2100 } } },
        { "clips touching the range's edges stay out",
          {}, TimeRange{ { 1 }, 1000, 2000 }, {}, { { 1, 1000, 2000 } } },
        { "a track outside the range stays out",
          {}, TimeRange{ { 3 }, 0, 3000 }, {}, { { 3, 0, 3000 } } },
        { "selection alone: extents per track in project order",
          { 31, 12, 11 }, std::nullopt, { 31, 12, 11 }, { { 1, 0, 3000 }, { 3, 5000, 6000 } } },
        { "a range without length counts as none", {}, TimeRange{ { 1 }, 500, 500 }, {}, {} },
        { "nothing", {}, std::nullopt, {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Desk d;
        d.view.selected_clips = c.selected;
        d.view.range = c.range;
        EXPECT_EQ(selected_or_range_clips(d.view, d.tracks()), c.clips);
        Spans spans;
        // The spans are flattened into tuples so that whole lists compare at once, order included,
        // and a mismatch prints its numbers.
        for (const ClipSpan& s : selected_or_range_spans(d.view, d.tracks()))
            spans.emplace_back(s.track, s.start, s.end);
        EXPECT_EQ(spans, c.spans);
    }
}

TEST(ProcessingCommands, HealWorksPerSpanEachItsOwnStep) {
    // Range over Gtr and Vox: two tracks, two steps.
    Desk d;
    // The selected clip 31 lies on Bass, outside the range. It must be neither healed nor
    // deselected, which the last expectation on this desk confirms.
    d.view.range = TimeRange{ { 2, 1 }, 0, 3000 };
    d.view.selected_clips = { 31 };
    heal_command(d.view, *d.doc);
    EXPECT_TRUE(d.doc->notices.empty());
    // An assertion, since the lines below index both steps and would read past the end if one were
    // absent.
    ASSERT_EQ(d.doc->history.undo_stack.size(), 2u);
    EXPECT_EQ(d.doc->history.undo_stack[0].label, "Heal");
    EXPECT_EQ(d.doc->history.undo_stack[1].label, "Heal");
    // Gtr healed first (the range's order): undoing once brings Vox back.
    EXPECT_EQ(d.tracks()[0]->clips.size(), 1u);
    // Clip 11 ends at 1000 and clip 12 starts at 2000 with offset 2000, so joining them brings the
    // deleted middle of the take back: one clip of 0..3000, not two lengths of 1000 added up.
    EXPECT_EQ(d.tracks()[0]->clips[0].length, 3000u);
    EXPECT_EQ(d.tracks()[1]->clips.size(), 1u);
    // Gtr's pieces meet at 1500 without a gap, so 500..2500 gives 2000.
    EXPECT_EQ(d.tracks()[1]->clips[0].length, 2000u);
    // Takes back only the latest step. Vox has two clips again while Gtr keeps its healed one,
    // which shows both the order of the steps and that they are independent.
    d.doc->history.undo();
    EXPECT_EQ(d.tracks()[0]->clips.size(), 2u);
    EXPECT_EQ(d.tracks()[1]->clips.size(), 1u);
    EXPECT_EQ(d.view.selected_clips, (std::vector<std::uint64_t>{ 31 }));

    // A range over one track heals that track only, though the selected
    // clips lie elsewhere.
    Desk one;
    one.view.selected_clips = { 11, 12 };
    one.view.range = TimeRange{ { 2 }, 0, 3000 };
    heal_command(one.view, *one.doc);
    EXPECT_EQ(one.tracks()[0]->clips.size(), 2u);
    EXPECT_EQ(one.tracks()[1]->clips.size(), 1u);

    // Without a range the selected clips' extent is healed.
    Desk selected;
    // Listed latest first on purpose: the extent is still 0..3000, because it comes from the
    // clips' positions and not from the order of selection.
    selected.view.selected_clips = { 12, 11 };
    heal_command(selected.view, *selected.doc);
    EXPECT_EQ(selected.tracks()[0]->clips.size(), 1u);
    // Gtr has a junction within the same stretch of time, but the span belongs to Vox alone, so
    // its two clips stay apart.
    EXPECT_EQ(selected.tracks()[1]->clips.size(), 2u);
    EXPECT_EQ(selected.doc->history.undo_stack.size(), 1u);
}

TEST(ProcessingCommands, HealWithNothingToJoinSaysSo) {
    struct Case {
        const char* what;
        std::vector<std::uint64_t> selected;
        std::optional<TimeRange> range;
    };
    // Clip 31 gives the span 5000..6000 with a single clip in it. The range 1600..2500 meets only
    // clip 22, because Gtr's junction at 1500 lies before it, so there is no pair to join in
    // either case.
    const Case cases[] = {
        { "nothing selected, no range", {}, std::nullopt },
        { "a lone clip", { 31 }, std::nullopt },
        { "a range whose junction lies elsewhere", {}, TimeRange{ { 2 }, 1600, 2500 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Desk d;
        d.view.selected_clips = c.selected;
        d.view.range = c.range;
        // A copy taken before the command, so that the whole project can be compared afterwards
        // and not just the clips.
        const Project before = d.doc->project();
        heal_command(d.view, *d.doc);
        EXPECT_EQ(notice_texts(d.doc->notices), std::vector<std::string>{ k_heal_nothing });
        EXPECT_EQ(d.doc->project(), before);
        // A refusal must not leave an empty step behind, or the user's next undo would appear to
        // do nothing.
        EXPECT_TRUE(d.doc->history.undo_stack.empty());
        EXPECT_EQ(d.view.selected_clips, c.selected);
        EXPECT_EQ(d.view.range, c.range);
    }
}

TEST(ProcessingCommands, ConsolidateRefusalsNameTheReasonAndEmptyTheSelection) {
    // A render already running.
    Desk busy;
    // The selection and range below name existing clips on an existing track, and the notice is
    // about the running render, not about them.
    start_render_job(*busy.doc, {});
    busy.view.selected_clips = { 11, 12 };
    busy.view.range = TimeRange{ { 1 }, 0, 3000 };
    consolidate_command(busy.view, *busy.doc);
    EXPECT_EQ(notice_texts(busy.doc->notices),
              std::vector<std::string>{ "Cannot consolidate: wait for the current render to finish" });
    // The selection is emptied even though nothing was consolidated, unlike a refused heal, which
    // leaves it alone. The range survives.
    EXPECT_TRUE(busy.view.selected_clips.empty());
    EXPECT_EQ(busy.view.range, (TimeRange{ { 1 }, 0, 3000 }));

    // Selected clips that are gone give no span.
    Desk gone;
    // The selection holds ids only, so it can outlive its clips. With no clip found there is no
    // extent to work on, hence the notice about nothing to consolidate.
    gone.view.selected_clips = { 98, 99 };
    consolidate_command(gone.view, *gone.doc);
    EXPECT_EQ(notice_texts(gone.doc->notices),
              std::vector<std::string>{ "Cannot consolidate: nothing to consolidate" });
    EXPECT_TRUE(gone.view.selected_clips.empty());

    // A range over a track that has gone.
    Desk unknown;
    // A range carries its track id itself, so it yields a span without a lookup of clips. The
    // refusal therefore names the unknown track and differs from the one for an empty set of
    // spans.
    unknown.view.range = TimeRange{ { 77 }, 0, 3000 };
    consolidate_command(unknown.view, *unknown.doc);
    EXPECT_EQ(notice_texts(unknown.doc->notices), std::vector<std::string>{ "Cannot consolidate: unknown track" });
}

TEST(ProcessingCommands, DialogsOpenOnClipsOrSayWhatToSelect) {
    // A range over no clip: both dialogs refuse and stay as they were.
    Desk empty;
    // Bass has its only clip at 5000..6000, so this range on an existing track still yields no
    // clip.
    empty.view.range = TimeRange{ { 3 }, 0, 3000 };
    // Reverse and the clip id 5 differ from what opening would set, so a command that reset the
    // state before refusing would show up below.
    empty.view.processing.process_clips.choice = ProcessClipsState::Choice::Reverse;
    empty.view.processing.process_clips.clip_ids = { 5 };
    open_strip_silence(empty.view, *empty.doc);
    open_process_clips(empty.view, *empty.doc);
    EXPECT_EQ(notice_texts(empty.doc->notices), (std::vector<std::string>{ k_select_first, k_select_first }));
    EXPECT_EQ(empty.view.processing.strip_silence.job, StripSilenceState::Job::Closed);
    EXPECT_EQ(empty.view.processing.process_clips.choice, ProcessClipsState::Choice::Reverse);
    EXPECT_EQ(empty.view.processing.process_clips.clip_ids, (std::vector<std::uint64_t>{ 5 }));

    // Selected clips count before the range.
    Desk d;
    // Clip 22 is on Gtr while the range covers Vox. If the range came first, the dialogs would
    // list 11 and 12 instead.
    d.view.selected_clips = { 22 };
    d.view.range = TimeRange{ { 1 }, 0, 3000 };
    open_strip_silence(d.view, *d.doc);
    open_process_clips(d.view, *d.doc);
    EXPECT_TRUE(d.doc->notices.empty());
    const StripSilenceState& strip = d.view.processing.strip_silence;
    // Idle and not Analysing: opening only prepares the state and starts no worker.
    EXPECT_EQ(strip.job, StripSilenceState::Job::Idle);
    EXPECT_EQ(strip.clip_ids, (std::vector<std::uint64_t>{ 22 }));
    const ProcessClipsState& process = d.view.processing.process_clips;
    EXPECT_EQ(process.choice, ProcessClipsState::Choice::Normalize);
    EXPECT_EQ(process.clip_ids, (std::vector<std::uint64_t>{ 22 }));
    EXPECT_EQ(process.peak_db, -1.0f);
    EXPECT_TRUE(process.params.empty());
    EXPECT_FALSE(process.tail);
    // Nothing of the project or the selection moved.
    EXPECT_TRUE(d.doc->history.undo_stack.empty());
    EXPECT_EQ(d.view.selected_clips, (std::vector<std::uint64_t>{ 22 }));
}

TEST(ProcessingCommands, ReopeningRestartsTheDialogsAndAbandonsTheAnalysis) {
    Desk d;
    d.view.selected_clips = { 11 };
    open_strip_silence(d.view, *d.doc);
    StripSilenceState& strip = d.view.processing.strip_silence;
    // The test keeps the sending end and so plays the worker. The receiving end moves into the
    // dialog's state, where reopening has to destroy it.
    auto [sender, receiver] = one_shot_channel<ClipSoundRanges>();
    strip.job = StripSilenceState::Job::Analysing;
    strip.analysis.emplace(std::move(receiver));
    strip.results = { { 11, { { 0, 10 } } } };
    // Each of the four values differs from its default, so a field missed by the reset would keep
    // a number the expectations below reject.
    strip.settings = StripSilenceSettings{ -30.0f, 50.0f, 1.0f, 2.0f };
    strip.analysed_settings = strip.settings;
    strip.mode = StripMode::Extract;

    d.view.selected_clips = { 21, 22 };
    open_strip_silence(d.view, *d.doc);
    // The old analysis finds nobody to answer.
    EXPECT_FALSE(sender.send(ClipSoundRanges{}));
    EXPECT_EQ(strip.job, StripSilenceState::Job::Idle);
    EXPECT_FALSE(strip.analysis);
    EXPECT_EQ(strip.clip_ids, (std::vector<std::uint64_t>{ 21, 22 }));
    EXPECT_TRUE(strip.results.empty());
    // The reference taken before reopening still points at the same member of the view, so these
    // lines read the freshly reset values.
    EXPECT_EQ(strip.settings.threshold_db, -48.0f);
    EXPECT_EQ(strip.settings.shortest_silence_ms, 100.0f);
    EXPECT_EQ(strip.settings.keep_before_ms, 5.0f);
    EXPECT_EQ(strip.settings.keep_after_ms, 30.0f);
    EXPECT_FALSE(strip.analysed_settings);
    EXPECT_EQ(strip.mode, StripMode::Strip);

    ProcessClipsState& process = d.view.processing.process_clips;
    // The same approach for the second dialog: the choice, parameters, peak and tail are moved off
    // their starting values before it is opened again.
    process.choice = ProcessClipsState::Choice::Effect;
    process.effect = "eq";
    process.params = { { "gain", 3.0f } };
    process.peak_db = -6.0f;
    process.tail = true;
    open_process_clips(d.view, *d.doc);
    EXPECT_EQ(process.choice, ProcessClipsState::Choice::Normalize);
    EXPECT_EQ(process.clip_ids, (std::vector<std::uint64_t>{ 21, 22 }));
    EXPECT_TRUE(process.params.empty());
    EXPECT_EQ(process.peak_db, -1.0f);
    EXPECT_FALSE(process.tail);
}

TEST(ProcessingCommands, SelectionSummaryNamesAtMostThreeTracks) {
    Project p = Project::create("p", 48000);
    const char* names[] = { "Vox", "Gtr", "Bass", "Keys", "Pad", "Empty" };
    for (std::uint64_t i = 0; i < std::size(names); ++i) {
        Track t;
        t.id = i + 1;
        t.name = names[i];
        // The ids tell the track: 10 and 11 lie on Vox, 20 and 21 on Gtr, and so on up to 50 and
        // 51 on Pad.
        t.clips = { piece(10 * (i + 1), 0, 0, 10), piece(10 * (i + 1) + 1, 20, 20, 10) };
        p.tracks.emplace_back(std::move(t));
    }
    struct Case {
        std::vector<std::uint64_t> ids;
        std::string summary;
    };
    // Up to three tracks are named in full; from four on only the first two are, and the rest are
    // counted. The first row touches five tracks, hence "3 more", and counts six clips because 10
    // and 11 share Vox. Names follow the project's order and not that of the ids, as the third row
    // shows.
    const Case cases[] = {
        { { 50, 10, 20, 30, 40, 11 }, "6 clip(s) on Vox, Gtr and 3 more" },
        { { 40, 10, 20, 30 }, "4 clip(s) on Vox, Gtr and 2 more" },
        { { 30, 10, 21 }, "3 clip(s) on Vox, Gtr, Bass" },
        { { 21, 20 }, "2 clip(s) on Gtr" },
        // The count is of the ids given, found or not.
        { { 999, 51 }, "2 clip(s) on Pad" },
        { {}, "0 clip(s) on " },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.summary);
        EXPECT_EQ(selection_summary(p.tracks, c.ids), c.summary);
    }
}

TEST(ProcessingCommands, ProcessNamesAndDefaultParameters) {
    const dsp::ProcessorDescriptor& first = dsp::builtin_descriptors()[0];
    const dsp::ProcessorDescriptor& eq = *dsp::find_descriptor("eq");
    EXPECT_EQ(process_display_name(ClipProcess::reverse()), "Reverse");
    EXPECT_EQ(process_display_name(ClipProcess::normalize(-1.0f)), "Normalize");
    EXPECT_EQ(process_display_name(ClipProcess::effect_of("eq", {}, false)), eq.name);
    EXPECT_EQ(process_display_name(ClipProcess::effect_of(first.id, {}, false)), first.name);
    EXPECT_EQ(process_display_name(ClipProcess::effect_of("EQ", {}, false)), "EQ");
    // An id without a descriptor is shown as it stands, so a process whose effect is not available
    // still has a name.
    EXPECT_EQ(process_display_name(ClipProcess::effect_of("no-such-effect", {}, true)), "no-such-effect");

    // The id "mix" occurs twice to settle which value is kept: the later one, 0.25. "Band" sorts
    // before "attack" because capitals precede small letters in byte order.
    std::vector<dsp::ParamSpec> specs(4);
    specs[0].id = "mix";
    specs[0].default_value = 0.5f;
    specs[1].id = "attack";
    specs[1].default_value = 10.0f;
    specs[2].id = "mix";
    specs[2].default_value = 0.25f;
    specs[3].id = "Band";
    specs[3].default_value = -3.0f;
    const auto values = default_param_values(specs);
    // Copied into a vector so that the comparison covers the order of iteration as well as the
    // contents.
    const std::vector<std::pair<const std::string, float>> listed(values.begin(), values.end());
    EXPECT_EQ(listed, (std::vector<std::pair<const std::string, float>>{
                          { "Band", -3.0f }, { "attack", 10.0f }, { "mix", 0.25f } }));

    // A real effect's defaults, one per parameter.
    const auto eq_values = default_param_values(eq.params);
    // Without this an effect with no parameters would let the loop below pass without checking
    // anything.
    ASSERT_FALSE(eq.params.empty());
    for (const dsp::ParamSpec& spec : eq.params)
        EXPECT_EQ(eq_values.at(spec.id), spec.default_value) << spec.id;
}

TEST(ProcessingCommands, HintLabelsTakeTheThemeOfTheModeElseFixedColours) {
    using editors::Rgba;
    editors::Palette custom = editors::dark_palette();
    custom.text_weak = Rgba::rgb(10, 200, 30);
    // The theme is set through a free function and outlives this test's objects, so the test puts
    // the dark palette back once the drawing is recorded.
    editors::set_theme(custom);
    EXPECT_EQ(hint_label_color(true), Rgba::rgb(10, 200, 30));
    EXPECT_EQ(hint_label_color(false), Rgba::rgb(52, 56, 64));
    editors::set_theme(editors::light_palette());
    // With the light theme stored, the same argument no longer gives the theme's colour but a
    // fixed grey, so a label never mixes one mode with the other's theme.
    EXPECT_EQ(hint_label_color(true), Rgba::rgb(134, 142, 156));
    EXPECT_EQ(hint_label_color(false), Rgba::rgb(52, 56, 64));

    editors::set_theme(custom);
    editors::testing::Harness h;
    const auto drawn = h.record([](editors::Ui& ui) { hint_label(ui, "Cuts the clips at their silences."); });
    // The stored dark theme matches nothing but the dark mode, which is
    // equal to the built-in dark palette for every other caller.
    editors::set_theme(editors::dark_palette());
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].kind, editors::Shape::Kind::Text);
    EXPECT_EQ(drawn[0].text, "Cuts the clips at their silences.");
    EXPECT_EQ(drawn[0].font.size, 11.5f);
    // The custom colour comes back only for the argument true, so this also shows that the label
    // asked the frame for its mode and that a new harness counts as dark.
    EXPECT_EQ(drawn[0].fill, Rgba::rgb(10, 200, 30));
}

} // namespace
} // namespace orvella::ui
