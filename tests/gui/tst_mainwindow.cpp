// The main window and its controller against a recording system front: what the window
// shows for a given state, and what every control and menu entry asks of the system.
#include <FakeSystem.h>
#include <GuiShots.h>
#include <KivTest.h>
#include <UserInput.h>

#include <KivUtils.h>

#include <AgList.h>
#include <AgListButton.h>
#include <AgListItem.h>
#include <DoubleTextCheckboxButton.h>
#include <GUIFactory.h>
#include <HijackRequestView.h>
#include <KIVAlertBox.h>
#include <NUVCheckbox.h>
#include <NUVMenu.h>
#include <PlaceholderView.h>
#include <QTSystemView.h>
#include <SemaphoreWidget.h>
#include <SimpleButton.h>
#include <SystemCommand.h>
#include <SystemUIData.h>
#include <SystemViewController.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QToolTip>
#include <QWindow>

#include <functional>
#include <memory>

// Declared ahead so that Act can name the test class: each Act built in actionsPost_data receives
// the running test and, being made inside a member function, may reach its private helpers and
// m_view.
class TestMainWindow;
using Act = std::function<void(TestMainWindow *)>;
// Lets a std::function travel in a QVariant, which QTest needs before addColumn<Act> can hold one
// per data row.
Q_DECLARE_METATYPE(Act)

namespace {

using Selection = QList<QPair<QString, QString>>;

// One audiogroup for configOf: the meter it sits on, its source name, and two switches that
// default to not imported and logging on.
struct Group
{
    QString instrument;
    QString name;
    bool imported = false;
    bool logging = true;
};

// Gathers the groups into one InstrumentConfig per distinct instrument name, each audiogroup set
// on its instrument, with the system-wide acquisition switch on unless asked otherwise.
SystemConfig configOf(const QList<Group> &groups, bool acquisitionOn = true)
{
    SystemConfig config;
    config.setManualAcquisitionOn(acquisitionOn);
    QMap<QString, InstrumentConfig> instruments;
    for (const Group &group : groups) {
        // Only the first group of a meter creates it; later groups of the same name land on the
        // entry already in the map.
        if (!instruments.contains(group.instrument)) {
            InstrumentConfig instrument(group.instrument);
            instrument.setIpAdr(QStringLiteral("http://10.0.0.%1").arg(instruments.size() + 1));
            instruments.insert(group.instrument, instrument);
        }
        AgConfig ag(group.name);
        ag.setImported(group.imported);
        ag.setHasLoggingEnabled(group.logging);
        // operator[] returns the stored entry, so the audiogroup is added to the instrument kept
        // in the map, not to a copy.
        instruments[group.instrument].setAgConfig(ag);
    }
    // QMap::values() comes out in key order, so the configuration lists meters alphabetically
    // whatever order the groups were given in.
    config.setInstruments(instruments.values());
    return config;
}

// The audiogroups spread over meters of at most eight; the first one does not log.
SystemConfig configWithCount(int count, bool acquisitionOn)
{
    // Eight audiogroups per meter through i / 8: for 20, meter0 holds pgm0 to pgm7, meter1 pgm8 to
    // pgm15 and meter2 pgm16 to pgm19; only pgm0 has logging off, so row 0 is the one row with an
    // unchecked box.
    QList<Group> groups;
    for (int i = 0; i < count; ++i) {
        groups.append(
            {QStringLiteral("meter%1").arg(i / 8), QStringLiteral("pgm%1").arg(i), false, i > 0});
    }
    return configOf(groups, acquisitionOn);
}

// The ASystem operation behind each system controller command the main window posts.
QString operationOf(SystemCommand::Type command)
{
    // Commands without a case here give an empty name, which actionsPost reads as expecting no
    // call at all.
    switch (command) {
    case SystemCommand::StartAddInstrument:
        return QStringLiteral("startAddInstrument");
    case SystemCommand::RemoveAudiogroups:
        return QStringLiteral("removeAudiogroups");
    case SystemCommand::OpenSettings:
        return QStringLiteral("openSettings");
    case SystemCommand::StartManualAcquisition:
        return QStringLiteral("startManualAcquisition");
    case SystemCommand::StopManualAcquisition:
        return QStringLiteral("stopManualAcquisition");
    case SystemCommand::StartAutoAcquisition:
        return QStringLiteral("startAutoAcquisition");
    case SystemCommand::StopAutoAcquisition:
        return QStringLiteral("stopAutoAcquisition");
    case SystemCommand::EnableAgLogging:
        return QStringLiteral("enableAgLogging");
    case SystemCommand::DisableAgLogging:
        return QStringLiteral("disableAgLogging");
    case SystemCommand::ResetAgViolationStatus:
        return QStringLiteral("resetAgViolationStatus");
    case SystemCommand::ResetAgAcquisitionStatus:
        return QStringLiteral("resetAgAcquisitionStatus");
    case SystemCommand::StartGenerateManualReport:
        return QStringLiteral("startGenerateManualReport");
    case SystemCommand::RequestDbImport:
        return QStringLiteral("requestDbImport");
    default:
        return QString();
    }
}

// Builds the expected arguments of a multi-row call: one two-element string list, instrument
// first, per selected audiogroup, in selection order.
QVariantList pairArgs(const Selection &selection)
{
    QVariantList args;
    for (const auto &pair : selection)
        args.append(QVariant(QStringList{pair.first, pair.second}));
    return args;
}

// Counts the events of one type that reach the objects it watches.
class EventCounter : public QObject
{
public:
    // Counts only the given event type, for example QEvent::ToolTipChange.
    explicit EventCounter(QEvent::Type type) : m_type(type) {}
    // Can watch several objects at once; every matching event adds to the one shared count.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type)
            ++count;
        // Returning false lets every event through, so counting does not change what the watched
        // widget does.
        return false;
    }
    int count = 0;

private:
    // Fixed at construction; one counter watches for a single type.
    QEvent::Type m_type;
};

using UserInput::clickCentre;
using UserInput::clickCheckBox;

} // namespace

// Runs the main window through SystemViewController with a FakeSystem recording every call made to
// the system; each test function gets a fresh fake, controller and shown window from init() and
// loses them in cleanup().
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void rowsFollowTheConfiguration();
    void lightsFollowTheStatus();
    void statusTextsFitTheirCells_data();
    void statusTextsFitTheirCells();
    void lightToolTipShowsWhileAnotherWindowIsActive_data();
    void lightToolTipShowsWhileAnotherWindowIsActive();
    void globalLightTakesTheWorstState_data();
    void globalLightTakesTheWorstState();
    void footerFollowsTheSelection_data();
    void footerFollowsTheSelection();
    void actionsPost_data();
    void actionsPost();
    void alertBoxesStackAndCloseOnTheirOwn();
    void alertBoxOpensOverItsWindowAndAnswersReturn_data();
    void alertBoxOpensOverItsWindowAndAnswersReturn();
    void menuEntriesFollowTheWindowKind_data();
    void menuEntriesFollowTheWindowKind();

private:
    // Hands the state to the controller and lets its tick reach the window.
    void push(const SystemConfig &config, const QList<AcquisitionAg> &status = {});
    // The same, with the configuration as it was.
    void refresh(const QList<AcquisitionAg> &status);
    // The audiogroup list, found by object name on the window.
    AgList *list() const;
    // QList::value gives nullptr for an index outside the rows instead of failing.
    AgListItem *row(int index) const;
    // Looks a child up by object name within one row only, so equal names in other rows do not
    // interfere.
    template <typename T> T *rowChild(int index, const char *name) const
    {
        return row(index)->findChild<T *>(QString::fromLatin1(name));
    }
    template <typename T> T *child(const char *name) const
    {
        return m_view->findChild<T *>(QString::fromLatin1(name));
    }
    // One "index instrument/source" string per row in list order, e.g. "1 A/z".
    QStringList rowTexts() const;
    // Replaces the selection with exactly the given row indices; an empty list leaves nothing
    // selected.
    void select(const QList<int> &rows);
    // Matches the full action text including its "&", e.g. "&Quit"; nullptr when no menu has it.
    QAction *menuEntry(const QString &text) const;

    // Created before the controller in init() and destroyed after it in cleanup(), so the
    // controller never runs without it.
    std::unique_ptr<FakeSystem> m_fake;
    std::unique_ptr<SystemViewController> m_controller;
    // Borrowed from the controller, which made it; not owned here.
    QTSystemView *m_view = nullptr;
    // The time the status lights read instead of the real clock; tests move it forward to age
    // records without waiting.
    qint64 m_now = 0;
};

// Runs once for the whole class: the view factory is set up and the main window's creator
// registered before any controller asks for a view.
void TestMainWindow::initTestCase()
{
    // Registers the type under its name with Qt's meta-type system, as queued signal arguments of
    // that type need.
    qRegisterMetaType<SystemUIData>("SystemUIData");
    GUIFactory::getInstance()->init();
    QTSystemView::registerCreator();
}

// Each test starts from a hidden window that the controller then shows, with the light clock under
// test control.
void TestMainWindow::init()
{
    m_fake = std::make_unique<FakeSystem>();
    m_controller = std::make_unique<SystemViewController>();
    QCOMPARE(m_controller->init(), 0);
    m_view = qobject_cast<QTSystemView *>(m_controller->getView());
    QVERIFY(m_view);
    QVERIFY(m_view->isHidden());
    // Starts at the real monotonic time, so ages are measured from now and later tests add offsets
    // such as 20000 ms.
    m_now = monotonicMSecs();
    m_view->setStatusLightsClock([this] { return m_now; });
    // The window appears only through the controller's show signal; the waits make sure it is on
    // screen before any click.
    emit m_controller->show();
    QTRY_VERIFY(m_view->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
}

// The controller goes first, while the fake it talks to still exists; m_view is cleared because it
// pointed into the controller's window.
void TestMainWindow::cleanup()
{
    m_controller.reset();
    m_view = nullptr;
    m_fake.reset();
}

// A new configuration always comes with a status refresh, so rows and lights are both current on
// return.
void TestMainWindow::push(const SystemConfig &config, const QList<AcquisitionAg> &status)
{
    m_controller->updateSystemConfig(config);
    refresh(status);
}

// Calls the timer slot directly instead of waiting for the tick, then delivers the events posted
// to the window so its widgets show the new state before the caller checks them.
void TestMainWindow::refresh(const QList<AcquisitionAg> &status)
{
    m_controller->updateAcquisitionStatus(status);
    m_controller->onUpdateTimer();
    QCoreApplication::sendPostedEvents(m_view);
}

AgList *TestMainWindow::list() const
{
    // The test's helpers all find widgets by object name, so a renamed widget surfaces here as a
    // null pointer.
    return child<AgList>("list");
}

AgListItem *TestMainWindow::row(int index) const
{
    return list()->getRows().value(index);
}

QStringList TestMainWindow::rowTexts() const
{
    QStringList texts;
    // Reads the index label, not the position, so renumbering after a removal shows up in the
    // strings.
    for (AgListItem *item : list()->getRows()) {
        texts << QStringLiteral("%1 %2/%3").arg(item->findChild<QLabel *>("indexLabel")->text(),
                                                item->getInstrumentName(),
                                                item->getAgSourceName());
    }
    return texts;
}

void TestMainWindow::select(const QList<int> &rows)
{
    // Ctrl-clicks below add to the selection, so it has to start empty.
    list()->clearSelection();
    for (int index : rows) {
        // The item's rectangle is in viewport coordinates, which is where the click must go.
        const QRect area = list()->visualItemRect(row(index)->getListWidgetItem());
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::ControlModifier, area.center());
    }
}

QAction *TestMainWindow::menuEntry(const QString &text) const
{
    auto *bar = child<NUVMenu>("menuBar");
    // Searched in File, Edit, Help order; the first match wins.
    for (QMenu *menu : {bar->fileMenu(), bar->editMenu(), bar->helpMenu()}) {
        for (QAction *action : menu->actions()) {
            if (action->text() == text)
                return action;
        }
    }
    return nullptr;
}

void TestMainWindow::rowsFollowTheConfiguration()
{
    // Before the first state: an empty list, START, DELETE disabled, yellow lights.
    QCOMPARE(m_view->windowTitle(), QStringLiteral("KIV"));
    // The window's starting size, checked before any state arrives.
    QCOMPARE(m_view->size(), QSize(1024, 722));
    QCOMPARE(list()->count(), 0);
    QCOMPARE(child<DoubleTextCheckboxButton>("startStop")->text(), QStringLiteral("START"));
    QVERIFY(!child<SimpleButton>("remove")->isEnabled());
    QCOMPARE(child<SemaphoreWidget>("globalStatusSemaphore")->getState(), 3);
    QCOMPARE(child<SemaphoreWidget>("globalLogSemaphore")->getState(), 3);

    // A first fill goes by instrument name, then source name; the address loses "http://".
    const QString longName = QStringLiteral("A very long audiogroup name for one button");
    const QString longDevice = QStringLiteral("Outside broadcast van number two");
    push(configOf({{"B", "x"},
                   {"B", "a", false, false},
                   {"A", "z", true},
                   {longDevice, longName}}));
    KivTest::saveShot(m_view, QStringLiteral("main-rows"));
    // Sorted by meter, then by source: A/z first, then B/a before B/x, then the long one.
    QCOMPARE(rowTexts(), QStringList({"1 A/z", "2 B/a", "3 B/x",
                                      "4 " + longDevice + "/" + longName}));
    QCOMPARE(rowChild<QLabel>(1, "ipLabel")->text(), QStringLiteral("10.0.0.1"));
    QCOMPARE(rowChild<QLabel>(1, "deviceLabel")->text(), QStringLiteral("B"));

    // The imported mark in place of the logging box; the box shows the configured switch.
    QVERIFY(rowChild<NUVCheckbox>(0, "checkBox")->isHidden());
    QVERIFY(!rowChild<QLabel>(0, "importedIndicator")->isHidden());
    QCOMPARE(rowChild<QLabel>(0, "importedIndicator")->toolTip(),
             QStringLiteral("This audiogroup is imported; logging and live mode are not "
                            "available."));
    QVERIFY(!rowChild<NUVCheckbox>(1, "checkBox")->isHidden());
    QVERIFY(rowChild<QLabel>(1, "importedIndicator")->isHidden());
    // B/a was built with logging off, B/x with the default on.
    QVERIFY(!rowChild<NUVCheckbox>(1, "checkBox")->isChecked());
    QVERIFY(rowChild<NUVCheckbox>(2, "checkBox")->isChecked());

    // Names too wide are shortened at the right end, whole in the tool tip.
    auto *button = rowChild<AgListButton>(3, "AgListButton");
    QCOMPARE(button->toolTip(), longName);
    // U+2026 is the ellipsis that marks the cut.
    QVERIFY2(button->labelText().endsWith(QChar(0x2026)), qPrintable(button->labelText()));
    // Without the ellipsis the shown text must be a true start of the full name, so it was cut
    // only at the right.
    QVERIFY(longName.startsWith(button->labelText().chopped(1)));
    auto *device = rowChild<QLabel>(3, "deviceLabel");
    QCOMPARE(device->toolTip(), longDevice);
    QVERIFY2(device->text().endsWith(QChar(0x2026)), qPrintable(device->text()));
    QCOMPARE(rowChild<AgListButton>(2, "AgListButton")->labelText(), QStringLiteral("x"));

    // A new audiogroup is appended, not sorted in; a removed one closes its gap.
    push(configOf({{"B", "x"}, {"B", "a"}, {"A", "z", true}, {"A", "b"}}));
    // A/b would sort in before B/a but is placed last, with the next index.
    QCOMPARE(rowTexts(), QStringList({"1 A/z", "2 B/a", "3 B/x", "4 A/b"}));
    push(configOf({{"B", "x"}, {"A", "z", true}, {"A", "b"}}));
    // B/a gone: B/x moves up and takes number 2.
    QCOMPARE(rowTexts(), QStringList({"1 A/z", "2 B/x", "3 A/b"}));
    QCOMPARE(list()->count(), 3);
    // A removed row goes later, and Qt's own bookkeeping hears of it: a new application
    // style sheet (each system start sets one) must find no trace of it.
    {
        // Any sheet works; it only has to differ from the empty one so that setting it counts as a
        // change.
        const QString menuSheet = QStringLiteral("QMenuBar {background-color: white;}");
        qApp->setStyleSheet(menuSheet);
        // A window of its own, so the removed row's deletion is followed apart from the window
        // under test.
        auto window = std::make_unique<QTSystemView>(kViewTypeSystem, nullptr);
        window->show();
        SystemUIData state;
        state.setSystemConfig(configOf({{"B", "x"}, {"C", "c"}}));
        window->update(state);
        // QPointer turns null once the widget is deleted, which is how its later removal is seen.
        QPointer<QWidget> removed =
            window->findChild<AgList *>("list")->findAudioGroupItem("C", "c");
        state.setSystemConfig(configOf({{"B", "x"}}));
        window->update(state);
        // The deletion happens after update() returns, hence the wait.
        QTRY_VERIFY(removed.isNull());
        window.reset();
        // A sheet that differs only by a space is still a new one, so Qt applies it to every
        // widget again; any dangling record of the removed row would be met here.
        qApp->setStyleSheet(menuSheet + QLatin1Char(' '));
        // Back to no application sheet for the tests that follow.
        qApp->setStyleSheet(QString());
    }

    // Every row takes the list's width less 34 px (but not less than its own minimum).
    for (AgListItem *item : list()->getRows())
        QCOMPARE(item->getListWidgetItem()->sizeHint(), QSize(list()->width() - 34, 60));
    // Widening the window widens the list with it; the rows must follow at 1200 - 34 = 1166 px.
    m_view->resize(1200, 722);
    QTRY_COMPARE(list()->width(), 1200);
    for (AgListItem *item : list()->getRows()) {
        QCOMPARE(item->width(), 1200 - 34);
        QCOMPARE(item->getListWidgetItem()->sizeHint(), QSize(1200 - 34, 60));
    }
}

void TestMainWindow::lightsFollowTheStatus()
{
    const SystemConfig config = configOf({{"M", "fresh"},
                                          {"M", "late"},
                                          {"M", "lost"},
                                          {"M", "connecting"},
                                          {"M", "stopped", false, false},
                                          {"M", "old", true}});
    // All records are connected except "connecting" and "old", which never get a connection.
    auto record = [&config](const QString &name, bool connected) {
        AcquisitionAg status(config.getInstrument("M"), config.getAgConfig("M", name));
        if (connected)
            status.setConnected();
        return status;
    };
    const QList<AcquisitionAg> status{record("fresh", true), record("late", true),
                                      record("lost", true), record("connecting", false),
                                      record("stopped", true), record("old", false)};
    // The base for the later ages: start + 20000 and start + 60000.
    const qint64 start = monotonicMSecs();

    // A new row is gray until its first record; the window hands every row its record
    // within the same update.
    m_now = start;
    push(config, status);
    // Joins both states and their messages, messages only for state 0; simplified() drops the gaps
    // the empty messages leave, so two plain states read "1 1".
    auto lights = [this](const QString &name) {
        AgListItem *item = list()->findAudioGroupItem("M", name);
        auto *connection = item->findChild<SemaphoreWidget *>("statusSemaphore");
        auto *violation = item->findChild<SemaphoreWidget *>("logSemaphore");
        return QStringLiteral("%1 %2 %3 %4")
            .arg(connection->getState())
            .arg(connection->getState() == 0 ? connection->getMessage() : QString())
            .arg(violation->getState())
            .arg(violation->getState() == 0 ? violation->getMessage() : QString())
            .simplified();
    };
    QCOMPARE(lights("fresh"), QStringLiteral("1 1"));
    QCOMPARE(lights("connecting"), QStringLiteral("0 Connecting ... 0 Connecting ..."));
    QCOMPARE(lights("stopped"), QStringLiteral("4 4"));
    QCOMPARE(lights("old"), QStringLiteral("0 1"));

    // The same records again set nothing on the rows: each tool tip set, even an equal one,
    // has the style sheet looked at again.
    EventCounter tips(QEvent::ToolTipChange);
    // Watches every light in the list before the same records are given again.
    for (SemaphoreWidget *light : list()->findChildren<SemaphoreWidget *>())
        light->installEventFilter(&tips);
    refresh(status);
    QCOMPARE(tips.count, 0);
    QCOMPARE(lights("connecting"), QStringLiteral("0 Connecting ... 0 Connecting ..."));

    // The lights age the records at every update, the configuration unchanged: late after
    // 15 s, lost after 50 s; a connection that never comes is red after 30 s.
    const QStringList rows = rowTexts();
    // 20 s on: past the 15 s for late, short of 50 s for lost and of 30 s for the red connection.
    m_now = start + 20000;
    refresh(status);
    QCOMPARE(rowTexts(), rows);
    // Row 0 selected only so the saved picture shows a selection.
    select({0});
    KivTest::saveShot(m_view, QStringLiteral("main-lights"));
    QCOMPARE(lights("late"), QStringLiteral("3 1"));
    QCOMPARE(lights("connecting"), QStringLiteral("0 Connecting ... 0 Connecting ..."));
    QCOMPARE(child<SemaphoreWidget>("globalStatusSemaphore")->getState(), 3);
    // 60 s on: past all three limits, so the summary light turns to 2 as well.
    m_now = start + 60000;
    refresh(status);
    QCOMPARE(lights("lost"), QStringLiteral("2 1"));
    QCOMPARE(lights("connecting"), QStringLiteral("2 2"));
    QCOMPARE(child<SemaphoreWidget>("globalStatusSemaphore")->getState(), 2);
    QCOMPARE(lights("stopped"), QStringLiteral("4 4"));
    QCOMPARE(lights("old"), QStringLiteral("0 1"));

    // Logging off for the whole system grays every light but the imported one's.
    SystemConfig off = config;
    // Only the system-wide switch changes; meters, audiogroups and records stay as they were.
    off.setManualAcquisitionOn(false);
    push(off, status);
    QCOMPARE(lights("fresh"), QStringLiteral("4 4"));
    QCOMPARE(lights("lost"), QStringLiteral("4 4"));
    QCOMPARE(child<DoubleTextCheckboxButton>("startStop")->text(), QStringLiteral("START"));
    push(config, status);
    QCOMPARE(child<DoubleTextCheckboxButton>("startStop")->text(), QStringLiteral("STOP"));

    // The two global lights take no clicks; the row lights ask for resets.
    m_fake->clearCalls();
    clickCentre(child<SemaphoreWidget>("globalStatusSemaphore"));
    clickCentre(child<SemaphoreWidget>("globalLogSemaphore"));
    QCOMPARE(m_fake->callNames(), QStringList());
}

void TestMainWindow::statusTextsFitTheirCells_data()
{
    // One row per text size; the larger one is meant to run with the environment settings passed
    // below.
    QTest::addColumn<bool>("largerText");
    QTest::newRow("usual text") << false;
    QTest::newRow("150 % text") << true;
}

// Each text a row's light can show lies whole inside its cell, with room to spare, for
// meters connecting, refused at load and logging: also with larger text, where the cells
// and the window widen.
void TestMainWindow::statusTextsFitTheirCells()
{
    QFETCH(bool, largerText);
    // A true result ends the row in this process; the checks below run only where it returns
    // false.
    if (KivTest::rowRunsInChild(
            largerText, m_view->logicalDpiY(),
            {QStringLiteral("QT_SCALE_FACTOR=2"), QStringLiteral("QT_FONT_DPI=144")}))
        return;
    // One meter per case: no record for "Connecting", a refusal at load for "Refused", and a
    // connected record for "Logging".
    SystemConfig config =
        configOf({{"Connecting", "Program 1"}, {"Refused", "Program 1"}, {"Logging", "Program 1"}});
    InstrumentConfig refused = config.getInstrument("Refused");
    // Stored back with addOrUpdateInstrument, since getInstrument hands out the configuration's
    // entry by value here.
    refused.setRefusedAtLoad(QStringLiteral("Port \"99999\" refused"));
    config.addOrUpdateInstrument(refused);
    AcquisitionAg logging(config.getInstrument("Logging"),
                          config.getAgConfig("Logging", "Program 1"));
    logging.setConnected();
    push(config, {logging});
    KivTest::saveShot(m_view, QStringLiteral("main-status-texts-%1dpi").arg(m_view->logicalDpiY()));

    QWidget *viewport = list()->viewport();
    // Works out where the centred text really starts in viewport coordinates and checks it against
    // the light's cell clipped to what the list shows, with a quarter of the font height spare on
    // each side: font height 16 gives 4 px.
    auto fits = [viewport](SemaphoreWidget *light) {
        auto *label = light->findChild<QLabel *>("messageLabel");
        const QFontMetrics metrics = label->fontMetrics();
        const int width = metrics.horizontalAdvance(label->text());
        // The text is centred in its label; the cell is the light as far as the list shows it.
        const int left = label->mapTo(viewport, QPoint(0, 0)).x() + (label->width() - width) / 2;
        const QRect cell =
            QRect(light->mapTo(viewport, QPoint(0, 0)), light->size()) & viewport->rect();
        const int room = metrics.height() / 4;
        // QRect::right() is the last pixel inside, one less than left + width, so the text may end
        // at right() + 1 - room.
        return left - room >= cell.left() && left + width + room <= cell.right() + 1;
    };
    QStringList cut;
    for (AgListItem *item : list()->getRows()) {
        for (auto *light : item->findChildren<SemaphoreWidget *>()) {
            // Only state 0 shows a message text, so the other lights are not measured.
            if (light->getState() == 0 && !fits(light))
                cut << item->getInstrumentName() + QLatin1Char(' ') + light->getMessage();
        }
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
    AgListItem *refusedRow = list()->findAudioGroupItem("Refused", "Program 1");
    QCOMPARE(refusedRow->findChild<SemaphoreWidget *>("statusSemaphore")->getMessage(),
             QStringLiteral("Cannot log"));
    // A meter that cannot log keeps the summary from reading all is well.
    QCOMPARE(child<SemaphoreWidget>("globalStatusSemaphore")->getState(), 2);

    // Every text either light can be given, in either cell.
    AgListItem *loggingRow = list()->findAudioGroupItem("Logging", "Program 1");
    // Forces each text into both lights of the logging row, so either text is checked in either
    // cell, not only where the status put it.
    for (const QString &text : {QStringLiteral("Connecting ..."), QStringLiteral("Cannot log")}) {
        for (auto *light : loggingRow->findChildren<SemaphoreWidget *>()) {
            light->setState(0);
            light->setMessage(text);
            QVERIFY2(fits(light), qPrintable(light->objectName() + QLatin1Char(' ') + text));
        }
    }
}

// A light's tool tip shows where the pointer rests on it also while another window is the
// active one: the lights are watched from afar while the user works elsewhere, or while the
// take-over question waits for an answer.
void TestMainWindow::lightToolTipShowsWhileAnotherWindowIsActive_data()
{
    // Whether the active window is a plain widget or the take-over question.
    QTest::addColumn<bool>("question");
    QTest::newRow("another window") << false;
    QTest::newRow("the take-over question") << true;
}

void TestMainWindow::lightToolTipShowsWhileAnotherWindowIsActive()
{
    QFETCH(bool, question);
    const SystemConfig config = configOf({{"Studio", "Program 1"}});
    AcquisitionAg status(config.getInstrument("Studio"), config.getAgConfig("Studio", "Program 1"));
    status.setConnected();
    // The light's tool tip is this cause behind "No samples: ", as the check below expects.
    status.setStopCause(QStringLiteral("the meter at http://10.0.0.1 answers HTTP 500"));
    push(config, {status});
    auto *light = rowChild<SemaphoreWidget>(0, "statusSemaphore");
    QCOMPARE(light->toolTip(),
             QStringLiteral("No samples: the meter at http://10.0.0.1 answers HTTP 500"));

    // Keeps the main window at the screen's corner, so the window placed under the light stays on
    // the screen.
    m_view->move(0, 0);
    std::unique_ptr<QWidget> other;
    if (question) {
        // onShowDialog puts the question on screen; the unique_ptr below owns it.
        auto *view = new HijackRequestView(kViewTypeHijackRequest, nullptr);
        view->onShowDialog(HijackPermissionRequest(QStringLiteral("Studio"), 1));
        other.reset(view);
    } else {
        other = std::make_unique<QWidget>();
        other->resize(100, 100);
        other->show();
    }
    // Placed just below the light, so it becomes active without covering the spot the pointer goes
    // to.
    other->move(light->mapToGlobal(QPoint(0, light->height())));
    other->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), other.get());
    // From elsewhere: a pointer already resting there does not move.
    QTest::mouseMove(m_view, QPoint(1, 1));
    QTest::mouseMove(light, light->rect().center());
    // The tip comes after a delay, hence the wait.
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), light->toolTip());
    // Hidden again so no tip is left over for the next test.
    QToolTip::hideText();
}

void TestMainWindow::globalLightTakesTheWorstState_data()
{
    // Each value is used for both of the audiogroup's lights.
    QTest::addColumn<QList<int>>("states");   // one light per audiogroup
    QTest::addColumn<QList<bool>>("imported"); // the same length
    QTest::addColumn<int>("global");

    // With no audiogroups both summaries are 4, the gray the rows' lights show when nothing logs.
    QTest::newRow("nothing configured") << QList<int>{} << QList<bool>{} << 4;
    QTest::newRow("red beats yellow") << QList<int>{3, 2, 1} << QList<bool>{false, false, false}
                                      << 2;
    QTest::newRow("yellow beats green") << QList<int>{1, 3} << QList<bool>{false, false} << 3;
    QTest::newRow("all green") << QList<int>{1, 1} << QList<bool>{false, false} << 1;
    // Imported audiogroups are left out of the summary, even when red.
    QTest::newRow("imported red counts for nothing")
        << QList<int>{2, 1} << QList<bool>{true, false} << 1;
    QTest::newRow("only imported") << QList<int>{2, 3} << QList<bool>{true, true} << 4;
    // A message light (0) and a gray one (4) give 4: neither lowers the summary.
    QTest::newRow("messages and gray") << QList<int>{0, 4} << QList<bool>{false, false} << 4;
}

// Both summary functions get the same states, so one expected value checks them both.
void TestMainWindow::globalLightTakesTheWorstState()
{
    QFETCH(QList<int>, states);
    QFETCH(QList<bool>, imported);
    QFETCH(int, global);
    QList<StatusLightDescription> descriptions;
    for (int i = 0; i < states.size(); ++i) {
        StatusLightDescription d;
        d.imported = imported.at(i);
        d.connectionState = states.at(i);
        d.violationState = states.at(i);
        descriptions.append(d);
    }
    QCOMPARE(QTSystemView::worstConnectionState(descriptions), global);
    QCOMPARE(QTSystemView::worstViolationState(descriptions), global);
}

void TestMainWindow::footerFollowsTheSelection_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<bool>("acquisitionOn");
    QTest::addColumn<QString>("logging"); // empty: hidden
    QTest::addColumn<QString>("preset");  // empty: hidden
    QTest::addColumn<QString>("change");

    // The expected texts come from the window's own functions, so the rows check which text shows,
    // not its wording.
    const QString yes = QTSystemView::loggingActiveText(true);
    const QString no = QTSystemView::loggingActiveText(false);
    const QString hint = QTSystemView::selectionHint();
    // Rows: 1 Studio/Main (logging), 2 Studio/Spare (logging off), 3 Archive/Old (imported).
    QTest::newRow("nothing selected") << QList<int>{} << true << hint << "" << "";
    QTest::newRow("one logging") << QList<int>{0} << true << yes
                                 << "Current device preset: Evening"
                                 << "Last device configuration change: 01/02/2024 10:30";
    QTest::newRow("logging off for it") << QList<int>{1} << true << no
                                        << "Current device preset: Evening"
                                        << "Last device configuration change: 01/02/2024 10:30";
    QTest::newRow("logging off for all") << QList<int>{0} << false << no
                                         << "Current device preset: Evening"
                                         << "Last device configuration change: 01/02/2024 10:30";
    // The archive meter's empty preset and change are shown as "N/A".
    QTest::newRow("imported, no preset")
        << QList<int>{2} << true << no << "Current device preset: N/A"
        << "Last device configuration change: N/A";
    QTest::newRow("two selected") << QList<int>{0, 2} << true << hint << "" << "";
}

void TestMainWindow::footerFollowsTheSelection()
{
    QFETCH(QList<int>, selected);
    QFETCH(bool, acquisitionOn);
    auto *loggingActive = child<QLabel>("loggingActive");
    auto *presetLabel = child<QLabel>("currentPreset");
    auto *changeLabel = child<QLabel>("lastConfigurationChange");
    auto *remove = child<SimpleButton>("remove");

    // Nothing configured: no footer, gray lights, DELETE disabled.
    push(SystemConfig());
    QVERIFY(loggingActive->isHidden() && presetLabel->isHidden() && changeLabel->isHidden());
    QCOMPARE(child<SemaphoreWidget>("globalStatusSemaphore")->getState(), 4);
    QCOMPARE(child<SemaphoreWidget>("globalLogSemaphore")->getState(), 4);
    QVERIFY(!remove->isEnabled());

    // The flag is the system-wide switch, which "logging off for all" turns off.
    SystemConfig config = configOf({{"Studio", "Main"},
                                    {"Studio", "Spare", false, false},
                                    {"Archive", "Old", true}},
                                   acquisitionOn);
    InstrumentConfig studio = config.getInstrument("Studio");
    studio.setPresetName(QStringLiteral("Evening"));
    studio.setLastConfigurationChange(QStringLiteral("01/02/2024 10:30"));
    config.addOrUpdateInstrument(studio);
    InstrumentConfig archive = config.getInstrument("Archive");
    // Emptied explicitly, so the N/A case does not rest on what a new InstrumentConfig holds.
    archive.setPresetName(QString());
    archive.setLastConfigurationChange(QString());
    config.addOrUpdateInstrument(archive);
    push(config);
    QCOMPARE(rowTexts(), QStringList({"1 Archive/Old", "2 Studio/Main", "3 Studio/Spare"}));
    // The data rows count Main, Spare, Old; after sorting they sit in rows 1, 2 and 0, so {0, 2}
    // selects rows {1, 0}.
    const QList<int> order{1, 2, 0}; // row of Main, Spare, Old
    QList<int> rows;
    for (int i : selected)
        rows << order.at(i);
    select(rows);
    // DELETE is enabled exactly when at least one row is selected.
    QCOMPARE(remove->isEnabled(), !selected.isEmpty());

    QFETCH(QString, logging);
    QFETCH(QString, preset);
    QFETCH(QString, change);
    QCOMPARE(loggingActive->text(), logging);
    QCOMPARE(presetLabel->isHidden(), preset.isEmpty());
    QCOMPARE(changeLabel->isHidden(), change.isEmpty());
    if (!preset.isEmpty()) {
        QCOMPARE(presetLabel->text(), preset);
        QCOMPARE(changeLabel->text(), change);
    }

    // The footer follows the state, not only the clicks: a selected audiogroup that was
    // just deleted shows the hint, never stale details.
    if (selected == QList<int>{0}) {
        config.removeAgConfig("Studio", "Main");
        config.addOrUpdateInstrument(config.getInstrument("Studio"));
        push(config);
        QCOMPARE(loggingActive->text(), QTSystemView::selectionHint());
        QVERIFY(presetLabel->isHidden());
    }
}

void TestMainWindow::actionsPost_data()
{
    QTest::addColumn<int>("configured");
    QTest::addColumn<Act>("act");
    QTest::addColumn<QString>("operation"); // the ASystem operation, when not a command
    QTest::addColumn<int>("command");       // SystemCommand, -1 when none
    QTest::addColumn<QVariantList>("args");

    // An Act that clicks the centre of the window child with that object name.
    auto clickNamed = [](const char *name) -> Act {
        return [name](TestMainWindow *t) { clickCentre(t->child<QWidget>(name)); };
    };
    // Fails the row if the entry is missing or disabled; a QVERIFY here returns from the lambda
    // only, which is why actionsPost asks currentTestFailed() right after act.
    auto trigger = [](const QString &text) -> Act {
        return [text](TestMainWindow *t) {
            QAction *action = t->menuEntry(text);
            QVERIFY2(action, qPrintable(text));
            QVERIFY(action->isEnabled());
            action->trigger();
        };
    };
    auto none = QVariantList{};
    const QString limit = QStringLiteral(
        "You cannot add a new device because the maximum allowed limit has been reached.");

    // 19 audiogroups still allow ADD; with 20 the window shows the limit alert and posts no
    // command.
    QTest::newRow("ADD") << 19 << clickNamed("add") << "" << int(SystemCommand::StartAddInstrument)
                         << none;
    QTest::newRow("ADD with 20 configured") << 20 << clickNamed("add") << "showAlert" << -1
                                            << QVariantList{limit};
    // Three audiogroups, all on meter0, so rows 0 and 2 are pgm0 and pgm2.
    QTest::newRow("DELETE two rows")
        << 3
        << Act([](TestMainWindow *t) {
               t->select({0, 2});
               clickCentre(t->child<QWidget>("remove"));
           })
        << "" << int(SystemCommand::RemoveAudiogroups)
        << pairArgs({{"meter0", "pgm0"}, {"meter0", "pgm2"}});
    QTest::newRow("DELETE with nothing selected")
        << 3 << clickNamed("remove") << "" << -1 << none;
    // A positive count leaves logging off, so the button reads START; -2 turns it on and the same
    // click asks STOP.
    QTest::newRow("START") << 2 << clickNamed("startStop") << ""
                           << int(SystemCommand::StartManualAcquisition) << none;
    QTest::newRow("STOP") << -2 << clickNamed("startStop") << ""
                          << int(SystemCommand::StopManualAcquisition) << none;
    QTest::newRow("automatic on")
        << 2 << Act([](TestMainWindow *t) { t->m_view->onAutoButtonClick(true); }) << ""
        << int(SystemCommand::StartAutoAcquisition) << none;
    QTest::newRow("automatic off")
        << 2 << Act([](TestMainWindow *t) { t->m_view->onAutoButtonClick(false); }) << ""
        << int(SystemCommand::StopAutoAcquisition) << none;
    // Row 1 is pgm1, which logs, so its box asks to disable; row 0 is pgm0, the one with logging
    // off, so its box asks to enable.
    QTest::newRow("logging box of a logging row")
        << 2 << Act([](TestMainWindow *t) { clickCheckBox(t->rowChild<QCheckBox>(1, "checkBox")); })
        << "" << int(SystemCommand::DisableAgLogging) << QVariantList{"meter0", "pgm1"};
    QTest::newRow("logging box of a row not logging")
        << 2 << Act([](TestMainWindow *t) { clickCheckBox(t->rowChild<QCheckBox>(0, "checkBox")); })
        << "" << int(SystemCommand::EnableAgLogging) << QVariantList{"meter0", "pgm0"};
    // The status light asks for the acquisition reset; the violation light below asks for the
    // violation reset.
    QTest::newRow("status light of a row")
        << 2 << Act([](TestMainWindow *t) {
               clickCentre(t->rowChild<QWidget>(1, "statusSemaphore"));
           })
        << "" << int(SystemCommand::ResetAgAcquisitionStatus) << QVariantList{"meter0", "pgm1"};
    QTest::newRow("violation light of a row")
        << 2 << Act([](TestMainWindow *t) {
               clickCentre(t->rowChild<QWidget>(0, "logSemaphore"));
           })
        << "" << int(SystemCommand::ResetAgViolationStatus) << QVariantList{"meter0", "pgm0"};
    QTest::newRow("audiogroup button, nothing to show")
        << 2 << Act([](TestMainWindow *t) {
               clickCentre(t->rowChild<QWidget>(0, "AgListButton"));
           })
        << "" << -1 << none;
    QTest::newRow("Import Log with 20 configured")
        << 20 << trigger("&Import Log") << "showAlert" << -1
        << QVariantList{QStringLiteral("Could not import log file because the max audiogroup "
                                       "count limit has been reached.")};
    QTest::newRow("Manage Backups") << 2 << trigger("&Manage Backups") << "showBackupManager"
                                    << -1 << none;
    // With one row selected the report gets that pair followed by the number; with none, only the
    // number.
    QTest::newRow("Generate Report with a selection")
        << 3
        << Act([trigger](TestMainWindow *t) {
               t->select({1});
               trigger("&Generate Report")(t);
           })
        << "" << int(SystemCommand::StartGenerateManualReport)
        << (pairArgs({{"meter0", "pgm1"}}) << qint64(21600000));
    QTest::newRow("Generate Report with nothing selected")
        << 3 << trigger("&Generate Report") << "" << int(SystemCommand::StartGenerateManualReport)
        << QVariantList{qint64(21600000)};
    // Quit and closing by the frame both come down to one close call, and the window stays shown.
    QTest::newRow("Quit") << 2 << trigger("&Quit") << "close" << -1 << none;
    QTest::newRow("closing by the frame")
        << 2 << Act([](TestMainWindow *t) { t->m_view->close(); }) << "close" << -1 << none;
    QTest::newRow("Settings") << 2 << trigger("&Settings") << ""
                              << int(SystemCommand::OpenSettings) << none;
    QTest::newRow("closing by the frame while the take-over question waits")
        << 2 << Act([](TestMainWindow *t) {
               // The question lives only inside the lambda and goes away when it returns.
               HijackRequestView question(kViewTypeHijackRequest, nullptr);
               question.onShowDialog(HijackPermissionRequest(QStringLiteral("meter0"), 1));
               QVERIFY(QTest::qWaitForWindowExposed(&question));
               // As the window manager asks it: a window blocked by a modal one is not asked.
               t->m_view->windowHandle()->close();
           })
        << "close" << -1 << none;
    // The alert names the path the guide was looked for at.
    QTest::newRow("Documentation, missing")
        << 2 << trigger("&Documentation") << "showAlert" << -1
        << QVariantList{QStringLiteral("The documentation file has been removed or is missing. "
                                       "It was looked for at %1")
                            .arg(documentationFilePath())};
    // The guide is there, but the desktop has nothing to show it with.
    QTest::newRow("Documentation, not opened")
        << 2 << Act([trigger](TestMainWindow *t) {
               // The guide file exists for the duration of this lambda only.
               KivTest::UnopenableGuide guide(documentationFilePath());
               QVERIFY(guide.isReady());
               trigger("&Documentation")(t);
               // The alert may arrive after the trigger returns, so the row waits up to 10 s for
               // any call.
               QTRY_VERIFY_WITH_TIMEOUT(!t->m_fake->callNames().isEmpty(), 10000);
           })
        << "showAlert" << -1
        << QVariantList{QStringLiteral("Could not open the documentation file on this desktop. "
                                       "The file is %1")
                            .arg(documentationFilePath())};
    QTest::newRow("About") << 2 << trigger("&About") << "showAboutWindow" << -1 << none;
}

void TestMainWindow::actionsPost()
{
    QFETCH(int, configured); // negative: that many with logging on for the whole system
    QFETCH(Act, act);
    QFETCH(QString, operation);
    QFETCH(int, command);
    QFETCH(QVariantList, args);

    // A negative count means that many audiogroups with the system-wide switch on: -2 gives two
    // with logging on.
    const SystemConfig config = configWithCount(qAbs(configured), configured < 0);
    m_fake->setCurrentConfig(config);
    push(config);
    // Taken before the act, to check afterwards that the click alone did not change the button or
    // the boxes.
    const QString startStopText = child<DoubleTextCheckboxButton>("startStop")->text();
    const QStringList boxes{rowChild<QCheckBox>(0, "checkBox")->isChecked() ? "on" : "off",
                            rowChild<QCheckBox>(1, "checkBox")->isChecked() ? "on" : "off"};
    // Calls from setting up the window are dropped; only those caused by the act are compared.
    m_fake->clearCalls();

    act(this);
    // A failed QVERIFY inside act only left the lambda; this stops the row before further checks.
    if (QTest::currentTestFailed())
        return;

    // A command wins over the operation column; with -1 the operation is used, and empty means no
    // call may reach the system.
    const QString expected =
        command >= 0 ? operationOf(static_cast<SystemCommand::Type>(command)) : operation;
    if (expected.isEmpty()) {
        QCOMPARE(m_fake->callNames(), QStringList());
    } else {
        // Exactly one call, so a doubled or extra request also fails.
        QCOMPARE(m_fake->callNames(), QStringList{expected});
        QCOMPARE(m_fake->lastCall(expected).args, args);
    }

    // Controls that stand for a state show the state, not the click.
    QCOMPARE(child<DoubleTextCheckboxButton>("startStop")->text(), startStopText);
    QCOMPARE(QStringList({rowChild<QCheckBox>(0, "checkBox")->isChecked() ? "on" : "off",
                          rowChild<QCheckBox>(1, "checkBox")->isChecked() ? "on" : "off"}),
             boxes);
    // Even the closing rows leave the window shown; closing is left to what the system does with
    // the call.
    QVERIFY(m_view->isVisible());
}

void TestMainWindow::alertBoxesStackAndCloseOnTheirOwn()
{
    m_controller->showAlertMessage(QStringLiteral("First"));
    m_controller->showAlertMessage(QStringLiteral("Second"), AlertSign::Information);
    // The boxes may appear after the calls return, hence the wait.
    QTRY_COMPARE(m_view->getOpenAlertBoxes().size(), 2);
    // QPointer lets the test see each box's deletion.
    QPointer<KIVAlertBox> first = m_view->getOpenAlertBoxes().at(0);
    QPointer<KIVAlertBox> second = m_view->getOpenAlertBoxes().at(1);
    QVERIFY(first->isVisible() && second->isVisible());
    QCOMPARE(first->findChild<QLabel *>("alertTextLabel")->text(), QStringLiteral("First"));
    QCOMPARE(second->findChild<QLabel *>("alertTextLabel")->text(), QStringLiteral("Second"));
    // Each under its own sign.
    const auto picture = [](KIVAlertBox *box) {
        return box->findChild<QLabel *>("alertIconlabel")->pixmap(Qt::ReturnByValue).toImage();
    };
    // Converted to the shown picture's format, so the comparison is of pixels and not of storage
    // formats.
    QCOMPARE(picture(first), QImage(":/dialog/dialog/IconMessageboxAlertYellow.png")
                                 .convertToFormat(picture(first).format()));
    QCOMPARE(picture(second), QImage(":/dialog/dialog/IconMessageboxInfoBlue.png")
                                  .convertToFormat(picture(second).format()));
    auto *ok = first->findChild<QPushButton *>("alertDismissButton");
    QCOMPARE(ok->text(), QStringLiteral("OK"));

    clickCentre(ok);
    // The box leaves the open list at once; its deletion comes later, hence the wait below.
    QCOMPARE(m_view->getOpenAlertBoxes(), QList<KIVAlertBox *>{second.data()});
    QTRY_VERIFY(first.isNull());
    QVERIFY(second->isVisible());
    clickCentre(second->findChild<QPushButton *>("alertDismissButton"));
    QTRY_VERIFY(second.isNull());
    QVERIFY(m_view->getOpenAlertBoxes().isEmpty());
}

void TestMainWindow::alertBoxOpensOverItsWindowAndAnswersReturn_data()
{
    // A null rectangle means no other window is used.
    QTest::addColumn<QRect>("usedWindow"); // the window in use; none: the main window
    QTest::addColumn<bool>("centred");     // else moved inside the screen
    QTest::newRow("main window") << QRect() << true;
    QTest::newRow("window in use") << QRect(100, 80, 400, 300) << true;
    // A window this close to the right edge cannot have a box centred on it that stays on the
    // screen.
    QTest::newRow("window at the screen's right edge") << QRect(560, 200, 240, 200) << false;
    QTest::newRow("window in use after its file dialog") << QRect(60, 40, 500, 400) << true;
}

void TestMainWindow::alertBoxOpensOverItsWindowAndAnswersReturn()
{
    QFETCH(QRect, usedWindow);
    QFETCH(bool, centred);
    // The main window at the screen's origin, so its centre is known.
    m_view->move(0, 0);
    QWidget other;
    QWidget *owner = m_view;
    if (!usedWindow.isNull()) {
        other.setGeometry(usedWindow);
        other.show();
        other.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &other);
        owner = &other;
    }
    // Only the "file dialog" row; the dialog is destroyed at the end of this block, before the
    // alert is asked for.
    if (QByteArray(QTest::currentDataTag()).endsWith("file dialog")) {
        // A dialog of the window took the focus and went away before the box came.
        QWidget dialog;
        dialog.setGeometry(700, 500, 100, 100);
        dialog.show();
        dialog.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &dialog);
    }
    m_controller->showAlertMessage(QStringLiteral("Export operation completed successfully"));
    QTRY_COMPARE(m_view->getOpenAlertBoxes().size(), 1);
    QPointer<KIVAlertBox> box = m_view->getOpenAlertBoxes().first();
    const QRect frame = box->frameGeometry();
    // Whatever the owner, the box lies fully within the usable screen area.
    QVERIFY(box->screen()->availableGeometry().contains(frame));
    const QPoint offCentre = frame.center() - owner->frameGeometry().center();
    // Always centred vertically on its owner within 1 px; horizontally only where the data row
    // says so, and otherwise flush with the screen's right edge.
    QVERIFY2(qAbs(offCentre.y()) <= 1, qPrintable(QString::number(frame.y())));
    if (centred)
        QVERIFY2(qAbs(offCentre.x()) <= 1, qPrintable(QString::number(frame.x())));
    else
        QCOMPARE(frame.right(), box->screen()->availableGeometry().right());

    // The keyboard is on OK at once, and Return answers it.
    auto *ok = box->findChild<QPushButton *>("alertDismissButton");
    QTRY_COMPARE(QApplication::activeWindow(), box.data());
    QCOMPARE(QApplication::focusWidget(), ok);
    QVERIFY(ok->isDefault());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Return closes the box at once; its deletion follows later.
    QVERIFY(m_view->getOpenAlertBoxes().isEmpty());
    QTRY_VERIFY(box.isNull());
}

void TestMainWindow::menuEntriesFollowTheWindowKind_data()
{
    QTest::addColumn<int>("viewType");
    QTest::addColumn<QStringList>("file");
    // The main window's File menu has Manage Backups where the audiogroup window has Export Log.
    QTest::newRow("main window")
        << int(kViewTypeSystem)
        << QStringList{"&Import Log", "&Manage Backups", "&Generate Report", "&Quit"};
    QTest::newRow("audiogroup window")
        << int(kViewTypeAg)
        << QStringList{"&Import Log", "&Export Log", "&Generate Report", "&Quit"};
}

void TestMainWindow::menuEntriesFollowTheWindowKind()
{
    QFETCH(int, viewType);
    QFETCH(QStringList, file);
    // Owns the placeholder window when another kind is checked; the main window stays owned by the
    // controller.
    std::unique_ptr<AView> other;
    AView *view = m_view;
    if (viewType != kViewTypeSystem) {
        other = std::make_unique<PlaceholderView>(static_cast<ViewType>(viewType), nullptr);
        view = other.get();
    }
    // The main window's own bar; any other kind gets a new NUVMenu built for it.
    NUVMenu *bar = view == m_view ? child<NUVMenu>("menuBar") : new NUVMenu(view);
    if (view != m_view)
        bar->setupMenus(view);

    // Lists entry texts in menu order, adding "(disabled)" after each disabled one, so an
    // unexpectedly disabled entry fails the comparison.
    auto texts = [](QMenu *menu) {
        QStringList list;
        for (QAction *action : menu->actions()) {
            list << action->text();
            if (!action->isEnabled())
                list << QStringLiteral("(disabled)");
        }
        return list;
    };
    QCOMPARE(bar->fileMenu()->title(), QStringLiteral("&File"));
    QCOMPARE(texts(bar->fileMenu()), file);
    QCOMPARE(texts(bar->editMenu()), QStringList{"&Settings"});
    QCOMPARE(texts(bar->helpMenu()), QStringList({"&Documentation", "&About"}));
    // The top-left corner of the bar holds a QLabel.
    QVERIFY(qobject_cast<QLabel *>(bar->cornerWidget(Qt::TopLeftCorner)));

    // The window's own entry reaches its signal within the trigger.
    if (viewType == kViewTypeAg) {
        QSignalSpy exports(view, &AView::menuExportLog);
        // Entry 1 of the audiogroup window's File menu is "&Export Log", per the data row.
        bar->fileMenu()->actions().at(1)->trigger();
        QCOMPARE(exports.count(), 1);
    }
}

KIV_TEST_MAIN_WITH_CHILD_ROWS(TestMainWindow, QApplication)
#include "tst_mainwindow.moc"
