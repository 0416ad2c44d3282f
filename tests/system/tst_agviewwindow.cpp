// The audiogroup window of the running system with a simulated meter, driven as a user
// would: opened from the main window, live and frozen, scrolled, zoomed, with markers, a
// jump to a time, the table page, the export and the frame's close button.
#include "SystemHarness.h"

#include <KivTest.h>
#include <UserInput.h>

#include <AAudioGroup.h>
#include <AgList.h>
#include <AgListItem.h>
#include <AgViewController.h>
#include <AgViewZoomButton.h>
#include <AgViewZoomSelector.h>
#include <DoubleTextCheckboxButton.h>
#include <GoToTimeDialog.h>
#include <GuiShots.h>
#include <InstrumentManager.h>
#include <KivUtils.h>
#include <NUVCustomPlot.h>
#include <NUVMenu.h>
#include <NUVPlotScrollbar.h>
#include <NUVSelector.h>
#include <QTAgView.h>
#include <QTSystemView.h>
#include <SimpleButton.h>
#include <SystemViewController.h>
#include <TabBarSelector.h>

#include <QAction>
#include <QDateTimeEdit>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableView>
#include <QtTest>

#include <qcustomplot.h>

#include <memory>

namespace {

const QString kStudio = QStringLiteral("Studio");
const QString kProgram = QStringLiteral("Program 1");
// How long the meter's current program has run when the test starts: long enough for the
// markers to be moved within it, short of its end by far more than the test takes.
constexpr qint64 kProgramRunMs = 30000;

// What the controller last sent the window.
struct Seen
{
    // Number of updateUi snapshots seen; tableCount counts those from updateTableView.
    // nextSnapshots() waits on their sum.
    int count = 0;
    int tableCount = 0;
    bool live = false;
    int zoom = -1;
    qint64 oldest = 0;
    qint64 newest = 0;
    // -1 in scroll, the markers, the program type and the calculation times, -999 in integrated
    // and -1 in zoom mean that no snapshot has set the field yet; tests wait for integrated to
    // rise above -999.
    qint64 scroll = -1;
    qint64 visibleStart = 0;
    bool markersMode = false;
    bool markersBothOn = false;
    qint64 markerA = -1;
    qint64 markerB = -1;
    int programType = -1;
    qint64 calculationStart = -1;
    qint64 calculationEnd = -1;
    double integrated = -999.0;

    // A frozen plot centred here or later has the newest sample at its right edge.
    qint64 lastScroll() const
    {
        // Example: with 120000 ms stored and a 60000 ms zoom span, the last centre is 120000 -
        // 30000 = 90000; when less than half a span is stored, qMax gives 0.
        return qMax<qint64>(0, newest - oldest - zoomLevelToMs(ZoomLevel(zoom)) / 2);
    }
};

} // namespace

class TestAgViewWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void openedFrozenWithTheStoredCurves();
    void liveFollowsTheLogAndFreezeStops();
    void scrollingMovesTheShownSpan();
    void everyZoomButtonSetsItsSpan();
    void markersShowTheirIntegratedLoudness();
    void goToTimeCentresTheView();
    void tablePageAndBack();
    void exportIsPostedAndRefusedIntoTheDataFolder();
    void documentationNotOpenedIsTold();
    void closingByTheFrameOnlyHides();

private:
    // A missing object name aborts the whole run through qFatal instead of failing one function,
    // since every later step would use the pointer.
    template <class T> T *child(const char *name) const
    {
        T *widget = m_view->findChild<T *>(QLatin1String(name));
        if (!widget)
            qFatal("no child %s", name);
        return widget;
    }
    // Waits for a snapshot sent after this call.
    bool nextSnapshots(int count = 3);
    // The latest curve time of the true-peak curve, seconds.
    double lastCurveKey() const;

    SystemHarness m_harness;
    std::unique_ptr<SimulatedMeter> m_meter;
    // Set once in initTestCase. Qt Test runs the slots in their declared order, and each builds on
    // the state the previous one left: window open, zoom level, markers off.
    AgViewController *m_controller = nullptr;
    QTAgView *m_view = nullptr;
    Seen m_seen;
    // A folder outside the data folder, so the second export attempt is not refused.
    QTemporaryDir m_exportDir;
};

void TestAgViewWindow::initTestCase()
{
    SystemHarness::initGui();
    // This meter listens on a free port (listen(0)) and the instrument is configured with that
    // port, so this test needs no port 80 and does not skip.
    m_meter = std::make_unique<SimulatedMeter>(0);
    (*m_meter)->setInstrumentName(kStudio);
    (*m_meter)->setPassword(QStringLiteral("pw"));
    (*m_meter)->setAudioGroupNames({kProgram});
    (*m_meter)->setHistoryMs(120000);
    // The meter's clock runs behind this computer's by what puts the start of its current
    // program kProgramRunMs before the test's start, wherever the wall clock stands in one.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The meter's clock is now - behind, which at the test's start equals the program start found
    // for now - kProgramRunMs, plus kProgramRunMs.
    const qint64 behind =
        now - MeterSignal::programStart(kProgram, now - kProgramRunMs) - kProgramRunMs;
    (*m_meter)->setClock([behind] { return QDateTime::currentMSecsSinceEpoch() - behind; });
    QVERIFY2(m_meter->listen(0), qPrintable((*m_meter)->errorString()));

    SystemConfig config;
    // The range settings give the same seven levels that everyZoomButtonSetsItsSpan expects from
    // the zoom buttons, in the same order.
    config.setAcquisitionTimeout(2000);
    config.setRangeSettings({0, 2, 5, 8, 11, 14, 15});
    InstrumentConfig studio(kStudio);
    studio.setIpAdr(QStringLiteral("http://") + m_meter->address());
    studio.setPort(QString::number((*m_meter)->port()));
    studio.setPass(QStringLiteral("pw"));
    studio.setConfigurationID((*m_meter)->configurationId());
    AgConfig group;
    group.setName(kProgram);
    studio.setAgConfigs({group});
    config.setInstruments({studio});
    QVERIFY(m_harness.start(config));

    const QString path = getAgDbFilePath(kStudio, kProgram);
    // More than 100 stored samples before the window is opened, so it opens with curves to show.
    QTRY_VERIFY_WITH_TIMEOUT(storedTimestamps(path).size() > 100, 20000);
    AAudioGroup *audioGroup =
        m_harness.front()->getInstrumentManager()->findAudioGroup(kStudio, kProgram);
    QVERIFY(audioGroup);
    // The casts fail, and initTestCase with them, when the factory builds another kind of
    // controller or view.
    m_controller = dynamic_cast<AgViewController *>(audioGroup->getAgViewController());
    QVERIFY(m_controller);
    m_view = qobject_cast<QTAgView *>(m_controller->getView());
    QVERIFY2(m_view, "the factory builds the audiogroup window for view type 1");

    // Copies every field the tests check from a snapshot; both signals use it, so Seen always
    // holds the last snapshot of either kind.
    auto record = [this](const PlotUIData &data) {
        m_seen.live = data.isLiveMode();
        m_seen.zoom = data.getZoomLevel();
        m_seen.oldest = data.getOldestTime();
        m_seen.newest = data.getSecondTimestamp();
        m_seen.scroll = data.getScrollPosition();
        m_seen.visibleStart = data.getVisibleStart();
        m_seen.markersMode = data.isMarkersMode();
        m_seen.markersBothOn = data.isMarkersBothOn();
        m_seen.markerA = data.getMarkerA();
        m_seen.markerB = data.getMarkerB();
        m_seen.programType = data.getProgram().getType();
        const ProgramCalculationData calculation = data.getProgramCalculationData();
        m_seen.calculationStart = calculation.getStartTime();
        m_seen.calculationEnd = calculation.getEndTime();
        m_seen.integrated = calculation.getIntegrated();
    };
    // Both on the GUI thread, before the window's queued copy arrives.
    connect(
        m_controller, &AgViewController::updateUi, this,
        [this, record](const PlotUIData &data) {
            // Direct connections update m_seen in the emitting thread as soon as a snapshot is
            // sent, before the window's own queued copy arrives.
            ++m_seen.count;
            record(data);
        },
        Qt::DirectConnection);
    connect(
        m_controller, &AgViewController::updateTableView, this,
        [this, record](const PlotUIData &data, bool) {
            ++m_seen.tableCount;
            record(data);
        },
        Qt::DirectConnection);
}

void TestAgViewWindow::cleanupTestCase()
{
    QVERIFY(m_harness.stop());
    m_meter.reset();
}

bool TestAgViewWindow::nextSnapshots(int count)
{
    // qWaitFor keeps the event loop running while it waits; the processEvents after it lets the
    // window handle the last snapshot before callers read its widgets.
    const int until = m_seen.count + m_seen.tableCount + count;
    const bool arrived =
        QTest::qWaitFor([&] { return m_seen.count + m_seen.tableCount >= until; }, 15000);
    // And the window has drawn the last of them.
    QCoreApplication::processEvents();
    return arrived;
}

double TestAgViewWindow::lastCurveKey() const
{
    // Graph 1 is the true-peak curve, and its keys are in seconds, so callers multiply by 1000 to
    // compare them with Seen's millisecond times.
    QCPGraph *graph = m_view->findChild<NUVCustomPlot *>()->graph(1);
    return graph->data()->isEmpty() ? 0.0 : (graph->data()->constEnd() - 1)->key;
}

void TestAgViewWindow::openedFrozenWithTheStoredCurves()
{
    auto *window =
        qobject_cast<QTSystemView *>(m_harness.system()->getSystemViewController()->getView());
    QVERIFY(window);
    auto *list = window->findChild<AgList *>(QStringLiteral("list"));
    // The list item appears only once the list has been filled from the running system.
    QTRY_VERIFY_WITH_TIMEOUT(list->findAudioGroupItem(kStudio, kProgram), 15000);
    AgListItem *row = list->findAudioGroupItem(kStudio, kProgram);
    UserInput::clickCentre(row->findChild<QWidget *>(QStringLiteral("AgListButton")));
    QTRY_VERIFY_WITH_TIMEOUT(m_view->isVisible(), 15000);

    // A new window is frozen with the newest sample at the right edge of the plot.
    QTRY_VERIFY_WITH_TIMEOUT(m_seen.newest > 0 && lastCurveKey() > 0, 10000);
    QVERIFY(!m_seen.live);
    // A newly opened window is frozen at lastScroll(), which puts the newest sample at the right
    // edge.
    QCOMPARE(m_seen.scroll, m_seen.lastScroll());
    QCOMPARE(child<QLabel>("modeIndicator")->text(),
             QStringLiteral("<font color='#FF0000'>FREEZE</font>"));
    QCOMPARE(child<DoubleTextCheckboxButton>("runPause")->text(), QStringLiteral("FREEZE"));
    QCOMPARE(m_view->windowTitle(),
             QStringLiteral("%1 (%2) %3").arg(kStudio, m_meter->address(), kProgram));
    QCOMPARE(child<QLabel>("targetLabel")->text(), QStringLiteral("Target: -23 LUFS"));
    // The last point of the curve is the newest sample: its key in seconds, times 1000 and
    // rounded, equals newest in milliseconds.
    QCOMPARE(qRound64(lastCurveKey() * 1000), m_seen.newest);
    QVERIFY(child<QWidget>("stackedWidget")->isVisible());
}

void TestAgViewWindow::liveFollowsTheLogAndFreezeStops()
{
    // The same button switches between FREEZE and LIVE; its text follows the mode.
    UserInput::clickCentre(child<DoubleTextCheckboxButton>("runPause"));
    QTRY_VERIFY_WITH_TIMEOUT(m_seen.live, 15000);
    QVERIFY(nextSnapshots());
    QCOMPARE(child<QLabel>("modeIndicator")->text(),
             QStringLiteral("<font color='#00FF00'>LIVE</font>"));
    QCOMPARE(child<DoubleTextCheckboxButton>("runPause")->text(), QStringLiteral("LIVE"));
    const double key = lastCurveKey();
    const qint64 start = m_seen.visibleStart;
    // Live means the curve grows by more than a second and the visible span moves on by more than
    // 1000 ms.
    QTRY_VERIFY_WITH_TIMEOUT(lastCurveKey() > key + 1.0 && m_seen.visibleStart > start + 1000,
                             15000);
    KivTest::saveShot(m_view, QStringLiteral("agview-live"));

    UserInput::clickCentre(child<DoubleTextCheckboxButton>("runPause"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_seen.live, 15000);
    QVERIFY(nextSnapshots());
    const qint64 frozenStart = m_seen.visibleStart;
    // The visible start must stay where the freeze left it, even as the log goes on growing.
    QVERIFY(nextSnapshots(20)); // a second
    QCOMPARE(m_seen.visibleStart, frozenStart);
    QCOMPARE(child<DoubleTextCheckboxButton>("runPause")->text(), QStringLiteral("FREEZE"));
}

void TestAgViewWindow::scrollingMovesTheShownSpan()
{
    auto *bar = child<NUVPlotScrollbar>("horizontalScrollBar");
    const qint64 before = m_seen.scroll;
    const qint64 startBefore = m_seen.visibleStart;
    // One step is a tenth of the shown span; stepping back lowers both the scroll position and the
    // visible start by one step, within 1 ms of rounding.
    const qint64 step = bar->singleStep64();
    QCOMPARE(step, zoomLevelToMs(m_seen.zoom) / 10);
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    QTRY_VERIFY_WITH_TIMEOUT(m_seen.scroll < before, 10000);
    QVERIFY(qAbs(before - step - m_seen.scroll) <= 1);
    QVERIFY(qAbs(startBefore - step - m_seen.visibleStart) <= 1);

    // The wheel over the plot scrolls too.
    const qint64 afterBar = m_seen.scroll;
    NUVCustomPlot *plot = m_view->findChild<NUVCustomPlot *>();
    // Delivered as the window system would: to the topmost widget under the pointer.
    const QPoint at = plot->rect().center();
    QWidget *top = plot->childAt(at);
    QVERIFY(top);
    const QPoint local = top->mapFrom(plot, at);
    QWheelEvent wheel(local, plot->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Marked spontaneous and sent through notify, so it goes through the same path as a real wheel
    // event.
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::instance()->notify(top, &wheel);
    QTRY_VERIFY_WITH_TIMEOUT(m_seen.scroll != afterBar, 10000);
    // Scrolling leaves the window frozen.
    QVERIFY(!m_seen.live);
}

void TestAgViewWindow::everyZoomButtonSetsItsSpan()
{
    auto *selector = child<AgViewZoomSelector>("viewZoomSelector");
    // Seven buttons, one per range setting configured in initTestCase.
    QCOMPARE(selector->buttons().size(), 7);
    QList<int> levels;
    for (AgViewZoomButton *button : selector->buttons()) {
        const int level = button->getZoomLevel();
        levels.append(level);
        UserInput::clickCentre(button);
        QTRY_COMPARE_WITH_TIMEOUT(m_seen.zoom, level, 10000);
        QVERIFY(nextSnapshots());
        QCPAxis *axis = m_view->findChild<NUVCustomPlot *>()->customPlot()->xAxis;
        // The x axis is in seconds; its width times 1000 must equal the level's span in
        // milliseconds, as must the scrollbar's page step.
        QCOMPARE(qRound64(axis->range().size() * 1000), qint64(zoomLevelToMs(level)));
        QVERIFY2(button->isChecked(), qPrintable(button->text()));
        QCOMPARE(child<NUVPlotScrollbar>("horizontalScrollBar")->pageStep64(),
                 qint64(zoomLevelToMs(level)));
    }
    QCOMPARE(levels, (QList<int>{0, 2, 5, 8, 11, 14, 15}));
    // The second button is level 2; the later tests rely on that span.
    UserInput::clickCentre(selector->buttons().at(1)); // 5 min for what follows
    QTRY_COMPARE_WITH_TIMEOUT(m_seen.zoom, 2, 10000);
}

void TestAgViewWindow::markersShowTheirIntegratedLoudness()
{
    auto *toggle = child<DoubleTextCheckboxButton>("markerToggle");
    // The toggle can be waited on here because it is enabled only once the window allows markers.
    QTRY_VERIFY_WITH_TIMEOUT(toggle->isEnabled(), 15000);
    UserInput::clickCentre(toggle);
    QTRY_VERIFY_WITH_TIMEOUT(m_seen.markersMode && m_seen.markersBothOn, 15000);
    // The current program between the markers, calculated for them.
    QTRY_VERIFY_WITH_TIMEOUT(m_seen.programType == 2 && m_seen.calculationStart == m_seen.markerA &&
                                 m_seen.integrated > -999.0,
                             10000);
    // Marker A sits at the start of the program that is running at marker B.
    QCOMPARE(m_seen.markerA, MeterSignal::programStart(kProgram, m_seen.markerB));
    QVERIFY(nextSnapshots());
    QVERIFY(toggle->isChecked());
    QVERIFY(m_view->findChild<NUVCustomPlot *>()->selector()->isVisible());
    QVERIFY(child<QWidget>("markerButtons")->isVisible());
    QVERIFY(child<QLabel>("iValue")->text().contains(
        QStringLiteral(">%1<").arg(QTAgView::formatValue(m_seen.integrated))));
    KivTest::saveShot(m_view, QStringLiteral("agview-markers"));

    // Marker A moved later: calculated again from there.
    QVERIFY2(m_seen.markerB - m_seen.markerA >= kProgramRunMs,
             qPrintable(QString::number(m_seen.markerB - m_seen.markerA)));
    // B lies at least kProgramRunMs after A, so moving A 10000 ms later keeps it before B.
    const qint64 newA = m_seen.markerA + 10000;
    // Emitted directly, as the plot would after a drag, so the new calculation starts at or after
    // the new A.
    emit m_view->findChild<NUVCustomPlot *>()->markersPositionChanged(newA, m_seen.markerB);
    QTRY_VERIFY_WITH_TIMEOUT(m_seen.calculationStart >= newA && m_seen.integrated > -999.0, 10000);
    QVERIFY(nextSnapshots());
    QVERIFY(child<QLabel>("iValue")->text().contains(
        QStringLiteral(">%1<").arg(QTAgView::formatValue(m_seen.integrated))));

    // Marker A's button goes to its time.
    UserInput::clickCentre(child<QWidget>("markerAInfo"));
    // The button scrolls to marker A, but never past lastScroll() when A lies close to the newest
    // sample.
    QTRY_COMPARE_WITH_TIMEOUT(m_seen.scroll,
                              qMin(m_seen.markerA - m_seen.oldest, m_seen.lastScroll()), 10000);

    UserInput::clickCentre(toggle);
    QTRY_VERIFY_WITH_TIMEOUT(!m_seen.markersMode, 15000);
    QVERIFY(nextSnapshots());
    QVERIFY(!toggle->isChecked());
    QVERIFY(child<QWidget>("markerButtons")->isHidden());
}

void TestAgViewWindow::goToTimeCentresTheView()
{
    UserInput::clickCentre(child<SimpleButton>("goToTime"));
    auto *dialog = qobject_cast<GoToTimeDialog *>(m_controller->getGoToTimeView());
    QVERIFY(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), 10000);
    // One third into the stored span, cut down to whole seconds: a span of 125000 ms gives 41666,
    // then 41000.
    const qint64 target = m_seen.oldest + (m_seen.newest - m_seen.oldest) / 3 / 1000 * 1000;
    dialog->findChild<QDateTimeEdit *>(QStringLiteral("dateTimeEdit"))
        ->setDateTime(QDateTime::fromMSecsSinceEpoch(target, Qt::UTC));
    UserInput::clickCentre(dialog->findChild<QWidget *>(QStringLiteral("okButton")));
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), 10000);
    // The view is centred on the target, unless that would pass lastScroll().
    QTRY_COMPARE_WITH_TIMEOUT(m_seen.scroll, qMin(target - m_seen.oldest, m_seen.lastScroll()),
                              10000);
    QVERIFY(!m_seen.live);

    // Past the newest sample: told, and the newest one put at the right edge.
    UserInput::clickCentre(child<SimpleButton>("goToTime"));
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), 10000);
    // An hour past the newest sample is outside what is stored.
    dialog->findChild<QDateTimeEdit *>(QStringLiteral("dateTimeEdit"))
        ->setDateTime(QDateTime::fromMSecsSinceEpoch(m_seen.newest + 3600000, Qt::UTC));
    UserInput::clickCentre(dialog->findChild<QWidget *>(QStringLiteral("okButton")));
    QVERIFY(m_harness.waitForAlert(
        QStringLiteral("Could not go to time outside the acquisition limits.")));
    // After the alert the view still moves, to the newest sample at the right edge.
    QTRY_COMPARE_WITH_TIMEOUT(m_seen.scroll, m_seen.lastScroll(), 10000);
}

void TestAgViewWindow::tablePageAndBack()
{
    auto *tabs = child<TabBarSelector>("tabSelectorPlaceholder");
    auto *pages = child<QStackedWidget>("stackedWidget");
    const int plotZoom = m_seen.zoom;
    UserInput::clickCentre(tabs->tableViewButton());
    QCOMPARE(pages->currentIndex(), 1);
    // The table page runs at the one-hour level; more than three table snapshots show that it is
    // being updated.
    QTRY_VERIFY_WITH_TIMEOUT(m_seen.tableCount > 3 && m_seen.zoom == ZoomLevel1h, 15000);
    QVERIFY(nextSnapshots());
    QCOMPARE(pages->currentIndex(), 1);
    QCOMPARE(child<QStackedWidget>("stackedWidgetHeaderButtons")->currentIndex(), 1);
    // The table is looked for inside the "tableView" widget, and it has rows once the model is
    // filled.
    auto *table = child<QWidget>("tableView")->findChild<QTableView *>();
    QVERIFY(table);
    QTRY_VERIFY_WITH_TIMEOUT(table->model() && table->model()->rowCount() > 0, 15000);
    QVERIFY(
        child<QLabel>("loudnessModeLabel")->text().startsWith(QStringLiteral("Loudness mode: ")));
    QVERIFY(child<QLabel>("timeLabel")->text().startsWith(QStringLiteral("Time: ")));
    KivTest::saveShot(m_view, QStringLiteral("agview-table"));

    // Live on the table page, from its own button.
    UserInput::clickCentre(child<DoubleTextCheckboxButton>("runPauseTableView"));
    QTRY_VERIFY_WITH_TIMEOUT(m_seen.live, 15000);
    QVERIFY(nextSnapshots());
    QCOMPARE(child<DoubleTextCheckboxButton>("runPauseTableView")->text(), QStringLiteral("LIVE"));

    UserInput::clickCentre(tabs->plotButton());
    QCOMPARE(pages->currentIndex(), 0);
    const int plotShots = m_seen.count;
    QTRY_VERIFY_WITH_TIMEOUT(m_seen.count > plotShots + 3, 15000);
    // Going back to the plot brings back the zoom level the plot had before the table page.
    QCOMPARE(m_seen.zoom, plotZoom);
    QCOMPARE(pages->currentIndex(), 0);
    QCOMPARE(child<AgViewZoomSelector>("viewZoomSelector")->getCurrentZoomLevel(), plotZoom);
}

void TestAgViewWindow::exportIsPostedAndRefusedIntoTheDataFolder()
{
    QString chosen;
    // The chooser returns whatever chosen holds when an export is triggered, so each assignment
    // below picks that attempt's target without any dialog.
    m_controller->setFileChooser([&chosen](QWidget *) { return chosen; });
    QAction *exportLog = nullptr;
    auto *menu = child<NUVMenu>("menuBar");
    for (QAction *action : menu->fileMenu()->actions()) {
        if (action->text() == QStringLiteral("&Export Log"))
            exportLog = action;
    }
    QVERIFY(exportLog);

    // Into the data folder itself: refused, nothing written.
    chosen = getDataFolderFilePath(QStringLiteral("export.db"));
    exportLog->trigger();
    QVERIFY(m_harness.waitForAlert(
        QStringLiteral("Export operation is not allowed to KIV's data folder. Please try again "
                       "and select a different target folder.")));
    QVERIFY(!QFileInfo::exists(chosen));

    // Elsewhere: the audiogroup exports, or, while the export engine is not built in, says
    // that it cannot.
    const int alertsBefore = m_harness.system()->alerts().size();
    chosen = m_exportDir.filePath(QStringLiteral("Program 1 export.db"));
    exportLog->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(m_harness.system()->alerts().size() > alertsBefore, 30000);
    // Either outcome passes: a written file must hold stored samples, and the "not available"
    // answer must leave no file.
    const QString outcome = m_harness.system()->alerts().at(alertsBefore);
    if (outcome == QStringLiteral("Export is not available."))
        QVERIFY(!QFileInfo::exists(chosen));
    else
        QVERIFY2(!storedTimestamps(chosen).isEmpty(), qPrintable(outcome));
}

// Help > Documentation where the guide is there but the desktop's opener fails: the box says
// so and names the file, as the main window's does. The window's controller lives on the
// control thread, which runs no event loop.
void TestAgViewWindow::documentationNotOpenedIsTold()
{
    // The guide must be in place, or the alert would be about a missing file rather than one that
    // cannot be opened.
    KivTest::UnopenableGuide guide(documentationFilePath());
    QVERIFY(guide.isReady());

    QAction *documentation = nullptr;
    for (QAction *action : child<NUVMenu>("menuBar")->helpMenu()->actions()) {
        if (action->text() == QStringLiteral("&Documentation"))
            documentation = action;
    }
    QVERIFY(documentation);
    documentation->trigger();
    QVERIFY(m_harness.waitForAlert(
        QStringLiteral("Could not open the documentation file on this desktop. The file is %1")
            .arg(QDir::toNativeSeparators(documentationFilePath())),
        10000));
}

void TestAgViewWindow::closingByTheFrameOnlyHides()
{
    // The guarded pointer becomes null if the window is deleted.
    QPointer<QTAgView> view(m_view);
    QVERIFY(m_controller->isUpdateTimerActive());
    m_view->close();
    QTRY_VERIFY(!m_view->isVisible());
    QTRY_VERIFY(!m_controller->isUpdateTimerActive());
    // Runs pending deferred deletions now, so a deleteLater from the close would already have
    // cleared the pointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(view);
    const int sent = m_seen.count + m_seen.tableCount;
    // With the update timer stopped, no snapshot of either kind may arrive within 300 ms.
    QTest::qWait(300);
    QCOMPARE(m_seen.count + m_seen.tableCount, sent);
}

// Runs with a QApplication, which initGui() needs to be alive.
KIV_TEST_MAIN(TestAgViewWindow, QApplication)
#include "tst_agviewwindow.moc"
