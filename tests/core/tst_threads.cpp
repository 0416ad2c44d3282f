/*
 * Tests worker-thread startup, the fatal-error exit, crash dump writing and the janitor that
 * deletes retired audio objects. Scenarios that must end or crash a process run in a child: each
 * slot passes a scenario name to KivTest::runChild, and childRunner, handed to the test entry
 * macro, acts it out. The parent then checks the exit status, captured output, log.txt and any
 * CRASH_DUMP files in the data folder. The fake retirable classes bump one shared atomic counter
 * in their destructors, so janitor checks can wait on deletions.
 */
#include <CrashDump.h>
#include <KivTest.h>
#include <KivThread.h>
#include <KivUtils.h>
#include <ORQLogging.h>
#include <SystemJanitor.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Its first loop call throws, which the fatal-path test expects to end the child with
// kFatalExitCode and log "Exception: kaboom in thread".
class ThrowingThread : public KivThread
{
protected:
    void loop() override { throw std::runtime_error("kaboom"); }
};

class OverflowThread : public KivThread
{
public:
    // The volatile flag is never cleared, so recursion only stops when the stack runs out; each
    // frame holds a 1 KiB buffer, and adding pad[0] after the call keeps it from being a tail
    // call.
    static int recurse(int depth)
    {
        static volatile bool deeper = true;
        volatile char pad[1024];
        pad[0] = static_cast<char>(depth);
        return (deeper ? recurse(depth + 1) : 0) + pad[0];
    }

protected:
    void loop() override { recurse(0); }
};

// The static logger is built once per process, after the data folder exists, since log.txt lives
// there.
void setUpLog(int threshold)
{
    createDataFolder();
    static ORQ::CORQExeLogging setup(getDataFolderFilePath(QStringLiteral("log.txt")).toLocal8Bit().constData());
    ORQ::setLogLevel(threshold);
}

// Returns 98 when the pipe cannot be made and 99 for an unknown name; the crash scenarios are not
// meant to return.
int childRunner(const QString &scenario, int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (scenario.startsWith(QLatin1String("fatal"))) {
        if (scenario == QLatin1String("fatal-unread-stderr")) {
            // stderr is a full pipe that nobody reads.
            int ends[2];
            if (pipe(ends) != 0)
                return 98;
            // Non-blocking only while filling, so the loop ends when write fails on a full pipe
            // instead of hanging.
            fcntl(ends[1], F_SETFL, O_NONBLOCK);
            const std::string block(4096, 'x');
            while (::write(ends[1], block.data(), block.size()) > 0) {
            }
            // Back to blocking, so any later stderr write stalls; the read end stays open, so it
            // blocks rather than failing with EPIPE.
            fcntl(ends[1], F_SETFL, 0);
            dup2(ends[1], STDERR_FILENO);
        }
        // Threshold 1 is expected to keep the error out of log.txt, threshold 4 to log it.
        setUpLog(scenario == QLatin1String("fatal-quiet") ? 1 : 4);
        ThrowingThread thread;
        thread.startThread();
        thread.wait();
        return 0; // never reached: the fatal path ends the process
    }
    if (scenario == QLatin1String("segv") || scenario == QLatin1String("segv-nofolder")) {
        // "segv-nofolder" skips the folder so noDataFolderNoDump can check the handler does not
        // create one.
        if (scenario == QLatin1String("segv"))
            createDataFolder();
        installCrashDumpHandlers();
        // A real fault at a known address (a null store would be caught by UBSan first).
        void *page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        std::printf("page %p\n", page);
        // stdout is a pipe to the parent; without the flush the buffered address would be lost
        // when the process dies.
        std::fflush(stdout);
        *static_cast<volatile int *>(page) = 1;
        return 0;
    }
    if (scenario == QLatin1String("terminate")) {
        createDataFolder();
        installCrashDumpHandlers();
        // Escapes childRunner uncaught; the dump is expected to contain "reason: std::terminate:
        // nobody catches this".
        throw std::logic_error("nobody catches this");
    }
    if (scenario == QLatin1String("overflow")) {
        createDataFolder();
        installCrashDumpHandlers();
        // The overflow happens on a worker thread, not the main one; the dump is expected to show
        // SIGSEGV.
        OverflowThread thread;
        thread.startThread();
        thread.wait();
        return 0;
    }
    return 99;
}

QStringList dumpFiles()
{
    return QDir(getDataFolderPath()).entryList({QStringLiteral("CRASH_DUMP_*.dmp")}, QDir::Files);
}

void removeDumps()
{
    for (const QString &name : dumpFiles())
        QFile::remove(getDataFolderFilePath(name));
}

// Returns empty unless exactly one dump exists, which is why tests call removeDumps first; empty
// fails every contains check.
QByteArray readDump()
{
    const QStringList files = dumpFiles();
    if (files.size() != 1)
        return QByteArray();
    QFile file(getDataFolderFilePath(files.first()));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Destructor runs of both fakes; tests reset it before counting.
std::atomic<int> gDeleted{0};

// finished and stopped are atomic because the test thread sets them while the janitor runs on its
// own thread; deletedThread lets the test learn the deleting thread after the object is gone.
class FakeGroup : public ARetirableAudioGroup
{
public:
    FakeGroup(const QString &name, bool gui = false) : name(name), gui(gui) {}
    ~FakeGroup() override
    {
        deletedOnThread = QThread::currentThread();
        ++gDeleted;
        if (deletedThread)
            *deletedThread = deletedOnThread;
    }
    QString getRetirableName() const override { return name; }
    void stop() override { stopped = true; }
    bool isRetiredFinished() const override { return finished; }
    bool deleteOnGuiThread() const override { return gui; }

    QString name;
    bool gui;
    std::atomic<bool> finished{false};
    std::atomic<bool> stopped{false};
    QThread *deletedOnThread = nullptr;
    QThread **deletedThread = nullptr;
};

// Deletes only the groups still in its list, so groups the janitor took are not deleted twice.
class FakeInstrument : public ARetirableInstrument
{
public:
    ~FakeInstrument() override
    {
        qDeleteAll(groups);
        ++gDeleted;
    }
    QList<ARetirableAudioGroup *> getRetirableAudioGroups() const override
    {
        QList<ARetirableAudioGroup *> list;
        for (FakeGroup *g : groups)
            list.append(g);
        return list;
    }
    // Removes and returns the first group with that name, or nullptr; the caller then owns it.
    ARetirableAudioGroup *takeRetirableAudioGroup(const QString &name) override
    {
        for (int i = 0; i < groups.size(); ++i)
            if (groups[i]->name == name)
                return groups.takeAt(i);
        return nullptr;
    }
    // Records how many groups were still attached; the test expects 0, meaning all were taken
    // before stop.
    void stop() override { groupsLeftAtStop = groups.size(); }
    bool isRetiredFinished() const override { return finished; }

    QList<FakeGroup *> groups;
    std::atomic<bool> finished{false};
    int groupsLeftAtStop = -1;
};

} // namespace

class TestThreads : public QObject
{
    Q_OBJECT
private slots:
    void fatalPathLogsShowsAndEnds_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<bool>("logged");
        QTest::addColumn<bool>("shown");
        QTest::newRow("threshold 4") << QStringLiteral("fatal") << true << true;
        // logged means the error reaches log.txt, shown means the user message reaches stderr.
        QTest::newRow("threshold 1") << QStringLiteral("fatal-quiet") << false << true;
        QTest::newRow("stderr nobody reads")
            << QStringLiteral("fatal-unread-stderr") << true << false;
    }

    void fatalPathLogsShowsAndEnds()
    {
        QFETCH(QString, scenario);
        QFETCH(bool, logged);
        QFETCH(bool, shown);
        const auto child = KivTest::runChild(scenario, 15000);
        // The fatal path must exit normally with kFatalExitCode, not crash.
        KIV_VERIFY_CHILD(child.finished && child.exitStatus == QProcess::NormalExit &&
                             child.exitCode == kFatalExitCode,
                         child);
        // When shown is false the stderr pipe was full, so the message is not required.
        QVERIFY(!shown || child.err.contains("Fatal Error\nKiv.exe has encountered a problem and needs to "
                                   "close.\nIf the problem persists, please contact us.\n"));
        QFile log(getDataFolderFilePath(QStringLiteral("log.txt")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        QCOMPARE(text.contains("E:\n"), logged);
        QCOMPARE(text.contains(": Exception: kaboom in thread\n"), logged);
    }

    // loop spins until go is set, so the second startThread call finds the thread still running
    // and must neither fail nor start it again.
    void startThreadStartsOnce()
    {
        class Waiting : public KivThread
        {
        public:
            std::atomic<bool> go{false};
            std::atomic<int> runs{0};

        protected:
            void loop() override
            {
                ++runs;
                while (!go)
                    msleep(1);
            }
        } thread;
        QCOMPARE(thread.startThread(), 0);
        QCOMPARE(thread.startThread(), 0);
        thread.go = true;
        QVERIFY(thread.wait(5000));
        QCOMPARE(thread.runs.load(), 1);

        // A thread the system cannot create is a failure, not a start.
        Waiting refused;
        // A 1-byte stack makes QThread::start fail; its critical message is absorbed and
        // startThread must give -1 without running loop.
        refused.setStackSize(1);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("QThread::start: .*"));
        QCOMPARE(refused.startThread(), -1);
        QCOMPARE(refused.runs.load(), 0);
    }

    void crashWritesADump()
    {
        removeDumps();
        const auto child = KivTest::runChild(QStringLiteral("segv"));
        KIV_VERIFY_CHILD(child.finished && child.exitStatus == QProcess::CrashExit, child);
        const QByteArray dump = readDump();
        QVERIFY2(dump.contains("signal: 11 (SIGSEGV)"), dump.left(200).constData());
        // Drops the "page " prefix, leaving the address the child printed.
        const QByteArray page = child.out.trimmed().mid(5);
        QVERIFY(dump.contains("fault address: " + page + "\n"));
        QVERIFY(dump.contains("backtrace:\n"));
        QVERIFY(dump.contains("memory map:\n"));
        const QString name = dumpFiles().first();
        QVERIFY(QRegularExpression(QStringLiteral("^CRASH_DUMP_[1-9][0-9]*\\.dmp$")).match(name).hasMatch());
        // Skips "CRASH_DUMP_" (11 chars) and ".dmp" (4): "CRASH_DUMP_12345.dmp" is 20 long,
        // mid(11, 5) gives "12345", a time checked within 60 s of now.
        const qint64 seconds = name.mid(11, name.size() - 15).toLongLong();
        QVERIFY(qAbs(seconds - QDateTime::currentSecsSinceEpoch()) < 60);
    }

    void uncaughtExceptionAndStackOverflowWriteADump_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("terminate") << QStringLiteral("terminate")
                                   << QByteArray("reason: std::terminate: nobody catches this");
        QTest::newRow("overflow in a worker thread") << QStringLiteral("overflow")
                                                     << QByteArray("(SIGSEGV)");
    }

    void uncaughtExceptionAndStackOverflowWriteADump()
    {
        QFETCH(QString, scenario);
        QFETCH(QByteArray, expected);
        removeDumps();
        const auto child = KivTest::runChild(scenario);
        KIV_VERIFY_CHILD(child.finished && child.exitStatus == QProcess::CrashExit, child);
        QVERIFY2(readDump().contains(expected), readDump().left(300).constData());
    }

    void noDataFolderNoDump()
    {
        // The pid keeps the missing home unique per run; the crash must not create it.
        const QString home = QDir::tempPath() + QStringLiteral("/kiv-missing-home-") +
                             QString::number(QCoreApplication::applicationPid());
        const auto child = KivTest::runChild(QStringLiteral("segv-nofolder"), 30000,
                                             {QStringLiteral("HOME=") + home,
                                              QStringLiteral("XDG_CONFIG_HOME=") + home + "/.config"});
        KIV_VERIFY_CHILD(child.finished && child.exitStatus == QProcess::CrashExit, child);
        QVERIFY(!QDir(home).exists());
    }

    void janitorDeletesOnlyFinishedObjects()
    {
        gDeleted = 0;
        SystemJanitor janitor;
        QCOMPARE(janitor.startThread(), 0);

        auto *group = new FakeGroup(QStringLiteral("lonely"));
        janitor.retireAudioGroup(group);
        // Retiring stops the group at once, before the janitor decides anything.
        QVERIFY(group->stopped);
        // Gives the janitor time to run; an unfinished group must stay alive and counted.
        QTest::qWait(1200);
        QCOMPARE(gDeleted.load(), 0);
        QCOMPARE(janitor.retiredAudioGroupCount(), 1);
        group->finished = true;
        QTRY_COMPARE_WITH_TIMEOUT(gDeleted.load(), 1, 5000);
        QCOMPARE(janitor.retiredAudioGroupCount(), 0);

        auto *instrument = new FakeInstrument;
        auto *a = new FakeGroup(QStringLiteral("A"));
        auto *b = new FakeGroup(QStringLiteral("B"));
        instrument->groups = {a, b};
        janitor.retireInstrument(instrument);
        QVERIFY(instrument->groups.isEmpty());
        // The janitor takes both groups out before stopping the instrument and tracks them as
        // separate retired groups.
        QCOMPARE(instrument->groupsLeftAtStop, 0);
        QCOMPARE(janitor.retiredAudioGroupCount(), 2);
        QCOMPARE(janitor.retiredInstrumentCount(), 1);
        a->finished = true;
        QTRY_COMPARE_WITH_TIMEOUT(janitor.retiredAudioGroupCount(), 1, 5000);
        instrument->finished = true;
        // The instrument goes once finished even though b is still retired; its destructor finds
        // an empty list and counts only itself.
        QTRY_COMPARE_WITH_TIMEOUT(janitor.retiredInstrumentCount(), 0, 5000);
        b->finished = true;
        // 4 = "lonely", A, the instrument and B.
        QTRY_COMPARE_WITH_TIMEOUT(gDeleted.load(), 4, 5000);

        // One that owns GUI-thread objects is deleted on the GUI thread.
        QThread *deletedOn = nullptr;
        auto *guiGroup = new FakeGroup(QStringLiteral("gui"), true);
        guiGroup->deletedThread = &deletedOn;
        guiGroup->finished = true;
        janitor.retireAudioGroup(guiGroup);
        QTRY_COMPARE_WITH_TIMEOUT(gDeleted.load(), 5, 5000);
        // QTRY waits spin this thread's event loop, which lets the deletion run here on the test
        // (GUI) thread.
        QCOMPARE(deletedOn, QThread::currentThread());

        // The janitor must be told to stop before wait can succeed.
        janitor.stopJanitor();
        QVERIFY(janitor.wait(5000));
    }
};

KIV_TEST_MAIN_WITH(TestThreads, QCoreApplication, childRunner)
#include "tst_threads.moc"
