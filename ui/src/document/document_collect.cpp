/*
 * Gathers the project's media, either by copying files into the project folder or by writing an
 * archive on a background thread. Both paths need a saved project, first set aside the media that
 * did not load as audio, and then work from a media plan that holds the copies to make and a
 * project to match them. The two free functions at the end run these operations and turn their
 * results into notices on the document.
 */
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/document/media_collection.hpp"

#include "document/notice_text.hpp"

#include "orvella/core/file_path.hpp"
#include "orvella/core/project_file/project_writer.hpp"
#include "orvella/core/text.hpp"
#include "orvella/core/project_paths.hpp"
#include "orvella/core/whole_path.hpp"

#include <fmt/format.h>

#include <system_error>

namespace orvella::ui {

namespace fs = std::filesystem;
using detail::notice_text;

Result<MediaCollected> Document::collect_media() {
    if (!path)
        return fail("save the project first");
    // Only what loaded as audio is brought in, as by Save as: a path that
    // names a text file, a device or a folder is no media to copy.
    MediaCollected collected{ 0, media_left_out() };
    MediaPlan plan = plan_media_collection(project(), *path, left_out_sources(collected.media_left_out));
    const fs::path folder = project_folder(*path);
    std::size_t copied = 0;
    for (const auto& copy : plan.copies) {
        const fs::path full = folder / copy.destination;
        std::error_code ec;
        // Whatever already stands at the destination is kept and not counted as copied. The link
        // itself is looked at, not what it leads to, so even a dangling link counts as taken.
        if (same_file(copy.source, full) || fs::symlink_status(full, ec).type() != fs::file_type::not_found)
            continue;
        auto done = copy_media_path(copy.source, full);
        if (!done)
            return fail(fmt::format("{}: {}", copy.source.string(), done.error().message));
        ++copied;
    }
    // The project changes only after the whole loop has succeeded, as a failed copy returns before
    // this point. All the new paths go in as one edit.
    if (copied > 0)
        history.edit(notice_text("Collect media"), std::nullopt,
                     [&](Project& p) { p = std::move(plan.project); });
    collected.copied = copied;
    return collected;
}

Result<std::vector<MediaLeftOut>> Document::archive(const fs::path& archive_path) {
    if (archive_thread)
        return fail("an archive is already being written");
    if (!path)
        return fail("save the project first");
    // Must come before the plan, which is made from the project: the archived text then holds the
    // plugins' current states. It can also raise the document's change count.
    store_plugin_states();
    std::vector<MediaLeftOut> left_out = media_left_out();
    MediaPlan plan = plan_media_collection(project(), *path, left_out_sources(left_out));
    // The archive is unpacked elsewhere: a path relative to this folder
    // would name another file there, or none.
    for (const MediaLeftOut& left : left_out)
        if (auto source = plan.project.sources.find(left.source); source != plan.project.sources.end())
            source->second.path = FilePath(whole_path(left.file));
    // A missing file is reported here to the caller, before any thread is started.
    for (const auto& copy : plan.copies) {
        std::error_code ec;
        if (!fs::exists(copy.source, ec))
            return fail(fmt::format("missing file: {}", copy.source.string()));
    }
    auto text = project_to_json(plan.project);
    if (!text)
        return fail(text.error().message);
    std::string root = utf8_lossy(file_stem(FilePath(*path).file_name()));
    if (root.empty())
        root = "Project";

    ArchiveJob job{ archive_path, std::move(root), std::move(*text), std::move(plan.copies) };
    auto outcome = std::make_shared<ArchiveOutcome>();
    // The thread owns its job and shares only the outcome, so later edits to the document do not
    // reach the archive being written.
    std::thread thread([job = std::move(job), outcome]() mutable {
        try {
            // An exception leaving a thread's function would end the whole program, so it is
            // turned into a failed result.
            outcome->result = archive_writer_main(std::move(job));
        } catch (...) {
            outcome->result = fail("the archive thread crashed");
        }
        // Stored last, with release order: a reader that sees it set through an acquire load also
        // sees the finished result.
        outcome->done.store(true, std::memory_order_release);
    });
    archive_thread = ArchiveTask{ std::move(thread), std::move(outcome) };
    return left_out;
}

void run_collect_media(Document& document) {
    auto collected = document.collect_media();
    if (!collected) {
        document.push_notice(
            notice_text("Cannot collect the media: {error}", { { "error", collected.error().message } }),
            NoticeKind::Failure);
        return;
    }
    // With nothing copied but one file left out, only that file's notice appears.
    if (collected->copied > 0)
        document.push_notice(notice_text("{count} file(s) copied into the project folder",
                                         { { "count", std::to_string(collected->copied) } }),
                             NoticeKind::Info);
    else if (collected->media_left_out.empty())
        document.push_notice(notice_text("Everything the project uses is already in its folder"), NoticeKind::Info);
    for (const MediaLeftOut& left : collected->media_left_out)
        document.push_notice(media_left_out_notice(left, true), NoticeKind::Info);
}

void start_archive(Document& document, const fs::path& chosen) {
    auto started = document.archive(archive_destination(chosen));
    if (!started) {
        document.push_notice(
            notice_text("Cannot archive the project: {error}", { { "error", started.error().message } }),
            NoticeKind::Failure);
        return;
    }
    // Success here means only that the writing has begun; its result arrives later in the shared
    // outcome.
    for (const MediaLeftOut& left : *started)
        document.push_notice(media_left_out_notice(left, true), NoticeKind::Info);
}

} // namespace orvella::ui
