/*
 * Helpers that the tests share: a separate home folder, line recorders usable from any thread,
 * this process's children as /proc shows them, and the process log kept in a file or in memory.
 * The main path reruns the test executable as a child. startChild sets KIV_CHILD_SCENARIO and
 * sends the sanitizers' reports to a file prefix stored as a property of the QProcess. runChild
 * waits for the child and collects its output and reports, and childFailure turns them into a
 * short message while writing the full account to stderr. withFileSizeLimit and UnopenableGuide
 * fake a full disk and a desktop that cannot open a file.
 */
#include "KivTest.h"

#include <ORQLogging.h>

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/wait.h>

namespace KivTest {

void isolateHome()
{
    // Falls back to /tmp when TMPDIR is unset or empty; nothing here removes the folder, so it
    // stays for the rest of the process.
    QByteArray base = qgetenv("TMPDIR");
    if (base.isEmpty())
        base = "/tmp";
    QByteArray pattern = base + "/kivhome.XXXXXX";
    // mkdtemp replaces the trailing XXXXXX inside the buffer itself and creates the folder with
    // owner-only access; a null result means no folder was made.
    char *dir = mkdtemp(pattern.data());
    if (!dir)
        qFatal("cannot create a temporary home");
    const QByteArray home(dir);
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    qputenv("XDG_CACHE_HOME", home + "/.cache");
    // Only Documents and .config are created here; the data and cache folders named above are left
    // for the program to create.
    QDir().mkpath(QString::fromLocal8Bit(home + "/Documents"));
    QDir().mkpath(QString::fromLocal8Bit(home + "/.config"));
}

void LineRecorder::add(const QString &line)
{
    QMutexLocker lock(&m_mutex);
    m_lines << line;
}

QStringList LineRecorder::lines() const
{
    QMutexLocker lock(&m_mutex);
    return m_lines;
}

QStringList LineRecorder::take()
{
    QMutexLocker lock(&m_mutex);
    QStringList lines;
    // Swapping under the lock hands over every line and empties the list in one step, so a line
    // added meanwhile goes into either this result or the next one, never both or neither.
    lines.swap(m_lines);
    return lines;
}

QList<QPair<int, QChar>> childProcesses()
{
    QList<QPair<int, QChar>> found;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        const int pid = entry.toInt(&numeric);
        if (!numeric)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        // A process may end between the directory listing and this read; its entry is then
        // skipped.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks, so read after its ')'.
        const QString text = QString::fromLatin1(stat.readAll());
        // Example: "123 (a b) S 456 ..." becomes the fields "S", "456", ..., so field 0 is the
        // state letter and field 1 is the parent pid compared with this process's pid.
        const QStringList fields =
            text.mid(text.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
        if (fields.size() > 1 && fields.at(1) == self)
            found << qMakePair(pid, fields.at(0).at(0));
    }
    return found;
}

QString childScenario() { return QString::fromLocal8Bit(qgetenv("KIV_CHILD_SCENARIO")); }

bool rowRunsInChild(bool largerText, int logicalDpi, const QStringList &extraEnv)
{
    // The row stays here when its size matches this application's: with logicalDpi 96, a row with
    // largerText false stays and one with true goes to a child; with 144 it is the other way
    // round.
    if ((logicalDpi >= 144) == largerText)
        return false;
    // Already in a child and still at the wrong size: running again would start children without
    // end, so the row fails instead.
    if (!childScenario().isEmpty()) {
        QTest::qFail("the child's application does not draw at the row's text size", __FILE__,
                     __LINE__);
        return true;
    }
    // The scenario is "function:tag", which runChildRow passes to qExec as the only row to run.
    const QString row = QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char(':') +
                        QString::fromLatin1(QTest::currentDataTag());
    // The child gets 60 s; a row that hangs ends as not finished and fails through childFailure.
    const ChildResult child = runChild(row, 60000, extraEnv);
    if (!child.finished || child.exitCode != 0)
        QTest::qFail(childFailure(child).constData(), __FILE__, __LINE__);
    return true;
}

QString logPath()
{
    // Created on the first call and deleted with the process's statics at exit, so each test
    // process logs into a file of its own.
    static QTemporaryDir dir;
    return dir.filePath(QStringLiteral("log.txt"));
}

void startLog(int level)
{
    // The static is built only on the first call, using the path at that time; later calls only
    // change the threshold.
    static ORQ::CORQExeLogging setup(logPath().toLocal8Bit().constData());
    ORQ::setLogLevel(level);
}

QByteArray readLog()
{
    QFile file(logPath());
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

class CapturingWriter : public ORQ::CORQWriter
{
public:
    explicit CapturingWriter(CapturedLog *log) : m_log(log) {}
    // The level is ignored, so every text the logger passes on is kept.
    void write(int, const std::string &text) override
    {
        m_log->append(QString::fromStdString(text));
    }

private:
    CapturedLog *m_log;
};

QStringList CapturedLog::lines() const
{
    QMutexLocker lock(&m_mutex);
    return m_lines;
}

int CapturedLog::count(const QString &needle) const
{
    QMutexLocker lock(&m_mutex);
    int n = 0;
    for (const QString &line : m_lines)
        n += line.contains(needle) ? 1 : 0;
    return n;
}

void CapturedLog::append(const QString &line)
{
    QMutexLocker lock(&m_mutex);
    m_lines.append(line);
}

CapturedLog *captureLog()
{
    // The lambda runs once, on the first call; neither the logger nor the CapturedLog is freed, so
    // the returned pointer stays valid for the life of the process.
    static CapturedLog *log = [] {
        auto *captured = new CapturedLog();
        auto *logger = new ORQ::CORQLogger();
        logger->addWriter(new CapturingWriter(captured));
        logger->setLogLevel(4);
        ORQ::gLogger.store(logger);
        return captured;
    }();
    return log;
}

namespace {

const char kSanitizerLogProperty[] = "kivSanitizerLog";

// Where a child's sanitizers write: "<prefix>.<pid>" for it and each process it starts.
QString nextSanitizerLogPrefix()
{
    static QTemporaryDir dir;
    static QAtomicInt count;
    // fetchAndAddRelaxed returns the value from before the add, so the prefixes run child-0,
    // child-1 and so on, a distinct one for each call even across threads.
    return dir.filePath(QStringLiteral("child-%1").arg(count.fetchAndAddRelaxed(1)));
}

QByteArray sanitizerReports(const QString &prefix)
{
    QByteArray reports;
    const QFileInfo base(prefix);
    for (const QFileInfo &report :
         base.dir().entryInfoList({base.fileName() + QStringLiteral(".*")}, QDir::Files)) {
        QFile file(report.filePath());
        if (file.open(QIODevice::ReadOnly))
            reports += file.readAll();
    }
    return reports;
}

QByteArray exitText(QProcess::ExitStatus status, int code, bool finished)
{
    if (!finished)
        return "the child has not ended";
    if (status == QProcess::CrashExit)
        return "the child crashed (signal " + QByteArray::number(code) + ")";
    return "the child exited with code " + QByteArray::number(code);
}

// What a child wrote: its end where it is long (a test's log lines), and the sanitizers'
// reports whole.
QByteArray accountOf(const QByteArray &out, const char *outName, const QByteArray &err,
                     const QByteArray &reports)
{
    // Example: a stdout of 20000 bytes is shown as "its stdout, its end:" followed by "..." and
    // its last 16000 bytes; an empty part adds nothing, not even its newline.
    constexpr int kShown = 16000;
    QByteArray account;
    const QPair<const char *, QByteArray> parts[] = {{outName, out}, {"its stderr", err}};
    for (const auto &part : parts) {
        if (part.second.size() > kShown)
            account += QByteArray(part.first) + ", its end:\n..." + part.second.right(kShown);
        else if (!part.second.isEmpty())
            account += QByteArray(part.first) + ":\n" + part.second;
        if (!part.second.isEmpty())
            account += '\n';
    }
    if (!reports.isEmpty())
        account += "its sanitizers' reports:\n" + reports;
    return account;
}

QByteArray tellFailure(QByteArray ended, const QByteArray &account, const QByteArray &reports)
{
    const QByteArray text =
        "--- " + ended + " ---\n" + account + "--- end of the child's account ---\n";
    // Written with fwrite and flushed at once, so the whole account is on stderr before the caller
    // reports the shortened failure message.
    fwrite(text.constData(), 1, size_t(text.size()), stderr);
    fflush(stderr);
    // The sanitizers end each report with a summary line.
    for (const QByteArray &line : reports.split('\n')) {
        if (line.startsWith("SUMMARY: "))
            ended += "; " + line;
    }
    return ended + " (what it wrote is on stderr)";
}

} // namespace

QByteArray childFailure(const ChildResult &child)
{
    return tellFailure(exitText(child.exitStatus, child.exitCode, child.finished),
                       accountOf(child.out, "its stdout", child.err, child.sanitizerReports),
                       child.sanitizerReports);
}

QByteArray childFailure(QProcess &process)
{
    // A process that is still running counts as not finished, and exitText reports that before it
    // looks at the status or the code.
    const QByteArray ended = exitText(process.exitStatus(), process.exitCode(),
                                      process.state() == QProcess::NotRunning);
    // With merged channels, stdout holds both streams and stderr is empty, so the part is named as
    // the output.
    const bool merged = process.processChannelMode() == QProcess::MergedChannels;
    const QByteArray reports =
        sanitizerReports(process.property(kSanitizerLogProperty).toString());
    return tellFailure(ended,
                       accountOf(process.readAllStandardOutput(),
                                 merged ? "its output" : "its stdout",
                                 process.readAllStandardError(), reports),
                       reports);
}

bool startChild(QProcess &process, const QString &scenario, const QStringList &extraEnv,
                const QStringList &arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KIV_CHILD_SCENARIO"), scenario);
    for (const QString &entry : extraEnv) {
        // Entries without "=", or with nothing before it, are skipped; only the first "=" splits,
        // so a value may itself contain "=".
        const int eq = entry.indexOf(QLatin1Char('='));
        if (eq > 0)
            env.insert(entry.left(eq), entry.mid(eq + 1));
    }
    // The last setting of an option wins; a build without sanitizers reads neither.
    const QString prefix = nextSanitizerLogPrefix();
    for (const QString &name : {QStringLiteral("ASAN_OPTIONS"), QStringLiteral("UBSAN_OPTIONS")}) {
        const QString options = env.value(name);
        // Example: an ASAN_OPTIONS of "detect_leaks=1" becomes
        // "detect_leaks=1:log_path=<dir>/child-0"; an unset variable becomes just the log_path
        // setting.
        env.insert(name, options + (options.isEmpty() ? QString() : QStringLiteral(":")) +
                             QStringLiteral("log_path=") + prefix);
    }
    // Stored on the process so that childFailure(QProcess&) and runChild find the reports of this
    // particular child.
    process.setProperty(kSanitizerLogProperty, prefix);
    process.setProcessEnvironment(env);
    process.start(QCoreApplication::applicationFilePath(), arguments);
    return process.waitForStarted(10000);
}

ChildResult runChild(const QString &scenario, int timeoutMs, const QStringList &extraEnv)
{
    ChildResult result;
    QProcess process;
    // A child that never started leaves the result with finished false and exitCode -1.
    if (!startChild(process, scenario, extraEnv))
        return result;
    result.finished = process.waitForFinished(timeoutMs);
    // After the timeout the child is killed and given 5 s to end, so its output and exit state can
    // still be read.
    if (!result.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    result.exitStatus = process.exitStatus();
    result.exitCode = process.exitCode();
    if (result.exitStatus == QProcess::CrashExit)
        result.signal = process.exitCode(); // Qt reports the signal number as the code
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    result.sanitizerReports = sanitizerReports(process.property(kSanitizerLogProperty).toString());
    return result;
}

void withFileSizeLimit(qint64 bytes, const std::function<void()> &work)
{
    // SIGXFSZ is ignored first, so a write past the limit fails with an error instead of ending
    // the process; the old handler is put back last.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit saved = limit;
    // Only the soft limit changes; the saved limits are restored once work returns.
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    setrlimit(RLIMIT_FSIZE, &limit);
    work();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
}

UnopenableGuide::UnopenableGuide(const QString &guidePath)
    : m_guide(guidePath), m_path(qgetenv("PATH"))
{
    // m_bin is a fresh temporary folder; the script placed in it stands in for xdg-open and exits
    // with 3.
    QFile opener(m_bin.filePath(QStringLiteral("xdg-open")));
    if (!opener.open(QIODevice::WriteOnly) || opener.write("#!/bin/sh\nexit 3\n") < 0)
        return;
    opener.close();
    QFile guide(m_guide);
    // The script needs owner execute permission before a PATH lookup can run it; the guide itself
    // is created empty.
    if (!opener.setPermissions(opener.permissions() | QFileDevice::ExeOwner)
        || !guide.open(QIODevice::WriteOnly))
        return;
    // The folder goes first on PATH so that this xdg-open is found before any other; m_ready is
    // set only after every step has worked.
    qputenv("PATH", QFile::encodeName(m_bin.path()) + ':' + m_path);
    m_ready = true;
}

UnopenableGuide::~UnopenableGuide()
{
    // Restores the PATH saved at construction, whether or not the constructor changed it, and
    // removes the guide file.
    qputenv("PATH", m_path);
    QFile::remove(m_guide);
}

} // namespace KivTest
