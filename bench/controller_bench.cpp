// The controller's own cost: loading an item (record plus monitor) against
// building the record alone, a whole reset round trip through the
// controller against running Vosker directly, a bit flipped and taken
// back on the road every change travels against chmod run twice, and the
// main loop's longest stall while a 200,000-entry folder is counted and
// reset (the window must never wait on either).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include "app/controller/reset_controller.h"
#include "basalt/desktop/alerts.h"
#include "basalt/diagnostics.h"
#include "platform/desktop/alert_presenter.h"
#include "platform/desktop/linux_inspection_platform.h"
#include "platform/item_changes.h"
#include "spawn.h"
#include "timing.h"

using namespace Qt::StringLiterals;

namespace {

using bench::Clock;
using bench::median;
using bench::secondsSince;

// Elapsed time as a fraction of microseconds, so sub-microsecond costs are not rounded away.
double microsecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Every panel request is dropped without an answer, since no one is at the window to choose.
class NoPanels final : public gw::platform::FilePanels {
  public:
    void chooseItem(QPointer<QObject>, gw::platform::PanelChoice) override {}
    void chooseSaveLocation(QPointer<QObject>, const gw::platform::SavePanelRequest&,
                            gw::platform::PanelChoice) override {}
};

// The person at the window: says yes to the question before a nested reset.
class SaysYes final : public gw::platform::AlertPresenter {
  public:
    // Installs itself as the alert presenter for its whole life and removes itself on destruction,
    // so it must outlive every reset that may ask a question.
    SaysYes() { basalt::setAlertPresenter(this); }
    ~SaysYes() override { basalt::setAlertPresenter(nullptr); }
    SaysYes(const SaysYes&) = delete;
    SaysYes& operator=(const SaysYes&) = delete;
    // Any alert that wants an answer gets yes at once; alerts without a callback are ignored.
    void present(const gw::platform::AlertRequest& request) override {
        if (request.answered)
            request.answered(true);
    }
    void beep() override {}
};

// The longest time the main loop went without turning while `work` ran:
// a timer asks for a turn every 5 ms and the gaps between turns are kept.
template <class Work, class Done>
double longestStallMs(Work work, Done done) {
    constexpr int kTickMs = 5;
    QTimer ticker;
    ticker.setInterval(kTickMs);
    ticker.setTimerType(Qt::PreciseTimer);
    // The last turn is set again just before the work, so time spent connecting and starting the
    // timer is not counted as a stall.
    auto last = Clock::now();
    double longest = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    });
    ticker.start();
    last = Clock::now();
    work();
    // Each pass waits at most one tick for events, so the timer keeps getting turns while the work
    // runs in the background.
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, kTickMs);
    // A gap of one tick is the normal pace, so it is taken off: a 42 ms gap reports 37 ms. If the
    // timer never fired, longest stays 0 and so does the result.
    return std::max(0.0, longest - kTickMs);
}

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform lets the benchmark run with no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::ostringstream discarded;  // the monitor's and the engine's log lines
    basalt::setDiagnosticsStream(discarded);

    QTemporaryDir dir;
    // Settings live in the temporary folder, so the user's own settings are neither read nor
    // changed.
    QSettings settings(dir.filePath(u"settings.ini"_s), QSettings::IniFormat);
    gw::platform::LinuxInspectionPlatform inspection;
    gw::platform::LinuxItemChanges changes;
    NoPanels panels;
    // The controller runs on the real Linux inspection and change layers, with Vosker from
    // VOSKER_PATH and no file panels.
    gw::controller::ResetController controller({.inspection = inspection,
                                                .changes = changes,
                                                .panels = panels,
                                                .settings = settings,
                                                .applicationIcon = QIcon(),
                                                .applicationName = u"Grantwell"_s,
                                                .helperPath = VOSKER_PATH,
                                                .copyProgram = "cp",
                                                .loginName = inspection.loginName(),
                                                .iconForName = {}});

    constexpr int kItems = 1000;
    std::vector<std::string> paths;
    for (int i = 0; i < kItems; ++i) {
        paths.push_back(dir.filePath(u"item %1.txt"_s.arg(i)).toStdString());
        ::close(::open(paths.back().c_str(), O_WRONLY | O_CREAT, 0600));
    }

    // Warm the MIME database and the account caches first.
    controller.loadFile(paths.front());
    (void)gw::inspection::FileInfo(paths.front(), inspection);

    auto start = Clock::now();
    for (const auto& path : paths) {
        (void)gw::inspection::FileInfo(path, inspection);
    }
    // Per-item average: 1000 records in 85,000 us give 85.0 us/item.
    const double recordOnly = microsecondsSince(start) / kItems;
    start = Clock::now();
    for (const auto& path : paths) {
        controller.loadFile(path);
    }
    const double load = microsecondsSince(start) / kItems;
    // Lets the work queued by the thousand loads run before the reset timings start.
    QCoreApplication::processEvents();
    std::printf("load, record only      %8.1f us/item\n", recordOnly);
    std::printf("load, record + monitor %8.1f us/item  (%.2fx)\n", load, load / recordOnly);

    constexpr int kResets = 30;
    std::vector<double> direct, recorded, throughController;
    const std::string& item = paths.back();
    // Each of the three resets starts from mode 0600, so all three have the same work to do.
    for (int i = 0; i < kResets; ++i) {
        ::chmod(item.c_str(), 0600);
        start = Clock::now();
        bench::runQuietly(
            {VOSKER_PATH, "reset", "-username", inspection.loginName().toStdString(), item});
        direct.push_back(microsecondsSince(start));

        // The same as the controller asks for: recorded for undo, on the inode shown.
        ::chmod(item.c_str(), 0600);
        start = Clock::now();
        bench::runQuietly(
            {VOSKER_PATH, "reset", "-username", inspection.loginName().toStdString(), "-snapshot",
             "bench-" + std::to_string(::getpid()) + "-" + std::to_string(i), "-identity",
             gw::platform::identityText(*controller.info().identity), item});
        recorded.push_back(microsecondsSince(start));

        ::chmod(item.c_str(), 0600);
        // Done is pressed on whatever progress the previous round left before the clock starts, so
        // that press is not timed.
        controller.progressDonePressed();
        start = Clock::now();
        controller.resetPermissions();
        // The reset runs in the background; the event loop turns until the state leaves working.
        // If it never reaches working, the wait ends at once.
        while (controller.progressState() == gw::controller::controllerProgressState::working) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        throughController.push_back(microsecondsSince(start));
    }
    // Medians in microseconds divided by 1000 give milliseconds.
    const double directMedian = median(direct) / 1000.0;  // without a record
    const double controllerMedian = median(throughController) / 1000.0;
    std::printf("reset, Vosker directly %8.2f ms (median of %d)\n", directMedian, kResets);
    const double recordedMedian = median(recorded) / 1000.0;
    std::printf("reset, Vosker recorded %8.2f ms (median of %d)\n", recordedMedian, kResets);
    std::printf("reset, via controller  %8.2f ms (median of %d, %.2fx the recorded one)\n",
                controllerMedian, kResets, controllerMedian / recordedMedian);

    // A flip and its undo: recorded, made, read back, kept in the history,
    // taken back and the record read again.
    constexpr int kFlips = 200;
    std::vector<double> tool, road;
    ::chmod(item.c_str(), 0640);
    // Loaded again after the chmod, so the controller starts from mode 0640.
    controller.loadFile(item);
    QCoreApplication::processEvents();
    for (int i = 0; i < kFlips; ++i) {
        start = Clock::now();
        bench::runQuietly({"chmod", "g+w", item});
        bench::runQuietly({"chmod", "g-w", item});
        tool.push_back(microsecondsSince(start));

        start = Clock::now();
        // 2U << 3 is 16, octal 020: the group write bit, the same bit chmod g+w and g-w flip.
        controller.manuallyTogglePermission(2U << 3);
        controller.undoReset();
        road.push_back(microsecondsSince(start));
        // Events are handled outside the timed span, so queued follow-up work does not pile up
        // into later rounds.
        QCoreApplication::processEvents();
    }
    const double toolMedian = median(tool);
    const double roadMedian = median(road);
    std::printf("flip + back, chmod x2  %8.1f us (median of %d)\n", toolMedian, kFlips);
    std::printf("flip + undo, the road  %8.1f us (median of %d, %.2fx)\n", roadMedian, kFlips,
                roadMedian / toolMedian);

    // 100 folders of 2,000 files, every one to be changed.
    const QString top = dir.filePath(u"tree"_s);
    ::mkdir(top.toLocal8Bit().constData(), 0777);
    // Files are chmod'ed to 0666 after creation because open's mode is reduced by the umask.
    for (int folder = 0; folder < 100; ++folder) {
        const std::string inside = top.toStdString() + "/d" + std::to_string(folder);
        ::mkdir(inside.c_str(), 0777);
        for (int file = 0; file < 2000; ++file) {
            const std::string path = inside + "/f" + std::to_string(file);
            ::close(::open(path.c_str(), O_WRONLY | O_CREAT, 0666));
            ::chmod(path.c_str(), 0666);
        }
    }
    // Alerts are answered yes from here to the end of main.
    SaysYes person;
    start = Clock::now();
    // Counting is finished when the controller has a count of enclosed items; the time taken
    // includes the wait for it.
    const double countStall =
        longestStallMs([&] { controller.loadFile(top.toStdString()); },
                       [&] { return controller.enclosedItems().has_value(); });
    const double counted = secondsSince(start);
    // The reset covers the whole tree, and its question beforehand is answered yes by person.
    controller.setResetNestedItems(true);
    controller.progressDonePressed();
    using State = gw::controller::controllerProgressState;
    // The wait ends only after the state has been working and then left it; without started, a
    // state not yet working at the first check would end the wait before the reset began.
    bool started = false;
    start = Clock::now();
    const double resetStall =
        longestStallMs([&] { controller.resetPermissions(); },
                       [&] {
                           started = started || controller.progressState() == State::working;
                           return started && controller.progressState() != State::working;
                       });
    const double reset = secondsSince(start);
    struct stat last {};
    // The last file created is expected at 0644 once the reset has reached the end of the tree.
    const bool reached = ::stat((top.toStdString() + "/d99/f1999").c_str(), &last) == 0 &&
                         (last.st_mode & 07777) == 0644;
    std::printf("200,001 entries counted in %.2f s: the main loop's longest stall %.1f ms\n",
                counted, countStall);
    std::printf(
        "200,001 entries reset in %.2f s (%s): the main loop's longest stall %.1f ms "
        "(target < 50)\n",
        reset, controller.progressState() == State::complete && reached ? "completed" : "failed",
        resetStall);
    return 0;
}
