#include "orvella/ui/dialogs/file_dialogs.hpp"

#include "orvella/testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <stdexcept>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Generous: only a broken service ever waits this long.
constexpr auto k_patience = 30s;

/** A desktop whose dialogs stay open until the test answers them. */
class LatchDialogs final : public NativeFileDialogs {
public:
    std::vector<fs::path> show(const NativeDialogRequest& request) override {
        std::unique_lock hold(lock_);
        shown_.push_back(request);
        changed_.notify_all();
        changed_.wait(hold, [&] { return !answers_.empty(); });
        auto answer = std::move(answers_.front());
        answers_.pop_front();
        if (answer.size() == 1 && answer.front() == "throw")
            throw std::runtime_error("the desktop went away");
        return answer;
    }
    /** Waits until `count` dialogs were shown in all. */
    bool wait_shown(std::size_t count) {
        std::unique_lock hold(lock_);
        return changed_.wait_for(hold, k_patience, [&] { return shown_.size() >= count; });
    }
    /** The user answers the oldest open dialog. */
    void release(std::vector<fs::path> answer) {
        const std::lock_guard hold(lock_);
        answers_.push_back(std::move(answer));
        changed_.notify_all();
    }
    std::size_t shown() {
        const std::lock_guard hold(lock_);
        return shown_.size();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<NativeDialogRequest> shown_;
    std::deque<std::vector<fs::path>> answers_;
};

/** Counts the wakes the workers ask for. */
struct WakeCount {
    std::mutex lock;
    std::condition_variable changed;
    int wakes = 0;
    bool wait_for(int count) {
        std::unique_lock hold(lock);
        return changed.wait_for(hold, k_patience, [&] { return wakes >= count; });
    }
};

struct ServiceRig {
    std::shared_ptr<LatchDialogs> desk = std::make_shared<LatchDialogs>();
    std::shared_ptr<WakeCount> wakes = std::make_shared<WakeCount>();
    FileDialogService service{ FileDialogService::Options{ desk, 0ms, {} } };

    ServiceRig() {
        service.set_wake([w = wakes] {
            const std::lock_guard hold(w->lock);
            ++w->wakes;
            w->changed.notify_all();
        });
    }
    ~ServiceRig() {
        // Workers still open end on their own.
        for (std::size_t i = 0; i < 4; ++i)
            desk->release({});
    }
    /** Launches, waits for the `nth` dialog shown in all, answers it and
        waits until the answer is in its slot.  */
    bool answer(FileDialogLaunch launch, std::size_t nth, std::vector<fs::path> paths) {
        const std::string key = launch.key;
        return service.open(std::move(launch)) && desk->wait_shown(nth) && (desk->release(std::move(paths)), true) &&
               wait_settled(key);
    }
    /** Waits until the dialog under `key` is no longer pending; the answer
        stays in its slot. */
    bool wait_settled(std::string_view key) {
        const auto until = std::chrono::steady_clock::now() + k_patience;
        while (service.waiting(key))
            if (std::chrono::steady_clock::now() > until)
                return false;
            else
                std::this_thread::sleep_for(1ms);
        return true;
    }
};

FileDialogLaunch one_path(std::string key) { return { std::move(key), FileDialogKind::OpenProject }; }

TEST(FileDialogService, OneKeyHoldsOneDialogAndOneAnswerTakenOnce) {
    ServiceRig r;
    const std::uint64_t before = open_dialog_count();
    ASSERT_TRUE(r.service.open(one_path("open-project")));
    ASSERT_TRUE(r.service.open(one_path("open-project")));
    ASSERT_TRUE(r.desk->wait_shown(1));
    EXPECT_TRUE(r.service.waiting("open-project"));
    EXPECT_EQ(open_dialog_count(), before + 1);

    // The dialog is open: the poll answers at once, without waiting for it.
    EXPECT_EQ(r.service.take_answer("open-project"), std::nullopt);

    r.desk->release({ "/music/a.kesto" });
    ASSERT_TRUE(r.wait_settled("open-project"));
    EXPECT_EQ(open_dialog_count(), before) << "down once the dialog returned, before any poll";
    EXPECT_EQ(r.service.take_answer("open-project"), std::optional<fs::path>("/music/a.kesto"));
    EXPECT_EQ(r.service.take_answer("open-project"), std::nullopt);
    EXPECT_EQ(r.desk->shown(), 1u) << "the second launch opened nothing";
    EXPECT_EQ(r.service.slot_count(), 0u);
}

TEST(FileDialogService, ALaunchDropsAnAnswerNobodyTook) {
    ServiceRig r;
    ASSERT_TRUE(r.answer(one_path("archive"), 1, { "/old.tar.gz" }));

    ASSERT_TRUE(r.service.open(one_path("archive")));
    ASSERT_TRUE(r.desk->wait_shown(2));
    EXPECT_EQ(r.service.take_answer("archive"), std::nullopt);
    r.desk->release({ "/new.tar.gz" });
    ASSERT_TRUE(r.wait_settled("archive"));
    EXPECT_EQ(r.service.take_answer("archive"), std::optional<fs::path>("/new.tar.gz"));
}

// What a desktop's dialog hands back comes in whole, however it was
// written, and a project to save then lands in a folder of its name.
TEST(FileDialogService, ChosenPathsComeInWhole) {
    ServiceRig r;
    const fs::path here = fs::current_path();
    // A ".." is worked out through folders that are there: through a
    // missing one the system finds nothing, and the path says so.
    const std::string through = here.string() + "/../" + here.filename().string() + "//b.wav";
    ASSERT_TRUE(r.answer({ "import-audio", FileDialogKind::ImportAudio }, 1, { "take.wav", through, "../up.wav" }));
    EXPECT_EQ(r.service.take_answers("import-audio"),
              std::make_optional(std::vector<fs::path>{ here / "take.wav", here / "b.wav",
                                                        here.parent_path() / "up.wav" }));
    ASSERT_TRUE(r.answer({ "save-project", FileDialogKind::SaveProject }, 2, { "/music/./Songs/../Song" }));
    EXPECT_EQ(r.service.take_answer("save-project"), std::optional<fs::path>("/music/Song/Song.kesto"));

    // A ".." after a link climbs out of the folder the link leads to, as it
    // does for save_project and render: the project lands there, never
    // beside the link.
    orvella::testing::TempDir dir;
    fs::create_directories(dir / "here");
    fs::create_directories(dir / "elsewhere/inner");
    fs::create_directory_symlink(dir / "elsewhere/inner", dir / "here/link");
    ASSERT_TRUE(r.answer({ "save-project", FileDialogKind::SaveProject }, 3, { dir / "here/link/../Song" }));
    EXPECT_EQ(r.service.take_answer("save-project"), std::optional<fs::path>(dir / "elsewhere/Song/Song.kesto"));
}

TEST(FileDialogService, ACancelIsSeenOnceAsNothingChosen) {
    ServiceRig r;
    const std::uint64_t before = open_dialog_count();
    ASSERT_TRUE(r.answer(one_path("import-midi"), 1, {}));
    EXPECT_EQ(open_dialog_count(), before);
    EXPECT_EQ(r.service.take_answer("import-midi"), std::make_optional(std::optional<fs::path>()));
    EXPECT_EQ(r.service.take_answer("import-midi"), std::nullopt);
}

TEST(FileDialogService, PollsFindOnlySlotsOfTheirShapeAndMakeNone) {
    ServiceRig r;
    EXPECT_EQ(r.service.take_answer("never"), std::nullopt);
    EXPECT_EQ(r.service.take_answers("never"), std::nullopt);
    EXPECT_FALSE(r.service.waiting("never"));
    EXPECT_EQ(r.service.slot_count(), 0u);

    ASSERT_TRUE(r.answer(FileDialogLaunch{ "import-audio", FileDialogKind::ImportAudio }, 1, { "/a.wav", "/b.wav" }));
    ASSERT_TRUE(r.answer(one_path("locate"), 2, { "/c.wav" }));

    EXPECT_EQ(r.service.take_answer("import-audio"), std::nullopt);
    EXPECT_EQ(r.service.take_answers("locate"), std::nullopt);
    EXPECT_EQ(r.service.take_answers("import-audio"), (std::vector<fs::path>{ "/a.wav", "/b.wav" }));
    EXPECT_EQ(r.service.take_answer("locate"), std::optional<fs::path>("/c.wav"));
}

TEST(FileDialogService, TheWorkerWakesTheWindowOnceItsAnswerIsIn) {
    ServiceRig r;
    ASSERT_TRUE(r.service.open(one_path("reference")));
    ASSERT_TRUE(r.wakes->wait_for(1)) << "the launch repaints at once";
    ASSERT_TRUE(r.desk->wait_shown(1));
    r.desk->release({ "/ref.wav" });
    ASSERT_TRUE(r.wakes->wait_for(2));
    EXPECT_EQ(r.service.take_answer("reference"), std::optional<fs::path>("/ref.wav"));
}

TEST(FileDialogService, AWorkerEndingWithoutAnswerLowersTheCountAndLeavesAFailedSlot) {
    ServiceRig r;
    const std::uint64_t before = open_dialog_count();
    ASSERT_TRUE(r.answer(one_path("rig-ir"), 1, { "throw" }));
    EXPECT_EQ(open_dialog_count(), before);
    EXPECT_EQ(r.service.take_answer("rig-ir"), std::nullopt) << "no answer, nothing reported";

    ASSERT_TRUE(r.answer(one_path("rig-ir"), 2, { "/cab.wav" }));
    EXPECT_EQ(r.service.take_answer("rig-ir"), std::optional<fs::path>("/cab.wav"));
}

TEST(FileDialogService, ARefusedThreadLeavesNothingBehind) {
    const std::uint64_t before = open_dialog_count();
    FileDialogService service(FileDialogService::Options{
        std::make_shared<LatchDialogs>(), 0ms,
        [](std::function<void()>) -> Status<std::string> { return fail(std::string("Resource temporarily unavailable")); } });
    const auto opened = open_save_project_dialog(service, "Song");
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), "Resource temporarily unavailable");
    EXPECT_EQ(open_dialog_count(), before);
    EXPECT_FALSE(service.waiting("save-project"));
    EXPECT_EQ(service.slot_count(), 0u);
}

TEST(FileDialogService, TheLaunchAndPollFormAnswersInALaterFrame) {
    ServiceRig r;
    SaveDialogRequest request{ "Song", "Export", "wav", "WAV 24-bit" };
    EXPECT_EQ(open_file_dialog(r.service, "export", true, request), std::nullopt);
    ASSERT_TRUE(r.desk->wait_shown(1));
    EXPECT_EQ(open_file_dialog(r.service, "export", true, request), std::nullopt);
    r.desk->release({ "/out/Song.wav" });
    ASSERT_TRUE(r.wait_settled("export"));
    EXPECT_EQ(open_file_dialog(r.service, "export", false, request), std::optional<fs::path>("/out/Song.wav"));
    EXPECT_EQ(r.desk->shown(), 1u);

    // A cancel gives nothing too, and the slot goes with it.
    EXPECT_EQ(open_file_dialog(r.service, "export", true, request), std::nullopt);
    ASSERT_TRUE(r.desk->wait_shown(2));
    r.desk->release({});
    ASSERT_TRUE(r.wait_settled("export"));
    EXPECT_EQ(open_file_dialog(r.service, "export", false, request), std::nullopt);
    EXPECT_EQ(r.service.slot_count(), 0u);
}

} // namespace
} // namespace orvella::ui
