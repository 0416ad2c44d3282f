// The report dialog, and the report screen's control running reports of real audiogroup
// controllers whose report jobs are recorded instead of made.
#include <AAudioGroup.h>
#include <AReportTaskQueue.h>
#include <AgServiceFactories.h>
#include <FakeSystem.h>
#include <GUIFactory.h>
#include <GenerateReportDialog.h>
#include <GenerateReportViewController.h>
#include <GuiShots.h>
#include <InstrumentManager.h>
#include <KivTest.h>
#include <KivUtils.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <limits>
#include <memory>

namespace {

// Instrument name given to the manager's only instrument; name keys and expected messages below
// spell it out literally as M1, so changing it means changing those strings too.
const QString kMeter = QStringLiteral("M1");
// Dialog text the tests expect while a run over kSixHours is going; runMakesReportsInTurn also
// expects it to stay after the run ends.
const QString kRunningText =
    QStringLiteral("Generating report for the last 6h logged data. Please wait.");
// Six hours in milliseconds: 6 × 3600 × 1000 = 21600000, the span passed to every startMonitoring
// call.
constexpr qint64 kSixHours = 21600000;

// What the audiogroup controllers were asked: "add <key>" and "cancel <key>".
KivTest::LineRecorder &requests()
{
    // Function-local static, so every RecordingReports instance the factory creates writes to one
    // shared log; init empties it with take() before each test, so lines never leak between tests.
    static KivTest::LineRecorder instance;
    return instance;
}

// Report queue that never makes a report: adding and cancelling only log a line, and the queue
// always claims to be empty, so a report ends only when the test calls onReportTaskFinished
// itself.
class RecordingReports : public AReportTaskQueue
{
public:
    // Only the name key is kept; the report, instrument and audiogroup configs, programs and the
    // two time values are ignored.
    void addTask(const QString &nameKey, bool, const ReportConfig &, const InstrumentConfig &,
                 const AgConfig &, const std::vector<Program> &, qint64, qint64) override
    {
        requests().add(QStringLiteral("add ") + nameKey);
    }
    void processFront(AAgDataModel *) override {}
    void cancelTask(const QString &nameKey) override
    {
        requests().add(QStringLiteral("cancel ") + nameKey);
    }
    void cancelAll() override {}
    bool hasTasks() const override { return false; }
};

// AgConfig carrying nothing but its name, enough for the manager to create an audiogroup of that
// name.
AgConfig group(const QString &name)
{
    AgConfig config;
    config.setName(name);
    return config;
}

// Looks a widget up by object name; findChild returns null when the name is absent, and the tests
// dereference the result unchecked.
template <typename T> T *child(QWidget *view, const char *name)
{
    return view->findChild<T *>(QLatin1String(name));
}

} // namespace

// Each test gets a fresh FakeSystem, InstrumentManager and report screen from init, and cleanup
// tears them down in reverse order.
class TestReportScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeSystem> m_system;
    std::unique_ptr<InstrumentManager> m_manager;
    std::unique_ptr<GenerateReportViewController> m_screen;

    // Every alert text the fake system was asked to show, oldest first; an empty list means no box
    // was shown.
    QStringList alerts() const { return m_system->alertTexts(); }
    // The sign of the last alert.
    AlertSign sign() const { return m_system->alertSigns().value(alerts().size() - 1); }
    // Name key of the report at that position; states follow the selection's order, and at()
    // throws if the index is past the end.
    QString keyOf(int index) const { return m_screen->getStates().at(size_t(index)).getNameKey(); }
    bool started(int index) const { return m_screen->getStates().at(size_t(index)).isStarted(); }
    // Looks the audiogroup up under the single instrument; tests use it to pause and unpause one
    // group's controller.
    AAudioGroup *audioGroup(const QString &name) const
    {
        return m_manager->findAudioGroup(kMeter, name);
    }
    AGenerateReportView *view() const { return m_screen->getView(); }

private slots:
    // The report factory is installed here, before init builds any manager, so every audiogroup
    // controller gets a RecordingReports queue; the data folder must exist because expected report
    // paths are built from it.
    void initTestCase()
    {
        GUIFactory::getInstance()->init();
        GenerateReportDialog::registerCreator();
        AgServiceFactories factories;
        factories.reportTasks = [] { return new RecordingReports(); };
        AgServiceFactories::install(factories);
        QVERIFY(createDataFolder());
    }

    // Clears the request log first, then builds one instrument with audiogroups A, B and C,
    // attaches the manager to the fake system and waits until group C is unpaused before the
    // screen is created.
    void init()
    {
        requests().take();
        m_system = std::make_unique<FakeSystem>();
        SystemConfig config;
        config.setManualAcquisitionOn(false);
        m_system->setCurrentConfig(config);
        m_manager = std::make_unique<InstrumentManager>();
        InstrumentConfig meter(kMeter);
        meter.setIpAdr(QStringLiteral("http://127.0.0.1"));
        meter.setPort(QStringLiteral("9"));
        meter.setAgConfigs({group("A"), group("B"), group("C")});
        // init must return 0; any other value fails the test before the screen exists.
        QCOMPARE(m_manager->init(false, {meter}), 0);
        m_system->setInstrumentManager(m_manager.get());
        m_manager->unpauseAll();
        QTRY_VERIFY(!audioGroup("C")->isPaused());
        // The screen is created only once the manager is attached to the system and its groups are
        // running.
        m_screen = std::make_unique<GenerateReportViewController>();
        QCOMPARE(m_screen->init(), 0);
    }

    // Screen goes first, then all controllers are stopped and awaited, and the manager is detached
    // from the system before it is destroyed.
    void cleanup()
    {
        m_screen.reset();
        m_manager->stopAll();
        QTRY_VERIFY(m_manager->areAllFinished());
        m_system->setInstrumentManager(nullptr);
        m_manager.reset();
        m_system.reset();
    }

    // Each row gives the mode, whether Cancel shows, the value and total passed in, and the range
    // the progress bar must end up with.
    void dialogBars_data()
    {
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("cancelVisible");
        QTest::addColumn<qlonglong>("value");
        QTest::addColumn<qlonglong>("total");
        QTest::addColumn<int>("barValue");
        QTest::addColumn<int>("barMaximum");

        // int's maximum, 2147483647; the row using it expects to be shown unchanged.
        constexpr qlonglong kIntMax = std::numeric_limits<int>::max();
        QTest::newRow("busy, with Cancel") << true << true << 0LL << 0LL << 0 << 0;
        QTest::newRow("busy, without Cancel") << true << false << 0LL << 0LL << 0 << 0;
        // Values within int range go to the bar as they are: 250 of 1000.
        QTest::newRow("progress") << false << true << 250LL << 1000LL << 250 << 1000;
        QTest::newRow("progress at the int limit")
            << false << false << kIntMax << kIntMax << int(kIntMax) << int(kIntMax);
        // 30 days in ms, half done: beyond an int, shown in proportion.
        QTest::newRow("thirty days, half done")
            << false << true << 1296000000LL << 2592000000LL << 648000000 << 1296000000;
        // Both at qlonglong's maximum: the bar is expected at 2147483646 of 2147483646, i.e. full.
        QTest::newRow("longest span, done")
            << false << true << std::numeric_limits<qlonglong>::max()
            << std::numeric_limits<qlonglong>::max() << 2147483646 << 2147483646;
        // A value of -1 with a total of 0 is expected to reach the bar unchanged.
        QTest::newRow("cancelling an export") << false << false << -1LL << 0LL << -1 << 0;
    }

    // One dialog serves reports (busy bar) and imports and exports (progress bar).
    void dialogBars()
    {
        QFETCH(bool, busy);
        QFETCH(bool, cancelVisible);
        QFETCH(qlonglong, value);
        QFETCH(qlonglong, total);
        QFETCH(int, barValue);
        QFETCH(int, barMaximum);

        const QString text = QStringLiteral("Please wait; exporting the audiogroup");
        // Busy rows use the two-argument onUpdateUi; progress rows pass value and total as well.
        if (busy)
            view()->onUpdateUi(text, cancelVisible);
        else
            view()->onUpdateUi(text, cancelVisible, value, total);
        QCOMPARE(child<QLabel>(view(), "alertTextLabel")->text(), text);
        // The Cancel button is the widget named alertDismissButton; it is hidden exactly when
        // Cancel is not wanted.
        QCOMPARE(child<QPushButton>(view(), "alertDismissButton")->isHidden(), !cancelVisible);
        QProgressBar *busyBar = child<QProgressBar>(view(), "progressBarContinous");
        QProgressBar *bar = child<QProgressBar>(view(), "progressBar");
        // Exactly one of the two bars shows: the continuous one in busy mode, the ranged one
        // otherwise.
        QCOMPARE(busyBar->isHidden(), !busy);
        QCOMPARE(bar->isHidden(), busy);
        // Screenshot named after the data tag with spaces turned into underscores, e.g.
        // report-dialog-busy,_with_Cancel.
        KivTest::saveShot(view(), QStringLiteral("report-dialog-%1")
                                      .arg(QString::fromLatin1(QTest::currentDataTag())
                                               .replace(QLatin1Char(' '), QLatin1Char('_'))));
        // Range and value are only meaningful, and only checked, for the ranged bar.
        if (!busy) {
            QCOMPARE(bar->minimum(), 0);
            QCOMPARE(bar->maximum(), barMaximum);
            QCOMPARE(bar->value(), barValue);
        }
    }

    // Clicking Cancel only emits CancelButtonClick, and closing the dialog only emits viewHide
    // once; the dialog stays visible, so hiding is left to whoever handles that signal.
    void cancelButtonOnlyAsks()
    {
        QSignalSpy cancels(view(), &AGenerateReportView::CancelButtonClick);
        QSignalSpy hides(view(), &AView::viewHide);
        view()->onUpdateUi(kRunningText, true);
        view()->onShow();
        QTest::mouseClick(child<QPushButton>(view(), "alertDismissButton"), Qt::LeftButton);
        QCOMPARE(cancels.count(), 1);
        view()->close();
        QCOMPARE(hides.count(), 1);
        QVERIFY(view()->isVisible());
    }

    // Reports run one after the other; the next starts once the one before was made.
    void runMakesReportsInTurn()
    {
        // Three values under one key: QMultiMap::values returns the most recently inserted first,
        // so values(kMeter) is A, B, C, the order the states are expected in.
        QMultiMap<QString, QString> selection;
        selection.insert(kMeter, QStringLiteral("C"));
        selection.insert(kMeter, QStringLiteral("B"));
        selection.insert(kMeter, QStringLiteral("A"));
        m_screen->startMonitoring(selection, kSixHours);
        // Busy is set at once by startMonitoring, while the dialog appears only later, hence QTRY
        // for visibility.
        QVERIFY(m_screen->isBusy());
        QTRY_VERIFY(view()->isVisible());
        QCOMPARE(child<QLabel>(view(), "alertTextLabel")->text(), kRunningText);
        QVERIFY(!child<QProgressBar>(view(), "progressBarContinous")->isHidden());
        QVERIFY(child<QProgressBar>(view(), "progressBar")->isHidden());

        const std::vector<ReportTaskState> states = m_screen->getStates();
        QCOMPARE(states.size(), size_t(3));
        QStringList expected;
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(states[size_t(i)].getInstrumentName(), kMeter);
            QCOMPARE(states[size_t(i)].getSourceName(), selection.values(kMeter).at(i));
            // Name key expected as creation time, instrument and source joined by underscores,
            // e.g. <time>_M1_A.
            QCOMPARE(states[size_t(i)].getNameKey(), QStringLiteral("%1_M1_%2")
                                                         .arg(states[size_t(i)].getCreationTime())
                                                         .arg(states[size_t(i)].getSourceName()));
            expected << QStringLiteral("add ") + keyOf(i);
            // Only the i-th add may appear; the wait and second compare prove the next report is
            // not added before this one's outcome arrives.
            QTRY_COMPARE(requests().lines(), expected);
            // Waits for the outcome, however long it takes.
            QTest::qWait(3 * GenerateReportViewController::kUpdateIntervalMs);
            QCOMPARE(requests().lines(), expected);
            // A success followed by the desktop opening the folder is what lets the next report
            // start.
            m_screen->onReportTaskFinished(keyOf(i), true, false,
                                           "Report file created successfully");
            m_screen->onReportFolderOpened(
                keyOf(i), getAgReportsFolderPath(kMeter, states[size_t(i)].getSourceName()), true);
        }
        QTRY_VERIFY(!m_screen->isBusy());
        // The box names where the PDFs are.
        QString folders;
        // One line per report, each preceded by a newline, in the order the reports ran.
        for (const ReportTaskState &state : states)
            folders += QStringLiteral("\n") + getDataFolderPath() + "/reports_I__M1_A__" +
                       state.getSourceName();
        // The whole run yields a single alert listing every report folder.
        QCOMPARE(alerts(), QStringList{"Reports generation completed successfully\nReport "
                                       "folders:" +
                                       folders});
        QCOMPARE(sign(), AlertSign::Information);
        QTRY_VERIFY(!view()->isVisible());
        // The dialog keeps the text made at the start.
        QCOMPARE(child<QLabel>(view(), "alertTextLabel")->text(), kRunningText);
    }

    // A report made whose folder the desktop did not open: the box that ends the run says that
    // first, under the warning sign, then that the reports were made, or after why the next
    // one failed; a run cancelled says it alone. The run's end waits a moment for an answer
    // still missing; one that comes after gets a box of its own.
    void folderNotOpenedIsReadFirst_data()
    {
        // before: the desktop answers while the second report runs; at the end: after the run's
        // end, while the grace timer waits; after: only once the run is over.
        QTest::addColumn<QString>("told"); // when the desktop answers for the first report
        QTest::addColumn<QString>("end");  // of the second report
        QTest::newRow("told while the next is made") << "before" << "made";
        QTest::newRow("told as the run ends") << "at the end" << "made";
        QTest::newRow("told after the run's end") << "after" << "made";
        QTest::newRow("the next fails") << "before" << "fails";
        QTest::newRow("cancelled") << "before" << "cancelled";
    }

    void folderNotOpenedIsReadFirst()
    {
        QFETCH(QString, told);
        QFETCH(QString, end);
        // The controller's grace timer is found by object name; without it the test cannot hold
        // the run's end.
        auto *grace = m_screen->findChild<QTimer *>(QStringLiteral("folderGrace"));
        QVERIFY(grace);
        // Held until the test ends it, so that no step depends on how fast the machine is.
        grace->setInterval(3600 * 1000);
        // Two reports, A then B, from the one instrument.
        m_screen->startMonitoring({{kMeter, "A"}, {kMeter, "B"}}, kSixHours);
        const std::vector<ReportTaskState> states = m_screen->getStates();
        const QString folderA = getAgReportsFolderPath(kMeter, states[0].getSourceName());
        const QString folderB = getAgReportsFolderPath(kMeter, states[1].getSourceName());
        const QString notOpened =
            QStringLiteral("Could not open the report folder on this desktop. The report is in ") +
            folderA;
        // The first report must have started before its outcome is delivered.
        QTRY_VERIFY(started(0));
        m_screen->onReportTaskFinished(keyOf(0), true, false, "Report file created successfully");
        if (told == QLatin1String("before"))
            m_screen->onReportFolderOpened(keyOf(0), folderA, false);
        QTRY_VERIFY(started(1));
        if (end == QLatin1String("made")) {
            m_screen->onReportTaskFinished(keyOf(1), true, false,
                                           "Report file created successfully");
            m_screen->onReportFolderOpened(keyOf(1), folderB, true);
        } else if (end == QLatin1String("fails")) {
            m_screen->onReportTaskFinished(keyOf(1), false, true, QStringLiteral("it broke"));
        } else {
            m_screen->onCancelButtonClick();
        }
        // For late answers the run must still be busy with no alert three update intervals later,
        // proving it waits on the grace timer.
        if (told != QLatin1String("before")) {
            // The run's end waits for the answer.
            QTRY_VERIFY(grace->isActive());
            QTest::qWait(3 * GenerateReportViewController::kUpdateIntervalMs);
            QVERIFY(m_screen->isBusy());
            QVERIFY(alerts().isEmpty());
            // At the end the answer arrives while the timer is still pending; in the after case
            // the timer is stopped and the run is then expected to end without the answer.
            if (told == QLatin1String("at the end"))
                m_screen->onReportFolderOpened(keyOf(0), folderA, false);
            else
                grace->stop();
        }
        QTRY_VERIFY(!m_screen->isBusy());
        const QString made = "Reports generation completed successfully\nReport folders:\n" +
                             folderA + "\n" + folderB;
        // A late answer cannot join the finished box: the run's alert comes first under the
        // information sign, and the answer then adds a second alert of its own.
        if (told == QLatin1String("after")) {
            QCOMPARE(alerts(), QStringList{made});
            QCOMPARE(sign(), AlertSign::Information);
            m_screen->onReportFolderOpened(keyOf(0), folderA, false);
            QCOMPARE(alerts(), (QStringList{made, notOpened}));
        } else if (end == QLatin1String("made")) {
            // The folder warning comes first, joined by a newline to the success text.
            QCOMPARE(alerts(), QStringList{notOpened + "\n" + made});
        } else if (end == QLatin1String("fails")) {
            // When B fails, its failure text leads and the folder warning follows.
            QCOMPARE(alerts(),
                     QStringList{"Report generation failed for M1 " + states[1].getSourceName() +
                                 " because: it broke\n" + notOpened});
        } else {
            QCOMPARE(alerts(), QStringList{notOpened});
        }
        // Every row's last alert carries the warning sign.
        QCOMPARE(sign(), AlertSign::Warning);
    }

    // A failed report ends the run; the reports after it are not made.
    void failedReportEndsTheRun()
    {
        m_screen->startMonitoring({{kMeter, "A"}, {kMeter, "B"}}, kSixHours);
        QTRY_VERIFY(started(0));
        // An unknown key must be ignored: the run stays on its first report.
        m_screen->onReportTaskFinished(QStringLiteral("unknown"), true, false, QString());
        m_screen->onReportTaskFinished(keyOf(0), false, true, QStringLiteral("it broke"));
        QTRY_VERIFY(!m_screen->isBusy());
        QCOMPARE(alerts(),
                 QStringList{"Report generation failed for M1 " +
                             m_screen->getStates().front().getSourceName() + " because: it broke"});
        QCOMPARE(sign(), AlertSign::Warning);
        // B was never added, so the failed report stopped the rest of the run.
        QCOMPARE(requests().lines(), QStringList{"add " + keyOf(0)});
        QTRY_VERIFY(!view()->isVisible());
    }

    // Cancel reaches every report of the run, started or not; a refused post is tried
    // again, and the dialog goes without an alert once all were taken.
    void cancelReachesEveryReport()
    {
        // B's controller is paused before Cancel, so its cancel cannot be delivered yet.
        m_screen->startMonitoring({{kMeter, "A"}, {kMeter, "B"}, {kMeter, "C"}}, kSixHours);
        QTRY_VERIFY(started(0));
        QTRY_VERIFY(view()->isVisible());
        audioGroup("B")->pause();
        QTRY_VERIFY(audioGroup("B")->isPaused());
        QTest::mouseClick(child<QPushButton>(view(), "alertDismissButton"), Qt::LeftButton);
        // Each audiogroup's controller records on its own thread: compared in key order.
        auto cancelled = [] {
            QStringList lines = requests().lines().filter(QStringLiteral("cancel "));
            lines.sort();
            return lines;
        };
        // A is started and C is not, yet both receive a cancel.
        QStringList expected = {"cancel " + keyOf(0), "cancel " + keyOf(2)};
        expected.sort();
        QTRY_COMPARE(cancelled(), expected);
        // Without B's cancel the run must stay busy with the dialog up, however long it waits.
        QTest::qWait(3 * GenerateReportViewController::kUpdateIntervalMs);
        QCOMPARE(cancelled(), expected);
        QVERIFY(m_screen->isBusy());
        QVERIFY(view()->isVisible());

        // Unpausing lets the held cancel for B go through, which ends the run.
        audioGroup("B")->unpause();
        expected << "cancel " + keyOf(1);
        expected.sort();
        QTRY_COMPARE(cancelled(), expected);
        QTRY_VERIFY(!m_screen->isBusy());
        QTRY_VERIFY(!view()->isVisible());
        // A cancelled run ends without any alert, and only A was ever added.
        QVERIFY(alerts().isEmpty());
        QCOMPARE(requests().lines().filter(QStringLiteral("add ")), QStringList{"add " + keyOf(0)});
        QVERIFY(!started(1) && !started(2));
    }

    // A report whose audiogroup is gone waits; the run stays until it is cancelled.
    void missingAudiogroupWaitsForCancel()
    {
        // The instrument named Gone is not in the manager, so its report can never start.
        m_screen->startMonitoring({{QStringLiteral("Gone"), QStringLiteral("A")}}, kSixHours);
        QTest::qWait(3 * GenerateReportViewController::kUpdateIntervalMs);
        QVERIFY(m_screen->isBusy());
        QVERIFY(!started(0));
        // Cancelling ends the run even though no controller was reached, with no request logged
        // and no alert.
        m_screen->onCancelButtonClick();
        QTRY_VERIFY(!m_screen->isBusy());
        QVERIFY(requests().lines().isEmpty());
        QVERIFY(alerts().isEmpty());
    }

    void stopEndsTheRunSilently()
    {
        m_screen->startMonitoring({{kMeter, "A"}}, kSixHours);
        QTRY_VERIFY(started(0));
        // stop ends the run at once, so isBusy is checked without waiting, while the dialog hides
        // later.
        m_screen->stop();
        QVERIFY(!m_screen->isBusy());
        QTRY_VERIFY(!view()->isVisible());
        // An outcome arriving after stop must not raise an alert, even after three update
        // intervals.
        m_screen->onReportTaskFinished(keyOf(0), true, false, QString());
        QTest::qWait(3 * GenerateReportViewController::kUpdateIntervalMs);
        QVERIFY(alerts().isEmpty());
    }
};

// QApplication is named because these tests create, show and click widgets.
KIV_TEST_MAIN(TestReportScreen, QApplication)

#include "tst_reportscreen.moc"
