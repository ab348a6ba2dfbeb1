// The main window with many tasks: how fast rows go into the shown list and what each
// costs the window, the resident memory a task takes, and how long removing many selected
// rows takes until the list has been repainted.
//
// Each round starts two fresh processes (this program again with "--child"): the main
// window, created as the program creates it and shown, with no task (the reference for
// memory), and the same window into which N task records (default 10,000, texts as a
// probe gives them) are put one at a time, pending events handled after each row, as an
// intake that adds each file as its probe ends. Then the rows are removed in two ways: R
// selected rows (default 5,000) in one block, and, after the list has been filled up again
// with one batch insert, every other row. Each removal is timed from the Remove button's
// click until the list has been laid out and painted again.
//
// The references measured in the same run: the memory of the window with no task, and
// the task store alone (no window) doing the same inserts and removals in this process.
// Adding is given as the process's CPU time a row (the window's cost, the store's cost
// included) and as rows a second of wall time.
//
// The platform is "offscreen" unless "xcb" is given (then the window is mapped on the X
// server of $DISPLAY, for example "Xvfb :99 -screen 0 1280x800x24 &" with DISPLAY=:99).
//
//   build/bench/bench_tasklist [tasks=10000] [remove=5000] [rounds=3] [offscreen|xcb]
#include "app/ui/application.h"
#include "app/ui/mainform.h"
#include "benchutil.h"
#include "tasks/taskops.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {

qint64 statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// CPU time of this process (all threads) in milliseconds.
double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Task i's record, its texts made afresh as a probe's reading would make them.
ltvItemData record(int i)
{
    const QString path = QStringLiteral("/home/someone/Videos/Holiday %1/clip %2.avi").arg(i / 100).arg(i, 5, 10,
                                                                                                      QLatin1Char('0'));
    const QString length = QStringLiteral("00:%1:%2.%3")
                               .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                               .arg(i % 60, 2, 10, QLatin1Char('0'))
                               .arg(i % 100, 2, 10, QLatin1Char('0'));
    const ProbeResults probe{length, QStringLiteral(" %1x480 [SAR 1:1 DAR 4:3]").arg(640 + i % 7),
                             QStringLiteral("00:00:00.0"), QString(length)};
    return NewTaskRecord(path, probe, QStringLiteral(".mp4"));
}

void selectBlock(TaskList &list, int first, int count)
{
    list.selection()->select(QItemSelection(list.model()->index(first, 0),
                                            list.model()->index(first + count - 1, TaskList::ColumnCount - 1)),
                             QItemSelectionModel::ClearAndSelect);
}

void selectEveryOther(TaskList &list, int count)
{
    QItemSelection s;
    for (int i = 0; i < count && 2 * i < list.count(); ++i)
        s.select(list.model()->index(2 * i, 0), list.model()->index(2 * i, TaskList::ColumnCount - 1));
    list.selection()->select(s, QItemSelectionModel::ClearAndSelect);
}

struct Figures
{
    double addCpuMsPerRow = -1, rowsPerSecond = -1, removeBlockMs = -1, removeScatteredMs = -1, batchCpuMsPerRow = -1;
    qint64 peakKb = -1, rssKb = -1;
    int rows = -1;
};

// The task store alone, in this process.
Figures storeAlone(int tasks, int remove)
{
    Figures f;
    TaskList list;
    double cpu = cpuMs();
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < tasks; ++i) {
        const int row = list.appendRow(QString());
        list.WriteTaskRow(row, ColAll, record(i));
    }
    f.addCpuMsPerRow = (cpuMs() - cpu) / tasks;
    f.rowsPerSecond = tasks * 1000.0 / std::max<qint64>(wall.elapsed(), 1);
    selectBlock(list, 0, remove);
    wall.start();
    RemoveSelectedTasks(list);
    f.removeBlockMs = wall.nsecsElapsed() / 1e6;
    QVector<ltvItemData> more;
    for (int i = 0; i < remove; ++i)
        more.append(record(tasks + i));
    cpu = cpuMs();
    list.appendTasks(more);
    f.batchCpuMsPerRow = (cpuMs() - cpu) / remove;
    selectEveryOther(list, remove);
    wall.start();
    RemoveSelectedTasks(list);
    f.removeScatteredMs = wall.nsecsElapsed() / 1e6;
    f.rows = list.count();
    return f;
}

// Runs pending events until nothing is left for a moment: the list laid out and painted.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

int child(int argc, char *argv[])
{
    OrvelleApplication app(argc, argv);
    UseProgramStyle();
    const QStringList args = QCoreApplication::arguments();
    const int tasks = args.value(2).toInt(), remove = args.value(3).toInt();
    const QString appDir = args.value(4);
    std::unique_ptr<TMainForm> form;
    ReportErrors([&] { form.reset(CreateWindows(appDir, {}).MainForm); });
    if (!form)
        return 1;
    form->show();
    Figures f;
    QTimer::singleShot(300, form.get(), [&] {
        if (tasks > 0) {
            TaskList &list = form->Tasks;
            const double cpu = cpuMs();
            QElapsedTimer wall;
            wall.start();
            for (int i = 0; i < tasks; ++i) {
                const int row = list.appendRow(QString());
                list.WriteTaskRow(row, ColAll, record(i));
                QCoreApplication::processEvents();
            }
            form->EnableListCommandsIfAny();
            settle();
            f.addCpuMsPerRow = (cpuMs() - cpu) / tasks;
            f.rowsPerSecond = tasks * 1000.0 / std::max<qint64>(wall.elapsed(), 1);
            form->ltvTask->scrollToBottom();
            settle();
            form->ltvTask->scrollToTop();
            settle();
        } else {
            QTimer::singleShot(1000, form.get(), [] {});
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1000);
            settle();
        }
        f.peakKb = statusKb("VmHWM");
        f.rssKb = statusKb("VmRSS");
        if (tasks > 0 && remove > 0) {
            TaskList &list = form->Tasks;
            selectBlock(list, 0, remove);
            settle();
            QElapsedTimer wall;
            wall.start();
            form->tbtnRemove->click();
            settle();
            f.removeBlockMs = wall.nsecsElapsed() / 1e6;
            QVector<ltvItemData> more;
            for (int i = 0; i < remove; ++i)
                more.append(record(tasks + i));
            const double cpu = cpuMs();
            list.appendTasks(more);
            settle();
            f.batchCpuMsPerRow = (cpuMs() - cpu) / remove;
            selectEveryOther(list, remove);
            settle();
            wall.start();
            form->tbtnRemove->click();
            settle();
            f.removeScatteredMs = wall.nsecsElapsed() / 1e6;
        }
        f.rows = form->Tasks.count();
        QCoreApplication::exit(0);
    });
    QApplication::exec();
    std::printf("add_cpu_ms %.4f rows_s %.1f peak_kb %lld rss_kb %lld remove_block_ms %.2f batch_cpu_ms %.4f "
                "remove_scattered_ms %.2f rows %d\n",
                f.addCpuMsPerRow, f.rowsPerSecond, f.peakKb, f.rssKb, f.removeBlockMs, f.batchCpuMsPerRow,
                f.removeScatteredMs, f.rows);
    std::fflush(stdout);
    return 0;
}

Figures runChild(const QString &self, const QString &platform, int tasks, int remove, const QString &appDir)
{
    const QList<QByteArray> w = Bench::runForFigures(
        self, {QStringLiteral("--child"), QString::number(tasks), QString::number(remove), appDir}, platform, 900000);
    Figures f;
    if (w.size() >= 16) {
        f.addCpuMsPerRow = w[1].toDouble();
        f.rowsPerSecond = w[3].toDouble();
        f.peakKb = w[5].toLongLong();
        f.rssKb = w[7].toLongLong();
        f.removeBlockMs = w[9].toDouble();
        f.batchCpuMsPerRow = w[11].toDouble();
        f.removeScatteredMs = w[13].toDouble();
        f.rows = w[15].toInt();
    }
    return f;
}

}  // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0)
        return child(argc, argv);

    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int tasks = Bench::intArg(args, 1, 10000);
    const int remove = std::min(Bench::intArg(args, 2, 5000), tasks);
    const int rounds = Bench::intArg(args, 3, 3);
    const QString platform = args.value(4, QStringLiteral("offscreen"));
    if (!Bench::platformUsable(platform))
        return 1;
    Bench::printLoadAverage();
    QTemporaryDir dir;
    const QString appDir = Bench::makeShippedProgramDir(dir);
    if (appDir.isEmpty())
        return 1;

    const QString self = QCoreApplication::applicationFilePath();
    std::vector<double> addCpu, rate, batchCpu, perTask, peakPerTask, block, scattered;
    std::vector<double> sAddCpu, sRate, sBatchCpu, sBlock, sScattered;
    for (int r = 0; r < rounds; ++r) {
        Figures none, full;
        if (r % 2 == 0) {
            none = runChild(self, platform, 0, 0, appDir);
            full = runChild(self, platform, tasks, remove, appDir);
        } else {
            full = runChild(self, platform, tasks, remove, appDir);
            none = runChild(self, platform, 0, 0, appDir);
        }
        const Figures store = storeAlone(tasks, remove);
        if (none.rows != 0 || full.rows != tasks - remove || store.rows != tasks - remove) {
            std::fprintf(stderr, "a window did not end with the expected rows (%d, %d, %d)\n", none.rows, full.rows,
                         store.rows);
            return 1;
        }
        std::printf("round %d: window %.3f ms CPU a row, %.0f rows/s; %.0f bytes a task (resident), removing %d rows "
                    "%.1f ms in a block, %.1f ms scattered\n",
                    r + 1, full.addCpuMsPerRow, full.rowsPerSecond, (full.rssKb - none.rssKb) * 1024.0 / tasks, remove,
                    full.removeBlockMs, full.removeScatteredMs);
        addCpu.push_back(full.addCpuMsPerRow);
        rate.push_back(full.rowsPerSecond);
        batchCpu.push_back(full.batchCpuMsPerRow);
        perTask.push_back((full.rssKb - none.rssKb) * 1024.0 / tasks);
        peakPerTask.push_back((full.peakKb - none.peakKb) * 1024.0 / tasks);
        block.push_back(full.removeBlockMs);
        scattered.push_back(full.removeScatteredMs);
        sAddCpu.push_back(store.addCpuMsPerRow);
        sRate.push_back(store.rowsPerSecond);
        sBatchCpu.push_back(store.batchCpuMsPerRow);
        sBlock.push_back(store.removeBlockMs);
        sScattered.push_back(store.removeScatteredMs);
    }
    using Bench::median;
    std::printf("%d tasks, %d removed, %d rounds, %s (medians)\n", tasks, remove, rounds, qPrintable(platform));
    std::printf("adding one row at a time: window %.3f ms CPU a row (%.0f rows/s), store alone %.4f ms (%.0f rows/s); "
                "ratio window/store %.1f\n",
                median(addCpu), median(rate), median(sAddCpu), median(sRate), median(addCpu) / median(sAddCpu));
    std::printf("adding %d rows in one batch: window %.4f ms CPU a row, store alone %.4f ms; ratio %.1f\n", remove,
                median(batchCpu), median(sBatchCpu), median(batchCpu) / median(sBatchCpu));
    std::printf("memory a task with %d tasks: %.0f bytes resident (%.0f bytes peak) over the window with none\n", tasks,
                median(perTask), median(peakPerTask));
    std::printf("removing %d selected rows in a block: window %.1f ms, store alone %.1f ms; ratio %.1f\n", remove,
                median(block), median(sBlock), median(block) / std::max(median(sBlock), 0.001));
    std::printf("removing every other row (%d rows): window %.1f ms, store alone %.1f ms; ratio %.1f\n", remove,
                median(scattered), median(sScattered), median(scattered) / std::max(median(sScattered), 0.001));
    std::printf("load average at end: %s\n", qPrintable(Bench::loadAverage()));
    return 0;
}
