/*
 * Runs the program's system inside a test process and observes it. RecordingSystem wraps System
 * and records, under one mutex, the alerts shown and raised, the please-wait texts and, for each
 * configuration applied, whether all instruments were paused. SystemHarness writes a configuration
 * into a fresh data folder, installs a RecordingSystem as the ASystem instance and polls its
 * controller to wait for start, idle, cycles or applied changes. SimulatedMeter serves meter data
 * from its own thread on a loopback address tied to this process, and the sqlite helpers read back
 * what the program stored.
 */
#include "SystemHarness.h"

#include <Alert.h>
#include <AddInstrumentViewController.h>
#include <Command.h>
#include <ConfirmationViewController.h>
#include <GUIFactory.h>
#include <InstrumentManager.h>
#include <KivUtils.h>
#include <SystemConfigXml.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTimer>
#include <QtTest>

#include <sqlite3.h>

void RecordingSystem::showAlert(const QString &text, AlertSign sign)
{
    {
        QMutexLocker lock(&m_mutex);
        m_alerts.append(text);
    }
    // The text is recorded inside its own scope, so the base class shows the alert without the
    // mutex held.
    System::showAlert(text, sign);
}

void RecordingSystem::setSystemConfig(const SystemConfig &config)
{
    InstrumentManager *manager = getInstrumentManager();
    // With no instrument manager yet, the configuration counts as applied while paused;
    // applyAndWait waits on the number of these entries.
    const bool paused = !manager || manager->areAllPaused();
    {
        QMutexLocker lock(&m_mutex);
        m_paused.append(paused);
    }
    System::setSystemConfig(config);
}

void RecordingSystem::addAlert(const Alert &alert)
{
    {
        QMutexLocker lock(&m_mutex);
        m_raised.append(alert.getDescription());
    }
    System::addAlert(alert);
}

QStringList RecordingSystem::raisedAlerts() const
{
    QMutexLocker lock(&m_mutex);
    return m_raised;
}

QStringList RecordingSystem::alerts() const
{
    QMutexLocker lock(&m_mutex);
    return m_alerts;
}

QStringList RecordingSystem::pleaseWaitTexts() const
{
    QMutexLocker lock(&m_mutex);
    return m_pleaseWait;
}

void RecordingSystem::recordPleaseWait(const QString &text)
{
    QMutexLocker lock(&m_mutex);
    m_pleaseWait.append(text);
}

QList<bool> RecordingSystem::pausedWhenApplied() const
{
    QMutexLocker lock(&m_mutex);
    return m_paused;
}

SimulatedMeter::SimulatedMeter(int index) : m_meter(new MeterSimulator), m_address(addressOf(index))
{
    // Stamps follow this computer's clock, which a CI machine was seen to step 23 s ahead:
    // a history of 20 s then lost samples the program had not yet been late for.
    m_meter->setHistoryMs(120000);
    // From here on the meter lives on m_thread, and it is deleted through deleteLater once that
    // thread finishes.
    m_meter->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_meter, &QObject::deleteLater);
    m_thread.start();
}

SimulatedMeter::~SimulatedMeter()
{
    // The meter is closed before the thread is told to quit, and wait() blocks until the thread
    // has ended.
    m_meter->close();
    m_thread.quit();
    m_thread.wait();
}

bool SimulatedMeter::listen(quint16 port)
{
    return m_meter->listen(QHostAddress(m_address), port);
}

QString SimulatedMeter::addressOf(int index)
{
    // Any 127.x address is this machine; one of our own keeps clear of other tests.
    const qint64 pid = QCoreApplication::applicationPid();
    // Example: pid 12345 gives 127.165.63.x (12345 % 200 + 20 = 165, 12345 / 200 % 250 + 2 = 63),
    // with x = index + 2, so index 0 ends in .2.
    return QStringLiteral("127.%1.%2.%3")
        .arg(pid % 200 + 20)
        .arg(pid / 200 % 250 + 2)
        .arg(index + 2);
}

bool SimulatedMeter::canListenOnPort80()
{
    QTcpServer probe;
    // Index -1 gives a last octet of 1; binding port 80 there tells whether this process may
    // listen on that port at all.
    return probe.listen(QHostAddress(addressOf(-1)), 80);
}

SystemHarness::SystemHarness() = default;

SystemHarness::~SystemHarness()
{
    stop();
}

void SystemHarness::initGui()
{
    GUIFactory::getInstance()->init();
}

namespace {
#ifdef KIV_SANITIZED
// Under the sanitizers each audiogroup takes seconds to start; 20 of them need more.
constexpr int kStartLimitMs = 120000;
#else
// The limit for restart's wait until the system runs and has an instrument manager.
constexpr int kStartLimitMs = 15000;
#endif
} // namespace

bool SystemHarness::start(const SystemConfig &config, const std::function<void()> &prepare)
{
    stop();
    // Each start begins with an empty data folder, so nothing from an earlier run is read back.
    QDir(getDataFolderPath()).removeRecursively();
    if (!createDataFolder() || saveSystemConfigToFile(config, QStringLiteral("_config.xml")) != 0)
        return false;
    // prepare runs after the configuration is written but before the system starts, so it can add
    // files the system finds when it starts.
    if (prepare)
        prepare();
    return restart();
}

bool SystemHarness::restart()
{
    stop();
    // The closing sequence quits the application, which in a process without its event loop
    // makes every later dialog's own loop end at once; a loop of the application's own
    // clears that again.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    m_system = std::make_unique<RecordingSystem>();
    RecordingSystem *system = m_system.get();
    // The instance is set before start, so code that reaches the system through ASystem finds this
    // one.
    ASystem::setInstance(system);
    QObject::connect(system->getAddInstrumentViewController(),
                     &AddInstrumentViewController::showPleaseWaitDialog,
                     [system](const QString &text) { system->recordPleaseWait(text); });
    QObject::connect(system->getConfirmationViewController(),
                     &ConfirmationViewController::showPleaseWait,
                     [system](const QString &text) { system->recordPleaseWait(text); });
    system->start();
    // True only when, within the limit, the controller is running and the instrument manager
    // exists.
    return QTest::qWaitFor(
        [system] {
            return system->getSystemController()->getState() == SystemController::StateRunning &&
                   system->getInstrumentManager();
        },
        kStartLimitMs);
}

bool SystemHarness::stop()
{
    if (!m_system)
        return true;
    m_system->close();
    SystemController *controller = m_system->getSystemController();
    // Waits up to 30 s; if the controller has not finished, the system is kept and false is
    // returned, so a later stop can try again.
    const bool ended = QTest::qWaitFor([controller] { return controller->isFinished(); }, 30000);
    // The closing dialog learns of the end through a queued signal.
    QCoreApplication::processEvents();
    if (ended) {
        ASystem::setInstance(nullptr);
        m_system.reset();
    }
    return ended;
}

bool SystemHarness::waitForAlert(const QString &text, int timeoutMs) const
{
    RecordingSystem *system = m_system.get();
    return system &&
           QTest::qWaitFor([system, &text] { return system->alerts().contains(text); }, timeoutMs);
}

bool SystemHarness::waitForIdle(int timeoutMs) const
{
    RecordingSystem *system = m_system.get();
    return system &&
           QTest::qWaitFor(
               [system] {
                   return system->getSystemController()->getConfigController().operationCount() ==
                          0;
               },
               timeoutMs);
}

bool SystemHarness::waitForCycles(int cycles, int timeoutMs) const
{
    RecordingSystem *system = m_system.get();
    if (!system)
        return false;
    SystemController *controller = system->getSystemController();
    // A cycle takes every command queued when it begins and steps after them: a command
    // posted once the one before was taken is taken only after that cycle's step. A status
    // refresh changes nothing.
    for (int i = 0; i <= cycles; ++i) {
        if (controller->enqueue(new Command(SystemCommand::RequestStatusRefresh)) != 0 ||
            !QTest::qWaitFor([controller] { return controller->queuedCount() == 0; }, timeoutMs))
            return false;
    }
    // Delivers the events that the cycles posted to this thread before returning.
    QCoreApplication::processEvents();
    return true;
}

bool SystemHarness::applyAndWait(const std::function<int()> &post, int operations) const
{
    RecordingSystem *system = m_system.get();
    if (!system)
        return false;
    // Counts the configurations applied before post; with 3 before and operations 2, it waits up
    // to 20 s for 5 entries, then for idle.
    const int before = system->pausedWhenApplied().size();
    if (post() != 0)
        return false;
    // A change is applied while its operation is still queued, so idle means it has ended.
    return QTest::qWaitFor(
               [system, before, operations] {
                   return system->pausedWhenApplied().size() >= before + operations;
               },
               20000) &&
           waitForIdle();
}

SystemConfig SystemHarness::storedConfig()
{
    return loadSystemConfigFromFile(QStringLiteral("_config.xml"));
}

namespace {

template <typename RowFn> bool query(const QString &path, const char *sql, RowFn row)
{
    sqlite3 *db = nullptr;
    // Opened read-only so the check never changes the program's database; a failed open may still
    // return a handle, which sqlite3_close frees.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    // Waits up to 2 s while the program holds a lock, instead of failing at once.
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt *statement = nullptr;
    bool ok = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK;
    while (ok && sqlite3_step(statement) == SQLITE_ROW)
        row(statement);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    // Returns whether the statement could be prepared; the rows are passed to row in order.
    return ok;
}

} // namespace

QList<qint64> storedTimestamps(const QString &path)
{
    QList<qint64> stamps;
    // A database that cannot be opened gives an empty list.
    query(path, "SELECT timestamp FROM AgDataZoomLevel0 ORDER BY timestamp",
          [&stamps](sqlite3_stmt *s) { stamps.append(sqlite3_column_int64(s, 0)); });
    return stamps;
}

QString gapsOrDuplicates(const QString &path)
{
    const QList<qint64> stamps = storedTimestamps(path);
    for (int i = 1; i < stamps.size(); ++i) {
        if (stamps[i] - stamps[i - 1] != 100)
            return QStringLiteral("%1: %2 then %3")
                .arg(QFileInfo(path).fileName())
                .arg(stamps[i - 1])
                .arg(stamps[i]);
    }
    return QString();
}

QString storedConfigText(const QString &path)
{
    QString text;
    // Reads only the newest row by timestamp; if there is no row, the text stays empty.
    query(path, "SELECT rawXml FROM config ORDER BY timestamp DESC LIMIT 1",
          [&text](sqlite3_stmt *s) {
              text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
          });
    return text;
}
