// Report jobs run the way an audiogroup controller runs them: command 7 picks the period,
// every pass of the controller's loop advances the front job one step, and the outcome goes
// to the system front.
#include "ReportTestUtil.h"

#include <AgController.h>
#include <AgServiceFactories.h>
#include <CancelManualReportCommandParameter.h>
#include <Command.h>
#include <FakeSystem.h>
#include <GenerateManualReportCommandParameter.h>
#include <KivTest.h>
#include <ReportTaskQueue.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <cerrno>
#include <functional>

using namespace ReportTest;
using KivTest::childProcesses;

namespace {

// kKey is passed as given to the report command and expected back in every posted outcome.
const QString kInstrument = QStringLiteral("Studio 2");
const QString kAudiogroup = QStringLiteral("Main");
const QString kKey = QStringLiteral("1700000000000_Studio 2_Main");
// 6 × 3600 × 1000 ms.
constexpr qint64 kSixHours = 21600000;

// Compared verbatim with the messages posted and logged by the queue.
const char *const kCreated = "Report file created successfully";
const char *const kConversionFailed = "Report generation failed; html to pdf conversion failed";
const char *const kStartFailed = "Report generation failed; could not start html to pdf conversion";
const char *const kFilesFailed = "Report generation failed; templ file generation failure";
// Ends in %%EOF, which outcome checks after a failed run.
const QByteArray kEarlierPdf = "%PDF-1.4\n% the report made before\n%%EOF\n";

QString reportsFolder()
{
    return getDataFolderFilePath(QStringLiteral("reports_I__Studio2_A__Main"));
}

QString tmpFolder()
{
    return getDataFolderFilePath(QStringLiteral("tmp_I__Studio2_A__Main"));
}

// The report of the last six hours of the logged day.
QString reportName(const char *suffix)
{
    return QStringLiteral("Report_I__Studio2_A__Main_%1-%2%3")
        .arg(LoggedDay::kReportStart)
        .arg(LoggedDay::kNewest)
        .arg(QLatin1String(suffix));
}

QString pdfPath()
{
    return QDir(reportsFolder()).filePath(reportName(".pdf"));
}

// A report of the same period made before; false when it cannot be written.
bool writeEarlierPdf(const QString &path)
{
    QFile file(path);
    // mkpath first so the folder exists; a short write also counts as failure.
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) &&
           file.write(kEarlierPdf) == kEarlierPdf.size();
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    // An empty array when the file cannot be opened.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

Command *reportCommand(const QString &key, qint64 duration = kSixHours)
{
    // The duration defaults to six hours.
    return new Command(AgController::CmdGenerateReport,
                       new GenerateManualReportCommandParameter(key, duration));
}

Command *cancelCommand(const QString &key)
{
    return new Command(AgController::CmdCancelReport, new CancelManualReportCommandParameter(key));
}

// An audiogroup controller stepped by the test instead of its thread.
struct SteppedController
{
    AgController controller;

    // One step after unpausing, before any command is queued.
    explicit SteppedController(const QString &audiogroup = kAudiogroup)
    {
        controller.init(false, InstrumentConfig(kInstrument), agConfig(audiogroup));
        controller.unpause();
        controller.step();
    }
    // Stop, one more step to act on it, then finish.
    ~SteppedController()
    {
        controller.stop();
        controller.step();
        controller.finish();
    }

    // Queues command 7 and runs it; true when a job was made.
    bool request(const QString &key, ReportTaskQueue *const &queue)
    {
        // A non-zero result means the command was refused.
        if (controller.enqueue(reportCommand(key)) != 0)
            return false;
        const size_t before = queue ? queue->getTasks().size() : 0;
        controller.step();
        return queue && queue->getTasks().size() > before;
    }

    // Passes of the loop until the condition holds; false after 30 s.
    bool stepUntil(const std::function<bool()> &condition)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            // A job that never ends fails the test after 30 s instead of hanging it.
            if (timer.elapsed() > 30000)
                return false;
            controller.step();
            // The desktop's opener answers on this thread, as on the program's GUI thread.
            QCoreApplication::processEvents();
            // The converter runs as a process of its own: give it the processor.
            QThread::usleep(200);
        }
        return true;
    }
};

} // namespace

class TestReportQueue : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    FakeSystem m_system;
    // Read by the factory when a controller creates its queue, so it must be set before
    // SteppedController is made.
    QString m_converter;
    // "opens", "cannot open", "desktop" or "runs" (shows the folder itself, not ending): the
    // desktop's opener
    QString m_opener;
    QList<QUrl> m_opened;
    // The outcomes posted when the folder was opened.
    int m_outcomesAtOpening = -1;
    // Set by the factory each time a controller creates its queue.
    ReportTaskQueue *m_queue = nullptr;

    QString script(const QString &name, const QByteArray &body)
    {
        const QString path = m_dir.filePath(name);
        // An empty path when the script cannot be written, which then fails to start as a
        // converter.
        return writeShellScript(path, body) ? path : QString();
    }

    QString converterOf(const QString &kind)
    {
        if (kind == QLatin1String("real"))
            return QStringLiteral(KIV_HTML2PDF_PATH);
        if (kind == QLatin1String("fails"))
            return script(kind, "echo 'KivHtml2Pdf: cannot read' >&2; exit 3");
        if (kind == QLatin1String("killed"))
            return script(kind, "kill -9 $$");
        // The real one, once it has seen the earlier report still there, whole.
        if (kind == QLatin1String("real over the earlier")) {
            const QString earlier = m_dir.filePath(QStringLiteral("earlier.pdf"));
            if (!writeEarlierPdf(earlier))
                return QString();
            // $6 is the PDF path in the converter's command line; cmp -s checks the earlier report
            // is still there whole before exec hands the same arguments to the real converter.
            return script(kind, QStringLiteral("cmp -s \"$6\" '%1' || { echo 'KivHtml2Pdf: no "
                                               "earlier report' >&2; exit 3; }; exec '%2' \"$@\"")
                                    .arg(earlier, QStringLiteral(KIV_HTML2PDF_PATH))
                                    .toUtf8());
        }
        // The real one on a disk that fills up while it writes.
        if (kind == QLatin1String("disk full"))
            return script(kind, "trap '' XFSZ; ulimit -f 16; exec '" KIV_HTML2PDF_PATH "' \"$@\"");
        // Writes its temporary file, then keeps running.
        if (kind == QLatin1String("slow"))
            return script(kind, "touch \"$5\"; exec sleep 60");
        // A path never written, so the converter cannot start.
        return m_dir.filePath(QStringLiteral("missing"));
    }

    // The outcomes posted, refused ones included; or what the desktop told of the folders.
    QList<QVariantList> outcomes(const char *call = "onManualReportFinished") const
    {
        QList<QVariantList> found;
        // FakeSystem records every call, so posts it refused are listed too.
        for (const FakeSystem::Call &made : m_system.calls()) {
            if (made.name == QLatin1String(call))
                found << made.args;
        }
        return found;
    }

    void verifyNoTemporaryFiles()
    {
        QVERIFY2(!QFileInfo::exists(tmpFolder()), qPrintable(tmpFolder()));
        QVERIFY(!QFileInfo::exists(QDir(reportsFolder()).filePath(reportName(".tmp"))));
        // Any converter still running fails the test.
        QCOMPARE(childProcesses(), (QList<QPair<int, QChar>>{}));
    }

private slots:
    void initTestCase()
    {
        KivTest::captureLog();
        auto store = freshStore(InstrumentConfig(kInstrument), agConfig(kAudiogroup));
        QCOMPARE(ReportTest::store(*store, LoggedDay::samples()), 0);
        // The store is closed before the controllers open it.
        store.reset();
        AgServiceFactories factories;
        // Creates a fresh queue each time a controller asks for one, taking the current
        // m_converter. The opener records the folder and how many outcomes were posted by then.
        factories.reportTasks = [this] {
            m_queue = new ReportTaskQueue();
            m_queue->setConverterProgram(m_converter);
            m_queue->setFolderOpener([this](const QUrl &folder, DesktopOpened told) {
                m_opened << folder;
                m_outcomesAtOpening = outcomes().size();
                if (m_opener == QLatin1String("runs"))
                    return;
                if (m_opener == QLatin1String("desktop"))
                    openOnDesktop(folder.toLocalFile(), this, std::move(told));
                else
                    told(m_opener == QLatin1String("opens"));
            });
            return m_queue;
        };
        AgServiceFactories::install(factories);
    }

    void init()
    {
        m_system.clearCalls();
        m_system.setPostResult(0);
        m_opener = QStringLiteral("opens");
        m_opened.clear();
        m_outcomesAtOpening = -1;
        QDir(reportsFolder()).removeRecursively();
        // Covers the case where a test left a file, not a folder, at that path.
        QFile::remove(reportsFolder());
        QDir(tmpFolder()).removeRecursively();
    }

    void outcome_data()
    {
        QTest::addColumn<QString>("converter");
        // Besides the blocker, rows set the converter, the opener, whether a PDF is expected and
        // the outcome's message.
        QTest::addColumn<QString>("blocker"); // what stands in the way of the files
        QTest::addColumn<QString>("opener");
        QTest::addColumn<bool>("converted");
        QTest::addColumn<QString>("message");

        QTest::newRow("PDF made") << "real"
                                  << "" << "opens" << true << QString(kCreated);
        QTest::newRow("PDF made, no desktop to open its folder")
            << "real"
            << "" << "cannot open" << true << QString(kCreated);
        // xdg-open starts, then finds nothing to open the folder with.
        QTest::newRow("PDF made, the desktop's opener fails")
            << "real"
            << "" << "desktop" << true << QString(kCreated);
        QTest::newRow("PDF made, the desktop's opener shows the folder and runs on")
            << "real"
            << "" << "runs" << true << QString(kCreated);
        QTest::newRow("converter fails") << "fails"
                                         << "" << "opens" << false << QString(kConversionFailed);
        QTest::newRow("converter killed") << "killed"
                                          << "" << "opens" << false << QString(kConversionFailed);
        QTest::newRow("converter missing") << "missing"
                                           << "" << "opens" << false << QString(kStartFailed);
        QTest::newRow("reports folder cannot be made")
            << "real"
            << "file at reports folder" << "opens" << false << QString(kFilesFailed);
        QTest::newRow("old PDF cannot be removed")
            << "real"
            << "folder at PDF" << "opens" << false << QString(kFilesFailed);
        QTest::newRow("earlier PDF replaced once the new one is whole")
            << "real over the earlier"
            << "earlier PDF" << "opens" << true << QString(kCreated);
        // Its new name may not outlast a power cut: the log says so.
        QTest::newRow("PDF made, its folder not synced")
            << "real"
            << "folder sync fails" << "opens" << true << QString(kCreated);
        QTest::newRow("earlier PDF kept, converter fails")
            << "fails"
            << "earlier PDF" << "opens" << false << QString(kConversionFailed);
        QTest::newRow("earlier PDF kept, disk full")
            << "disk full"
            << "earlier PDF" << "opens" << false << QString(kConversionFailed);
    }

    // Every job ends with one outcome, its temporary files gone and no converter left.
    void outcome()
    {
        QFETCH(QString, converter);
        QFETCH(QString, blocker);
        QFETCH(QString, opener);
        QFETCH(bool, converted);
        QFETCH(QString, message);
        m_converter = converterOf(converter);
        m_opener = opener;
        const bool folderOpens = opener == QLatin1String("opens");
        const QByteArray path = qgetenv("PATH");
        auto restorePath = qScopeGuard([path] { qputenv("PATH", path); });
        // The temporary folder goes first in PATH, so its xdg-open stub is found before any
        // installed one; the guard restores PATH.
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + path);
        QVERIFY(writeShellScript(m_dir.filePath(QStringLiteral("xdg-open")),
                                 "echo 'xdg-open: no method available for opening' >&2; exit 3"));
        const QString pdf = pdfPath();
        const bool earlier = blocker == QLatin1String("earlier PDF");
        if (earlier) {
            QVERIFY(writeEarlierPdf(pdf));
        } else if (blocker == QLatin1String("file at reports folder")) {
            QFile file(reportsFolder());
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (blocker == QLatin1String("folder at PDF")) {
            QVERIFY(QDir().mkpath(pdf + QStringLiteral("/inside")));
        }
        const bool syncFails = blocker == QLatin1String("folder sync fails");
        if (syncFails)
            setFolderSyncCall([](int) {
                errno = EIO;
                return -1;
            });
        auto restoreSync = qScopeGuard([] { setFolderSyncCall(nullptr); });
        const QString notSynced =
            QStringLiteral("Report %1: its folder could not be synced").arg(pdf);
        // The captured log keeps growing across tests, so counts are compared with their values
        // before the run.
        const int notSyncedBefore = KivTest::captureLog()->count(notSynced);

        const QString openFailure =
            QStringLiteral("Could not open the specified folder path: [%1]").arg(reportsFolder());
        const int openFailuresBefore = KivTest::captureLog()->count(openFailure);
        const int createdBefore = KivTest::captureLog()->count(QLatin1String(kCreated));

        SteppedController agc;
        QVERIFY(agc.request(kKey, m_queue));
        QVERIFY(agc.stepUntil([this] { return !m_queue->hasTasks(); }));

        // Exactly one outcome per job: key, success, failure and message.
        QCOMPARE(outcomes(), (QList<QVariantList>{{kKey, converted, !converted, message}}));
        // Posted as soon as the PDF is made, before its folder is opened: the desktop's answer
        // goes to the report screen, which tells a folder not opened with the run's outcome.
        QCOMPARE(KivTest::captureLog()->count(QLatin1String(kCreated)) - createdBefore,
                 int(converted));
        if (converted)
            QCOMPARE(m_outcomesAtOpening, 1);
        // The desktop answers only after a conversion, and never for the opener that runs on.
        const bool told = converted && opener != QLatin1String("runs");
        const QList<QVariantList> answer = {{kKey, QDir::toNativeSeparators(reportsFolder()),
                                             folderOpens}};
        // QTRY because the desktop's answer may come later through the event loop.
        QTRY_COMPARE(outcomes("onReportFolderOpened"), told ? answer : QList<QVariantList>{});
        QCOMPARE(m_system.alertTexts(), QStringList{});
        verifyNoTemporaryFiles();
        QCOMPARE(QFileInfo(pdf).isFile(), converted || earlier);
        if (earlier) {
            const QByteArray now = contents(pdf);
            // The earlier content survives only when no new PDF was made; either way the file must
            // end in %%EOF, never be cut short.
            QCOMPARE(now == kEarlierPdf, !converted);
            QVERIFY(now.trimmed().endsWith("%%EOF"));
        }
        QCOMPARE(m_opened,
                 converted ? QList<QUrl>{QUrl::fromLocalFile(reportsFolder())} : QList<QUrl>{});
        if (converted) {
            // A local path gives exactly three slashes after "file:", not four.
            QVERIFY(m_opened.front().toString().startsWith(QLatin1String("file:///")));
            QVERIFY(!m_opened.front().toString().startsWith(QLatin1String("file:////")));
        }
        QCOMPARE(KivTest::captureLog()->count(openFailure) - openFailuresBefore,
                 told && !folderOpens ? 1 : 0);
        QCOMPARE(KivTest::captureLog()->count(notSynced) - notSyncedBefore, int(syncFails));
    }

    void cancelInEachState_data()
    {
        QTest::addColumn<int>("state");
        QTest::newRow("calculating") << 0;
        QTest::newRow("converting") << 1;
        QTest::newRow("posting the outcome") << 2;
    }

    // A cancelled job ends at once: no outcome, no files, no converter, and the report made
    // before as it was.
    void cancelInEachState()
    {
        QFETCH(int, state);
        QVERIFY(writeEarlierPdf(pdfPath()));
        // State 2 uses a failing converter and a refused post, so the job waits in posting; the
        // others use the slow converter, which never ends.
        m_converter = converterOf(state == 2 ? QStringLiteral("fails") : QStringLiteral("slow"));
        if (state == 2)
            m_system.setPostResult(-1);
        const QString tmpFile = QDir(reportsFolder()).filePath(reportName(".tmp"));
        SteppedController agc;
        QVERIFY(agc.request(kKey, m_queue));
        // In calculating, the condition holds on its sixth check; the other states hold at once.
        const int steps = state == 0 ? 5 : 0;
        int stepped = 0;
        QVERIFY(agc.stepUntil([&] {
            const std::vector<ReportTask> &tasks = m_queue->getTasks();
            if (tasks.empty() || tasks.front().getState() < state)
                return false;
            if (state == 1)
                return QFileInfo::exists(tmpFile);
            return ++stepped > steps;
        }));
        QCOMPARE(m_queue->getTasks().front().getState(), state);
        if (state == 1)
            QCOMPARE(childProcesses().size(), 1);
        const int postsBefore = outcomes().size();

        QCOMPARE(agc.controller.enqueue(cancelCommand(kKey)), 0);
        agc.controller.step();
        QVERIFY(!m_queue->hasTasks());
        verifyNoTemporaryFiles();
        // Cancelling again, or another key, changes nothing.
        m_system.setPostResult(0);
        QCOMPARE(agc.controller.enqueue(cancelCommand(kKey)), 0);
        QCOMPARE(agc.controller.enqueue(cancelCommand(QStringLiteral("other"))), 0);
        for (int i = 0; i < 5; ++i)
            agc.controller.step();
        QCOMPARE(outcomes().size(), postsBefore);
        QCOMPARE(contents(pdfPath()), kEarlierPdf);
    }

    // A refused post is tried at every step until the system controller takes it.
    void outcomePostedAgainUntilTaken()
    {
        m_converter = converterOf(QStringLiteral("fails"));
        m_system.setPostResult(-1);
        SteppedController agc;
        QVERIFY(agc.request(kKey, m_queue));
        // Three posts show the refused outcome was tried on more than one step; the job stays
        // queued meanwhile.
        QVERIFY(agc.stepUntil([this] { return outcomes().size() >= 3; }));
        QVERIFY(m_queue->hasTasks());
        m_system.clearCalls();
        m_system.setPostResult(0);
        QVERIFY(agc.stepUntil([this] { return !m_queue->hasTasks(); }));
        QCOMPARE(outcomes(), (QList<QVariantList>{{kKey, false, true, kConversionFailed}}));
        for (int i = 0; i < 5; ++i)
            agc.controller.step();
        // Once taken, it is not posted again.
        QCOMPARE(outcomes().size(), 1);
    }

    void requestThatMakesNoJob_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("store cannot be read") << "unreadable";
        QTest::newRow("dropped when the controller pauses") << "pause";
        QTest::newRow("dropped when the controller stops") << "stop";
    }

    // The report screen waits for every report it asked for: one that cannot be made
    // still gets a failed outcome.
    void requestThatMakesNoJob()
    {
        QFETCH(QString, how);
        const QString audiogroup = QStringLiteral("Broken");
        const QString dbPath = getAgDbFilePath(kInstrument, audiogroup);
        if (how == QLatin1String("unreadable"))
            QVERIFY(QDir().mkpath(dbPath));
        {
            SteppedController agc(how == QLatin1String("unreadable") ? audiogroup : kAudiogroup);
            QCOMPARE(agc.controller.enqueue(reportCommand(kKey)), 0);
            if (how == QLatin1String("pause"))
                agc.controller.pause();
            else if (how == QLatin1String("stop"))
                agc.controller.stop();
            agc.controller.step();
            QVERIFY(!m_queue->hasTasks());
        }
        // Removed after the block, so the controller has finished with it.
        QDir(dbPath).removeRecursively();
        QCOMPARE(outcomes(),
                 (QList<QVariantList>{{kKey, false, true,
                                       QStringLiteral("Report generation failed; could not read "
                                                      "the audiogroup data")}}));
        verifyNoTemporaryFiles();
    }

    // Only the front job advances; a cancel takes the first job of its key.
    void onlyTheFrontJobRuns()
    {
        // A missing converter ends each job quickly at the start.
        m_converter = converterOf(QStringLiteral("missing"));
        SteppedController agc;
        // Two jobs share key B.
        for (const char *key : {"A", "B", "B"})
            QVERIFY(agc.request(QLatin1String(key), m_queue));
        for (int i = 0; i < 3; ++i)
            agc.controller.step();
        const std::vector<ReportTask> &tasks = m_queue->getTasks();
        QCOMPARE(tasks.size(), size_t(3));
        // Only the front job has made its calculators.
        QVERIFY(!tasks[0].getCalculators().isEmpty());
        QVERIFY(tasks[1].getCalculators().isEmpty() && tasks[2].getCalculators().isEmpty());

        QCOMPARE(agc.controller.enqueue(cancelCommand(QStringLiteral("B"))), 0);
        agc.controller.step();
        // The cancel takes the first B only.
        QVERIFY(tasks[1].isCancelled());
        QVERIFY(!tasks[2].isCancelled());
        QVERIFY(agc.stepUntil([this] { return !m_queue->hasTasks(); }));
        // A cancelled job posts nothing; A and the second B each post the start failure.
        QCOMPARE(outcomes(), (QList<QVariantList>{{"A", false, true, kStartFailed},
                                                  {"B", false, true, kStartFailed}}));
    }
};

KIV_TEST_MAIN(TestReportQueue, QCoreApplication)

#include "tst_reportqueue.moc"
