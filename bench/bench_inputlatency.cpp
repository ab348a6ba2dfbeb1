// How soon a key typed into the main window shows on the screen, with no run and during a
// run of several tasks at once. A second thread, on an X connection of its own, types with
// XTest (a real key through the X server, as a keyboard gives it) into the Output Path edit
// and reads the edit's pixels back with XGetImage until they change; the time from the key
// to the changed pixels is one sample. It types a letter and then Backspace, so the text
// keeps its length, at intervals of 150 to 400 ms that fall anywhere in the window's paint
// pacing. The text cursor does not blink (it would change the pixels by itself).
//
// A run hides the panel that holds Output Path; for the run's samples the edit is put over
// the task list (still a child of the main window, painted by it as before). The clips are
// converted again and again, "jobs" at once, until the run's samples are taken; the end box
// is answered at once. Prints the medians, the 90th percentiles and the largest samples of
// both sides and their ratio (goal: median during the run at most 50 ms).
//
// Needs an X server in $DISPLAY with the XTEST extension (Xvfb has it):
//
//   Xvfb :99 -screen 0 1280x800x24 & DISPLAY=:99 build/bench/bench_inputlatency
//
//   build/bench/bench_inputlatency [samples=40] [clips=4] [seconds=10] [jobs=2]
#include "app/ui/application.h"
#include "app/ui/mainform.h"
#include "benchutil.h"
#include "settings/ui/settingform.h"
#include "tasks/taskintake.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr int TimeoutMs = 3000;

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5))];
}

// The typing side, on its own thread and X connection.
class Typist
{
public:
    // Where to type and read back: the top-level window and the edit's rectangle in it.
    std::atomic<unsigned long> window{0};
    std::atomic<int> x{0}, y{0}, width{0}, height{0};
    // Samples are taken while this names a side (0 none, 1 no run, 2 during a run).
    std::atomic<int> side{0};
    std::atomic<bool> quit{false};
    std::atomic<bool> failed{false};

    std::vector<double> samples(int s)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_samples[s];
    }

    void run()
    {
        Display *dpy = XOpenDisplay(nullptr);
        int event = 0, error = 0, major = 0, minor = 0;
        if (!dpy || !XTestQueryExtension(dpy, &event, &error, &major, &minor)) {
            std::fprintf(stderr, "no X server with XTEST in DISPLAY\n");
            failed = true;
            return;
        }
        const KeyCode letter = XKeysymToKeycode(dpy, XK_x), back = XKeysymToKeycode(dpy, XK_BackSpace);
        std::mt19937 random(12345);
        std::uniform_int_distribution<int> pause(600, 1400);
        bool typeLetter = true;
        int focusedSide = 0;
        while (!quit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
            const int s = side;
            if (s == 0 || window == 0)
                continue;
            const Window w = window;
            const int rx = x, ry = y, rw = width, rh = height;
            XImage *before = XGetImage(dpy, w, rx, ry, rw, rh, AllPlanes, ZPixmap);
            if (!before)
                continue;
            if (s != focusedSide) {  // once a side: the window is given the keyboard
                XSetInputFocus(dpy, w, RevertToParent, CurrentTime);
                XSync(dpy, False);
                focusedSide = s;
                XDestroyImage(before);
                continue;
            }
            const KeyCode key = typeLetter ? letter : back;
            const qint64 t0 = Bench::monotonicNs();
            XTestFakeKeyEvent(dpy, key, True, CurrentTime);
            XTestFakeKeyEvent(dpy, key, False, CurrentTime);
            XFlush(dpy);
            double ms = TimeoutMs;
            while (!quit) {
                XImage *now = XGetImage(dpy, w, rx, ry, rw, rh, AllPlanes, ZPixmap);
                const qint64 t = Bench::monotonicNs();
                const bool changed = now
                                     && std::memcmp(now->data, before->data,
                                                    static_cast<size_t>(before->bytes_per_line) * rh)
                                            != 0;
                if (now)
                    XDestroyImage(now);
                if (changed) {
                    ms = (t - t0) / 1e6;
                    break;
                }
                if ((t - t0) / 1e6 >= TimeoutMs)
                    break;
                std::this_thread::sleep_for(std::chrono::microseconds(1000));
            }
            XDestroyImage(before);
            typeLetter = !typeLetter;
            // A sample counts for its side only when the side did not change meanwhile.
            if (side == s) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_samples[s].push_back(ms);
            }
        }
        XCloseDisplay(dpy);
    }

private:
    std::mutex m_mutex;
    std::vector<double> m_samples[3];
};

// Runs the event loop until done() holds or ms have passed. A real loop, as the program's:
// between events the main thread sleeps until the next one (a loop of processEvents()
// would spin and see every key at once).
template <typename F>
void runUntil(F done, int ms)
{
    if (done())
        return;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(100);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

int main(int argc, char *argv[])
{
    QStringList raw;
    for (int i = 0; i < argc; ++i)
        raw.append(QString::fromLocal8Bit(argv[i]));
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "needs an X server in DISPLAY (for example Xvfb :99 and DISPLAY=:99)\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    XInitThreads();
    OrvelleApplication app(argc, argv);
    UseProgramStyle();
    QApplication::setCursorFlashTime(0);  // a steady cursor: only the key changes the pixels
    const int samples = Bench::intArg(raw, 1, 40);
    const int n = Bench::intArg(raw, 2, 4);
    const int seconds = Bench::intArg(raw, 3, 10);
    const int jobs = Bench::intArg(raw, 4, 2);
    Bench::printLoadAverage();

    QTemporaryDir dir;
    const QStringList sources =
        Bench::makeClips(dir.filePath(QStringLiteral("clips")), n, seconds, QStringLiteral("320x240"));
    if (sources.isEmpty())
        return 1;
    const QString appDir = Bench::makeBenchProgramDir(dir);
    if (appDir.isEmpty())
        return 1;
    const QString outDir = dir.filePath(QStringLiteral("out/"));
    QDir().mkpath(outDir);

    std::unique_ptr<TMainForm> form(CreateWindows(appDir, sources).MainForm);
    form->SettingForm->chkOpenDir->setChecked(false);
    form->SettingForm->rdbOverWrite->setChecked(true);
    form->SettingForm->spnJobs->setMaximum(std::max(jobs, form->SettingForm->spnJobs->maximum()));
    form->SettingForm->spnJobs->setValue(jobs);
    form->edtOutputdir->setText(outDir);
    form->show();
    runUntil([&] { return form->Intake && !form->Intake->isBusy() && form->Tasks.count() == n; }, 60000);
    if (form->Tasks.count() != n) {
        std::fprintf(stderr, "the window did not list the clips\n");
        return 1;
    }

    QLineEdit *edit = form->edtOutputdir;
    Typist typist;
    const auto aim = [&] {
        form->activateWindow();
        edit->setFocus();
        const QPoint at = edit->mapTo(form.get(), QPoint(0, 0));
        typist.x = at.x();
        typist.y = at.y();
        typist.width = edit->width();
        typist.height = edit->height();
        typist.window = form->winId();
    };
    aim();
    runUntil([&] { return edit->hasFocus(); }, 5000);
    std::thread typing([&] { typist.run(); });

    // No run.
    typist.side = 1;
    runUntil([&] { return typist.failed || static_cast<int>(typist.samples(1).size()) >= samples; }, 120000);
    typist.side = 0;

    // During runs: the edit over the task list, where it stays on screen.
    const QPoint overList = form->ltvTask->mapTo(form.get(), QPoint(10, 30));
    edit->setParent(form.get());
    edit->move(overList);
    edit->show();
    edit->raise();
    int runs = 0;
    while (!typist.failed && static_cast<int>(typist.samples(2).size()) < samples) {
        bool ended = false;
        TMainForm::MessageHook = [&](QMessageBox::Icon, const QString &, const QString &) { ended = true; };
        edit->setText(outDir);
        form->tbtnStart->click();
        ++runs;
        aim();
        typist.side = 2;
        runUntil([&] { return ended || typist.failed; }, 600000);
        typist.side = 0;
        TMainForm::MessageHook = nullptr;
        if (!ended || !form->Run || form->Run->failedCount() != 0) {
            std::fprintf(stderr, "a run failed\n");
            typist.quit = true;
            typing.join();
            return 1;
        }
    }
    typist.quit = true;
    typing.join();
    if (typist.failed)
        return 1;

    const std::vector<double> idle = typist.samples(1), running = typist.samples(2);
    const auto line = [](const char *name, const std::vector<double> &v) {
        std::printf("%s %zu keys: median %.1f ms, 90th percentile %.1f ms, largest %.1f ms\n", name, v.size(),
                    Bench::median(v), percentile(v, 0.9), v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()));
    };
    std::printf("%d clips of %d s (320x240), %d at once, %d runs\n", n, seconds, jobs, runs);
    line("no run:        ", idle);
    line("during a run:  ", running);
    std::printf("ratio run/no run of the medians: %.2f; goal: median during a run <= 50 ms\n",
                Bench::median(running) / std::max(0.001, Bench::median(idle)));
    std::printf("load average at end: %s\n", qPrintable(Bench::loadAverage()));
    return 0;
}
