#pragma once

#include <QByteArray>
#include <QMutex>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace KivTest {

// Points HOME and the XDG folders at a fresh temporary folder (kept for the process's
// life), so the documents location and the data folder never touch a real one.
void isolateHome();

// Result of a child run of the test executable.
struct ChildResult {
    QProcess::ExitStatus exitStatus = QProcess::NormalExit;
    int exitCode = -1;
    int signal = 0; // the signal that ended it, when known
    QByteArray out;
    QByteArray err;
    // What the sanitizers reported of the child and of its own children.
    QByteArray sanitizerReports;
    bool finished = false;
};

// Lines that fakes write on any thread, in order, for the test to read.
class LineRecorder
{
public:
    void add(const QString &line);
    QStringList lines() const;
    // The lines so far, and none kept.
    QStringList take();

private:
    mutable QMutex m_mutex;
    QStringList m_lines;
};

// This process's children as /proc shows them: pid and state letter ('Z' for a zombie).
QList<QPair<int, QChar>> childProcesses();

// Starts this executable again with KIV_CHILD_SCENARIO set, this process's environment and
// the entries ("NAME=value") of extraEnv; the child's main runs the scenario instead of the
// tests (see KIV_TEST_MAIN). The sanitizers write their reports to a file of the test's
// instead of the child's stderr, which a scenario may close or fill: childFailure() shows
// them. False when it did not start.
bool startChild(QProcess &process, const QString &scenario, const QStringList &extraEnv = {},
                const QStringList &arguments = {});
// For a failure of a child: writes what it wrote and nobody read (the end of it when long)
// and the sanitizers' reports of it to this process's stderr, as a failure message is cut
// short; returns how it ended with the sanitizers' summaries, for the message.
QByteArray childFailure(QProcess &process);
QByteArray childFailure(const ChildResult &child);

// Runs startChild's child to its end (killed after timeoutMs).
ChildResult runChild(const QString &scenario, int timeoutMs = 30000,
                     const QStringList &extraEnv = {});

// The scenario name when this process is a child, else empty.
QString childScenario();

// For a row that asks for a text size (largerText: 150 %) other than the one this
// application draws at (the tests' one draws at 96 dpi): runs the current test function's
// row again in a child with the environment given (QT_FONT_DPI=144, ...) and records a
// failure of the child's. True when it did, and the row is then done here. The test main
// must be KIV_TEST_MAIN_WITH_CHILD_ROWS.
bool rowRunsInChild(bool largerText, int logicalDpi, const QStringList &extraEnv);

// The child's side of rowRunsInChild: the one row, in an application without the tests'
// fixed 96 dpi.
template <typename AppType, typename TestObject>
int runChildRow(const QString &scenario, int argc, char **argv)
{
    AppType app(argc, argv);
    TestObject test;
    QByteArray row = scenario.toUtf8();
    char *args[] = {argv[0], row.data()};
    return QTest::qExec(&test, 2, args);
}

// The process log of a test: a file of its own in a temporary folder kept for the
// process's life.
QString logPath();
// Sets the process log up on logPath() (once) and sets its threshold.
void startLog(int level = 4);
// What the log file holds so far.
QByteArray readLog();

// The process log kept in memory instead (threshold 4), for a test that reads the lines it
// logged; set up on first use. A test uses this or startLog(), not both.
class CapturedLog
{
public:
    QStringList lines() const;
    // How many lines contain the text.
    int count(const QString &needle) const;

private:
    friend class CapturingWriter;
    void append(const QString &line);

    mutable QMutex m_mutex;
    QStringList m_lines;
};
CapturedLog *captureLog();

// Runs work while no file may grow beyond `bytes`, as on a full disk: a write past it fails
// (SIGXFSZ is ignored meanwhile) instead of ending the process.
void withFileSizeLimit(qint64 bytes, const std::function<void()> &work);

// While it lives, a file lies at `guidePath` and the desktop's opener ("xdg-open" first on
// PATH) exits with 3: a guide that is there but that this desktop cannot open.
class UnopenableGuide
{
public:
    explicit UnopenableGuide(const QString &guidePath);
    ~UnopenableGuide();
    bool isReady() const { return m_ready; }

private:
    QTemporaryDir m_bin;
    QString m_guide;
    QByteArray m_path;
    bool m_ready = false;
};

} // namespace KivTest

// Fails unless the condition holds, with childFailure(child), which is called only then: it
// reads what the child wrote.
#define KIV_VERIFY_CHILD(condition, child)                                                         \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            const QByteArray kivChildFailed = #condition ": " + KivTest::childFailure(child);      \
            QTest::qFail(kivChildFailed.constData(), __FILE__, __LINE__);                          \
            return;                                                                                \
        }                                                                                          \
    } while (false)

// The body of a test main: a fresh home, the application, the test object.
#define KIV_TEST_RUN(TestObject, AppType)                                                          \
    KivTest::isolateHome();                                                                        \
    AppType app(argc, argv);                                                                       \
    app.setAttribute(Qt::AA_Use96Dpi, true);                                                       \
    TestObject tc;                                                                                 \
    QTEST_SET_MAIN_SOURCE_PATH                                                                     \
    return QTest::qExec(&tc, argc, argv);

// A test main that runs a child scenario when asked to, else the test object.
// childRunner: int(const QString&scenario, int argc, char**argv).
#define KIV_TEST_MAIN_WITH(TestObject, AppType, childRunner)                                       \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        if (!KivTest::childScenario().isEmpty())                                                   \
            return childRunner(KivTest::childScenario(), argc, argv);                              \
        KIV_TEST_RUN(TestObject, AppType)                                                          \
    }

// A test main whose rows may run again in a child (KivTest::rowRunsInChild).
#define KIV_TEST_MAIN_WITH_CHILD_ROWS(TestObject, AppType)                                         \
    KIV_TEST_MAIN_WITH(TestObject, AppType, (KivTest::runChildRow<AppType, TestObject>))

#define KIV_TEST_MAIN(TestObject, AppType)                                                         \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        KIV_TEST_RUN(TestObject, AppType)                                                          \
    }
