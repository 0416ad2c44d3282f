// The whole program in a child process, logging from the meter simulator in this one, and
// ended by the signals a desktop session, systemd or a terminal send, or by the loss of its
// display; a second start on its data folder is refused.
#include <KivTest.h>

#include <ASystem.h>
#include <KivProgram.h>
#include <KivUtils.h>
#include <MeterSimulator.h>
#include <SystemConfigXml.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>

namespace {

const QString kInstrument = QStringLiteral("SimMeter");
const QStringList kGroups{QStringLiteral("Program 1"), QStringLiteral("Program 2")};
// How long a start or a few batches may take: far beyond any machine's pace, sanitizers and
// load included, since only a fault exhausts it.
constexpr int kStartBoundMs = 120000;
// How long a removed data folder may go unnoticed: it is looked for every 5 s.
constexpr int kNoticeBoundMs = 60000;
// How long a whole case may take, programs that do not end included (they are killed): one
// broken case fails alone, well within the time CTest gives the whole test (four times as
// long with the sanitizers).
#ifdef KIV_SANITIZED
constexpr int kCaseBoundMs = 4 * 150000;
#else
constexpr int kCaseBoundMs = 150000;
#endif

QString dataFile(const QString &name)
{
    return getDataFolderFilePath(name);
}

// A link to the home folder, beside it.
QString homeLink()
{
    return QDir::homePath() + QStringLiteral(".link");
}

// A display of a number no X server serves.
QString unreachableDisplay(int from = 900)
{
    int unused = from;
    while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(unused)))
        ++unused;
    return QStringLiteral(":%1").arg(unused);
}

// The program itself. While the file "hold" exists its GUI thread is kept busy for 5 s
// ("held" says so), as a stuck window would keep it.
int childRunner(const QString &, int argc, char **argv)
{
    ProgramHooks hooks;
    hooks.started = [](System &) {
        auto *poll = new QTimer(QCoreApplication::instance());
        QObject::connect(poll, &QTimer::timeout, [] {
            if (!QFile::exists(dataFile(QStringLiteral("hold"))))
                return;
            QFile::remove(dataFile(QStringLiteral("hold")));
            QFile held(dataFile(QStringLiteral("held")));
            if (held.open(QIODevice::WriteOnly))
                held.close();
            QThread::sleep(5);
        });
        poll->start(20);
    };
    return runProgram(argc, argv, hooks);
}

} // namespace

class StopSignalsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void signalClosesInOrder_data();
    void signalClosesInOrder();
    void secondSignalEndsAtOnce();
    void secondStartIsRefused_data();
    void secondStartIsRefused();
    void startAfterKillIsNotBlocked();
    void startWithoutDisplayEnds_data();
    void startWithoutDisplayEnds();

private:
    // Starts the program with these extra environment entries and waits until it logs, or
    // without logging until its start-up is complete.
    void startLogging(const QStringList &env = {}, bool logging = true);
    std::unique_ptr<QProcess> startProgram(const QStringList &env = {},
                                           const QStringList &arguments = {});
    // Takes the data folder away at once, as a removal does for the program.
    void removeDataFolder();
    // The first program has made the removed folder again, with what it holds.
    void verifyFolderBack(bool logging);
    // Waits of a case, no longer than what is left of its bound (a QTRY_ macro that fails
    // waits twice its time again, to tell whether more would have helped).
    bool waitFor(const std::function<bool()> &condition, int timeoutMs) const
    {
        return QTest::qWaitFor(condition,
                               int(std::min<qint64>(timeoutMs, m_caseEnd.remainingTime())));
    }
    bool ended(const QProcess &program, int timeoutMs) const
    {
        return waitFor([&program] { return program.state() == QProcess::NotRunning; },
                       timeoutMs);
    }
    // An X server of its own for the program; its display number, or -1.
    int startDisplay();
    QByteArray log() const;
    QStringList journals() const;
    // Waits for the log to hold the text; false after timeoutMs.
    bool waitForLog(const QByteArray &text, int timeoutMs) const;

    std::unique_ptr<MeterSimulator> m_meter;
    std::unique_ptr<QProcess> m_program;
    std::unique_ptr<QProcess> m_display;
    QDeadlineTimer m_caseEnd;
};

void StopSignalsTest::init()
{
    m_caseEnd.setRemainingTime(kCaseBoundMs);
    QDir(getDataFolderPath()).removeRecursively();
    QVERIFY(createDataFolder());
    m_meter = std::make_unique<MeterSimulator>();
    m_meter->setInstrumentName(kInstrument);
    m_meter->setPassword(QStringLiteral("pw"));
    m_meter->setAudioGroupNames(kGroups);
    // Outlasts a step of this computer's clock, which the stamps follow.
    m_meter->setHistoryMs(120000);
    QVERIFY(m_meter->listen());
}

void StopSignalsTest::cleanup()
{
    if (m_program && m_program->state() != QProcess::NotRunning) {
        m_program->kill();
        m_program->waitForFinished(5000);
    }
    m_program.reset();
    if (m_display) {
        m_display->kill();
        m_display->waitForFinished(5000);
        m_display.reset();
    }
    m_meter.reset();
    // Never through the link: that would empty the home folder.
    const QString link = homeLink();
    if (QFileInfo(link).isSymLink())
        QFile::remove(link);
    else
        QDir(link).removeRecursively();
}

QByteArray StopSignalsTest::log() const
{
    QFile file(dataFile(QStringLiteral("log.txt")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool StopSignalsTest::waitForLog(const QByteArray &text, int timeoutMs) const
{
    return waitFor([this, &text] { return log().contains(text); }, timeoutMs);
}

QStringList StopSignalsTest::journals() const
{
    return QDir(getDataFolderPath()).entryList({QStringLiteral("*-wal")}, QDir::Files);
}

void StopSignalsTest::startLogging(const QStringList &env, bool logging)
{
    SystemConfig config;
    config.setAutoStartLogging(logging);
    config.setManualAcquisitionOn(logging);
    config.setAcquisitionTimeout(500);
    InstrumentConfig instrument(kInstrument);
    instrument.setIpAdr(m_meter->hostUrl());
    instrument.setPort(QString::number(m_meter->port()));
    instrument.setPass(QStringLiteral("pw"));
    instrument.setConfigurationID(m_meter->configurationId());
    QList<AgConfig> groups;
    for (const QString &name : kGroups) {
        AgConfig group;
        group.setName(name);
        group.setHasLoggingEnabled(true);
        groups.append(group);
    }
    instrument.setAgConfigs(groups);
    config.setInstruments({instrument});
    QCOMPARE(saveSystemConfigToFile(config, QStringLiteral("_config.xml")), 0);

    m_program = startProgram(env);
    QVERIFY(m_program);
    if (!logging) {
        QVERIFY2(waitFor([this] { return log().contains("InstrumentManager async unpause"); },
                         kStartBoundMs),
                 log().right(2000).constData());
        return;
    }
    // Both audiogroups store batches, with their journals open.
    QVERIFY2(waitFor(
                 [this] {
                     return log().count("success:") >= 4 && journals().size() == kGroups.size();
                 },
                 kStartBoundMs),
             log().right(2000).constData());
}

std::unique_ptr<QProcess> StopSignalsTest::startProgram(const QStringList &env,
                                                        const QStringList &arguments)
{
    auto program = std::make_unique<QProcess>();
    program->setProcessChannelMode(QProcess::MergedChannels);
    if (!KivTest::startChild(*program, QStringLiteral("program"), env, arguments))
        return nullptr;
    return program;
}

void StopSignalsTest::removeDataFolder()
{
    // Moved away first (a rename is atomic): the program may write into the folder while
    // it is being removed, but makes nothing new in the folder moved.
    const QString away = getDataFolderPath() + QStringLiteral(".removed");
    QDir(away).removeRecursively();
    QVERIFY(QDir().rename(getDataFolderPath(), away));
    QVERIFY(waitFor([&away] { return QDir(away).removeRecursively(); }, 10000));
}

int StopSignalsTest::startDisplay()
{
    const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (server.isEmpty())
        return -1;
    m_display = std::make_unique<QProcess>();
    // It picks a free display and writes its number to standard output.
    m_display->start(server, {QStringLiteral("-displayfd"), QStringLiteral("1"),
                              QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                              QStringLiteral("-screen"), QStringLiteral("0"),
                              QStringLiteral("1280x1024x24")});
    QElapsedTimer timer;
    timer.start();
    while (!m_display->canReadLine() && m_display->state() != QProcess::NotRunning &&
           timer.elapsed() < 20000)
        m_display->waitForReadyRead(100);
    bool ok = false;
    const int number = m_display->readLine().trimmed().toInt(&ok);
    return ok ? number : -1;
}

void StopSignalsTest::signalClosesInOrder_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("SIGTERM") << int(SIGTERM) << QByteArray("SIGTERM");
    QTest::newRow("SIGINT") << int(SIGINT) << QByteArray("SIGINT");
    QTest::newRow("SIGHUP") << int(SIGHUP) << QByteArray("SIGHUP");
    // A logout or a dropped remote session: the program's X server ends.
    QTest::newRow("display lost") << 0 << QByteArray("Display connection lost (The X11");
}

void StopSignalsTest::signalClosesInOrder()
{
    QFETCH(int, signalNumber);
    QFETCH(QByteArray, name);
    if (signalNumber == 0) {
        const int display = startDisplay();
        if (display < 0)
            QSKIP("No X server (Xvfb) to take away");
        startLogging({QStringLiteral("QT_QPA_PLATFORM=xcb"),
                      QStringLiteral("DISPLAY=:%1").arg(display)});
        m_display->terminate();
    } else {
        startLogging();
        QCOMPARE(::kill(static_cast<pid_t>(m_program->processId()), signalNumber), 0);
    }
    QVERIFY(ended(*m_program, kStartBoundMs));
    KIV_VERIFY_CHILD(m_program->exitStatus() == QProcess::NormalExit && m_program->exitCode() == 0,
                     *m_program);
    const QByteArray text = log();
    QVERIFY2(text.contains(name + (signalNumber != 0 ? " received; closing" : "")),
             text.right(2000).constData());
    QVERIFY2(text.contains("SystemController loop ended"), text.right(2000).constData());
    QCOMPARE(QDir(getDataFolderPath()).entryList({QStringLiteral("CRASH_DUMP_*")}), QStringList());
    for (const QString &group : kGroups)
        QVERIFY(text.contains(
            QStringLiteral("AgController[%1][%2] loop ended").arg(kInstrument, group).toUtf8()));
    // Every audiogroup file was closed: its journal is gone.
    QCOMPARE(journals(), QStringList());
}

void StopSignalsTest::secondSignalEndsAtOnce()
{
    startLogging();
    // The GUI thread is busy: the close cannot even begin, yet the second signal is heard.
    QFile hold(dataFile(QStringLiteral("hold")));
    QVERIFY(hold.open(QIODevice::WriteOnly));
    hold.close();
    QVERIFY(waitFor([] { return QFile::exists(dataFile(QStringLiteral("held"))); },
                    kStartBoundMs));
    const auto pid = static_cast<pid_t>(m_program->processId());
    QCOMPARE(::kill(pid, SIGTERM), 0);
    QVERIFY2(waitForLog("SIGTERM received; closing", kStartBoundMs),
             log().right(2000).constData());
    QCOMPARE(::kill(pid, SIGTERM), 0);
    // Well before the closing dialog's 30 s limit, whatever the machine's speed.
    QVERIFY(ended(*m_program, 15000));
    KIV_VERIFY_CHILD(m_program->exitStatus() == QProcess::NormalExit && m_program->exitCode() == 0,
                     *m_program);
    const QByteArray text = log();
    QVERIFY2(text.contains("SIGTERM received again; ending at once"), text.right(2000).constData());
    QVERIFY(!text.contains("SystemController loop ended"));
}

void StopSignalsTest::secondStartIsRefused_data()
{
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<bool>("folderRemoved");
    // Started right after the removal, before the first program has made the folder again.
    QTest::addColumn<bool>("atOnce");
    QTest::addColumn<bool>("logging");
    // The first is started through a link to the home folder, which is then removed: it makes
    // its folder again where the link was, and lets the lock file at the link's target go.
    QTest::addColumn<bool>("linkRemoved");
    QTest::newRow("no windows") << QStringList() << false << false << true << false;
    // A display no X server serves: the box cannot show, the status holds.
    QTest::newRow("display not reachable")
        << QStringList{QStringLiteral("QT_QPA_PLATFORM="),
                       QStringLiteral("DISPLAY=") + unreachableDisplay()}
        << false << false << true << false;
    // The lock file goes with the folder; the first holds the lock again once it is made again,
    // whether a store or the watch of the idle program finds it gone.
    QTest::newRow("folder removed while logging")
        << QStringList() << true << false << true << false;
    QTest::newRow("folder removed while idle") << QStringList() << true << false << false << false;
    QTest::newRow("folder removed, second start at once")
        << QStringList() << true << true << false << false;
    // Only the key on the path with its links resolved is left to refuse a start at the target.
    QTest::newRow("first started through a link, link removed")
        << QStringList() << false << false << false << true;
}

void StopSignalsTest::secondStartIsRefused()
{
    QFETCH(QStringList, env);
    QFETCH(bool, folderRemoved);
    QFETCH(bool, atOnce);
    QFETCH(bool, logging);
    QFETCH(bool, linkRemoved);
    const QString link = homeLink();
    if (linkRemoved)
        QVERIFY(QFile::link(QDir::homePath(), link));
    startLogging(linkRemoved ? QStringList{QStringLiteral("HOME=") + link} : QStringList(),
                 logging);
    if (linkRemoved) {
        QVERIFY(QFile::remove(link));
        QVERIFY(waitFor(
            [&link] {
                QFile log(link + QStringLiteral("/Documents/NUV/KIV/log.txt"));
                return log.open(QIODevice::ReadOnly) && log.readAll().contains("is written again");
            },
            kNoticeBoundMs));
    }
    if (folderRemoved)
        removeDataFolder();
    if (folderRemoved && !atOnce) {
        verifyFolderBack(logging);
        if (QTest::currentTestFailed())
            return;
    }
    const QByteArray firstEntries = log();
    const int logins = m_meter->requestCount(QStringLiteral("/login"));
    std::unique_ptr<QProcess> second = startProgram(env);
    QVERIFY(second);
    QVERIFY(ended(*second, kStartBoundMs));
    KIV_VERIFY_CHILD(second->exitStatus() == QProcess::NormalExit &&
                         second->exitCode() == kAlreadyRunningExitCode,
                     *second);
    const QString said = QString::fromUtf8(second->readAll());
    QVERIFY2(said.contains(QStringLiteral("already running on the data folder %1")
                               .arg(QDir::toNativeSeparators(getDataFolderPath()))),
             qPrintable(said));
    if (atOnce) {
        verifyFolderBack(logging);
        if (QTest::currentTestFailed())
            return;
    }

    // The first logs on undisturbed, into the log it began.
    QCOMPARE(m_program->state(), QProcess::Running);
    if (logging) {
        const int stored = log().count("success:");
        QVERIFY(waitFor([&] { return log().count("success:") >= stored + 4; }, kStartBoundMs));
    }
    QVERIFY(log().startsWith(firstEntries));
    QCOMPARE(m_meter->requestCount(QStringLiteral("/login")), logins);
}

void StopSignalsTest::verifyFolderBack(bool logging)
{
    // Told in the new log, with the configuration in use written again.
    QVERIFY(waitFor(
        [this] {
            return log().contains("was removed while in use") && log().contains("is written again");
        },
        kNoticeBoundMs));
    if (logging)
        QVERIFY(
            waitFor([this] { return log().contains("removed or replaced while in use, is back"); },
                    kNoticeBoundMs));
    QFile config(dataFile(QStringLiteral("_config.xml")));
    QVERIFY(config.open(QIODevice::ReadOnly));
    QVERIFY(config.readAll().contains(QStringLiteral("Name=\"%1\"").arg(kInstrument).toUtf8()));
    QVERIFY(QFile::exists(dataFile(QStringLiteral("kiv.lock"))));
}

void StopSignalsTest::startAfterKillIsNotBlocked()
{
    startLogging();
    m_program->kill();
    QVERIFY(ended(*m_program, 10000));
    QVERIFY(QFile::exists(dataFile(QStringLiteral("kiv.lock"))));
    // So that only the new start's entries count.
    QVERIFY(QFile::remove(dataFile(QStringLiteral("log.txt"))));
    startLogging();
    QCOMPARE(m_program->state(), QProcess::Running);
}

void StopSignalsTest::startWithoutDisplayEnds_data()
{
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("display");
    const QString display = unreachableDisplay();
    QTest::newRow("DISPLAY") << QStringList{QStringLiteral("QT_QPA_PLATFORM="),
                                            QStringLiteral("DISPLAY=") + display}
                             << QStringList() << display;
    // The toolkit takes an option with two dashes as with one.
    QTest::newRow("--platform") << QStringList{QStringLiteral("DISPLAY=") + display}
                                << QStringList{QStringLiteral("--platform"), QStringLiteral("xcb")}
                                << display;
    QTest::newRow("--display") << QStringList{QStringLiteral("QT_QPA_PLATFORM="),
                                              QStringLiteral("DISPLAY=") + unreachableDisplay(950)}
                               << QStringList{QStringLiteral("--display"), display} << display;
    // There "--display" is the title's value: the environment's display is the one tried.
    QTest::newRow("-title --display")
        << QStringList{QStringLiteral("QT_QPA_PLATFORM="),
                       QStringLiteral("DISPLAY=") + unreachableDisplay(950)}
        << QStringList{QStringLiteral("-title"), QStringLiteral("--display"), display}
        << unreachableDisplay(950);
}

void StopSignalsTest::startWithoutDisplayEnds()
{
    QFETCH(QStringList, env);
    QFETCH(QStringList, arguments);
    QFETCH(QString, display);
    QVERIFY(QDir(getDataFolderPath()).removeRecursively());
    std::unique_ptr<QProcess> program = startProgram(env, arguments);
    QVERIFY(program);
    QVERIFY(ended(*program, kStartBoundMs));
    KIV_VERIFY_CHILD(program->exitStatus() == QProcess::NormalExit &&
                         program->exitCode() == kNoDisplayExitCode,
                     *program);
    const QString said = QString::fromUtf8(program->readAll());
    QVERIFY2(said.contains(QStringLiteral("the display %1 cannot be reached").arg(display)),
             qPrintable(said));
    // Neither a crash dump nor a data folder of its own.
    QVERIFY(!QFileInfo::exists(getDataFolderPath()));
}

KIV_TEST_MAIN_WITH(StopSignalsTest, QApplication, childRunner)

#include "tst_stopsignals.moc"
