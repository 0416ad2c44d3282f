// The e-mail workers against the loopback mail server: a task's attempts, retries and
// time-out, the two request queues, and workers that send in parallel and stop at once.
#include "MailTestUtil.h"

#include <KivTest.h>

#include <AgConfig.h>
#include <AgData.h>
#include <AlertGenerator.h>
#include <AlertManager.h>
#include <FakeSystem.h>
#include <InstrumentConfig.h>
#include <ORQLogging.h>
#include <SMTPManager.h>
#include <SMTPRequest.h>
#include <SMTPTask.h>
#include <SMTPTestController.h>
#include <SettingsViewController.h>
#include <SmtpSimulator.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>

#include <memory>

using namespace MailTestUtil;

namespace {

// Default HTML body. Its image points at the logo by content id, and the task attaches the logo as
// a second MIME part under that id, as taskSendsTheRequestedMail checks.
const QString kBody = QStringLiteral("<html><body><img src=\"cid:NUVLogo\"/>Alert</body></html>");

// User and password default to empty strings, so a task makes no AUTH unless a test passes both
// (see authOnlyWithUserAndPassword). Any type other than "TCP" leads the task into its
// unknown-connection-type path.
SMTPConfig smtpFor(quint16 port, const QString &user = QString(),
                   const QString &password = QString(),
                   const QString &type = QStringLiteral("TCP"))
{
    SMTPConfig smtp;
    smtp.setConnectionType(type);
    smtp.setHost(QStringLiteral("127.0.0.1"));
    smtp.setPort(port);
    smtp.setSenderEmailAddress(QStringLiteral("kiv@example.org"));
    smtp.setUser(user);
    smtp.setPassword(password);
    return smtp;
}

// Every request built here has the same recipient, sender name and subject, and takes its sender
// address from the config. Later tests compare against these fixed values, and
// testEmailTellsItsOutcome relies on two requests naming the same recipient.
SMTPRequest request(const QString &id, const SMTPConfig &smtp, const QString &body = kBody)
{
    return SMTPRequest(id, smtp, smtp.getSenderEmailAddress(), QStringLiteral("KIV"),
                       QStringLiteral("ops@example.org"), QStringLiteral("Ops Desk"),
                       QStringLiteral("KIV Alert"), body);
}

// A port on which nothing listens.
quint16 deadPort()
{
    // With no port given, listen picks a free local port. The server is destroyed on return, which
    // closes that port, so later connections to it are refused.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

// Steps the task every 20 ms until it has finished or the time is up.
void stepUntilFinished(SMTPTask &task, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The loop can run past timeoutMs by the length of one step, because the time is checked only
    // before each step.
    while (!task.isFinished() && timer.elapsed() < timeoutMs) {
        task.step();
        // The wait also runs the event loop, so sockets and timers are served between steps. A
        // plain sleep would not do that.
        QTest::qWait(20);
    }
}

// The shared queue of a real manager behind the fake front, as the system wires it.
class QueueSystem : public FakeSystem
{
public:
    // One real queue serves both overrides below. Requests queued through the fake front therefore
    // land where the started workers take them from.
    SMTPManager manager;

    void queueEmails(const std::vector<SMTPRequest> &requests, int &result) override
    {
        manager.queueRequests(requests, result);
    }
    // The real queue's result codes reach the caller unchanged, for example -1 when the queue is
    // empty, as sharedQueueTakesAllOrNone shows.
    SMTPRequest takeNextSmtpRequest(int &result) override { return manager.takeRequest(result); }
};

// Ids are prefix plus index, for example "old-0" to "old-198" for a count of 199. A count of 0
// gives an empty vector, which the "an empty vector is taken" row needs.
std::vector<SMTPRequest> requests(int count, const SMTPConfig &smtp, const QString &prefix)
{
    std::vector<SMTPRequest> out;
    for (int i = 0; i < count; ++i)
        out.push_back(request(prefix + QString::number(i), smtp));
    return out;
}

} // namespace

class TestSmtpWorkers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void taskSendsTheRequestedMail();
    void alertMailArrivesWhole();
    void mailCarriesDateIdAndItsCharset_data();
    void mailCarriesDateIdAndItsCharset();
    void authOnlyWithUserAndPassword_data();
    void authOnlyWithUserAndPassword();
    void retriesAfterTheIntervalUntilSent();
    void failsAfterTheOverallTimeout_data();
    void failsAfterTheOverallTimeout();
    void sharedQueueTakesAllOrNone_data();
    void sharedQueueTakesAllOrNone();
    void testQueueHandsOutTheNewestFirst();
    void testEmailTellsItsOutcome_data();
    void testEmailTellsItsOutcome();
    void fiveWorkersSendInParallelAndStopWhileWaiting();
    void workerLogsEachResultOnce();
    void stopEndsAWriteTheServerDoesNotRead();

private:
    KivTest::CapturedLog *m_log = nullptr;
    // Replaced in init and dropped in cleanup, so scripts, session counts and message counts never
    // carry over from one test function or data row to the next.
    std::unique_ptr<SmtpSimulator> m_server;
};

void TestSmtpWorkers::initTestCase()
{
    // The log is captured once for the whole run and its lines pile up across tests. For that
    // reason tests compare a count with the count taken before they act.
    m_log = KivTest::captureLog();
}

void TestSmtpWorkers::init()
{
    m_server = std::make_unique<SmtpSimulator>();
}

void TestSmtpWorkers::cleanup()
{
    m_server.reset();
}

void TestSmtpWorkers::taskSendsTheRequestedMail()
{
    QVERIFY(m_server->listen());
    // The two numbers are the overall time-out and the retry interval. Here neither comes into
    // play, because the first step makes its attempt at once.
    SMTPTask task(request(QStringLiteral("req-7"), smtpFor(m_server->port())), 30000, 10000);
    // The attempt runs within this call, so success can be checked right after it, without
    // waiting.
    task.step();
    QVERIFY(task.isSucceeded());
    QCOMPARE(task.getResultMessage(), QStringLiteral("SMTP Task[req-7] successfully performed"));

    QCOMPARE(m_server->messageCount(), 1);
    const SmtpSimulator::Message sent = m_server->lastMessage();
    QCOMPARE(sent.mailFrom, QStringLiteral("kiv@example.org"));
    QCOMPARE(sent.recipients, QStringList{QStringLiteral("ops@example.org")});
    // The parsed DATA is split at the boundary named in its Content-Type. This yields the HTML
    // part and the logo part.
    const Entity mail = parseEntity(sent.data);
    QCOMPARE(decodeHeader(mail.header("Subject")), QStringLiteral("KIV Alert"));
    QCOMPARE(decodeHeader(mail.header("To")), QStringLiteral("Ops Desk <ops@example.org>"));
    const QList<QByteArray> parts =
        splitMultipart(mail.body, headerParameter(mail.header("Content-Type"), "boundary"));
    QCOMPARE(parts.size(), 2);
    const Entity html = parseEntity(parts[0]);
    QVERIFY(html.header("Content-Type").startsWith("text/html"));
    QCOMPARE(html.body.trimmed(), kBody.toUtf8());
    const Entity logo = parseEntity(parts[1]);
    QVERIFY(logo.header("Content-Type").startsWith("image/png"));
    QCOMPARE(logo.header("Content-ID"), QByteArray("<NUVLogo>"));

    // A finished task makes no further attempt.
    task.step();
    // Still one session: a step on a succeeded task opens no new connection.
    QCOMPARE(m_server->sessionCount(), 1);
}

void TestSmtpWorkers::alertMailArrivesWhole()
{
    // A meter name with characters XML cannot carry and a line that is a lone ".".
    const InstrumentConfig instrument(QStringLiteral("Stu\x01" "dio\x0b\n.\nRoom"));
    AgConfig config(QStringLiteral("Main"));
    AgData sample(QStringLiteral("Main"));
    sample.setEmpty(false);
    sample.setTimestamp(1700000000000);
    sample.setM400ms(12.5);
    // The sample's timestamp, 1700000000000 ms, shows in the text as 2023.11.14 22:13:20 UTC. The
    // 12.5 set above shows as "Momentary: 12.50LU".
    const QString description =
        AlertGenerator::composeViolationText(&instrument, &config, sample, false);
    int composed = -1;
    const QString body = AlertManager::composeEmailBody(
        {Alert(1700000000000, 0, 1, 0, description)}, composed);
    // A result of 0 means the body was composed.
    QCOMPARE(composed, 0);

    QVERIFY(m_server->listen());
    SMTPTask task(request(QStringLiteral("alert"), smtpFor(m_server->port()), body), 30000,
                  10000);
    task.step();
    QVERIFY(task.isSucceeded());
    const SmtpSimulator::Message sent = m_server->lastMessage();
    QVERIFY(sent.accepted);
    // RFC 5321 4.5.2: the line is sent with its dot doubled and arrives as it was.
    QVERIFY(sent.raw.contains("\r\n..<br/>\r\n"));
    const Entity mail = parseEntity(sent.data);
    const QList<QByteArray> parts =
        splitMultipart(mail.body, headerParameter(mail.header("Content-Type"), "boundary"));
    QCOMPARE(parts.size(), 2);
    const QString html = QString::fromUtf8(parseEntity(parts[0]).body);
    QVERIFY2(html.contains(QStringLiteral(
                 "Threshold violation at 2023.11.14 22:13:20 UTC in Studio<br/>\r\n"
                 ".<br/>\r\n"
                 "Room:Main<br/>\r\n"
                 "Momentary: 12.50LU (Threshold main: 8.00LU/ Threshold secondary: 8.00LU)")),
             qPrintable(html));
    QVERIFY(html.trimmed().endsWith(QStringLiteral("</html>")));
    // The second part, once decoded from base64, must equal this file byte for byte.
    QFile logo(QString::fromLatin1(SMTPTask::kLogoPath));
    QVERIFY(logo.open(QIODevice::ReadOnly));
    QCOMPARE(QByteArray::fromBase64(parseEntity(parts[1]).body), logo.readAll());
}

void TestSmtpWorkers::mailCarriesDateIdAndItsCharset_data()
{
    QTest::addColumn<QString>("body");
    int composed = -1;
    // One row uses the alert manager's body and the other the settings test body. Both must carry
    // a Date, a Message-ID and a matching charset.
    QTest::newRow("alert mail") << AlertManager::composeEmailBody(
        {Alert(1700000000000, 0, 1, 0, QStringLiteral("Studio: loud"))}, composed);
    QTest::newRow("test mail") << SettingsViewController::testEmailBody();
}

// RFC 5322 3.3 and 3.6.4 as the receiving server reads them, and an HTML part that names
// the charset of its MIME header.
void TestSmtpWorkers::mailCarriesDateIdAndItsCharset()
{
    QFETCH(QString, body);
    QVERIFY(m_server->listen());
    // This bound is one second early because the Date header keeps whole seconds only. A send at
    // 12:00:00.700 is dated 12:00:00, which is below 12:00:00.700 but above 11:59:59.700.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    SMTPTask task(request(QStringLiteral("dated"), smtpFor(m_server->port()), body), 30000, 10000);
    task.step();
    QVERIFY(task.isSucceeded());
    const QDateTime after = QDateTime::currentDateTime();
    const Entity mail = parseEntity(m_server->lastMessage().data);
    QVERIFY(mail.wellFormed);

    QCOMPARE(mail.headerCount("Date"), 1);
    const QDateTime date =
        QDateTime::fromString(QString::fromLatin1(mail.header("Date")), Qt::RFC2822Date);
    QVERIFY2(date >= before && date <= after, mail.header("Date").constData());
    // The offsets must match, so the Date is written in local time, not in UTC.
    QCOMPARE(date.offsetFromUtc(), after.offsetFromUtc()); // local time
    QCOMPARE(mail.headerCount("Message-ID"), 1);
    // The Message-ID must be exactly one bracketed id: no spaces, no inner brackets, a single "@",
    // and the sender address's domain example.org after it.
    QVERIFY2(QRegularExpression(QStringLiteral("^<[^<>@ ]+@example\\.org>$"))
                 .match(QString::fromLatin1(mail.header("Message-ID")))
                 .hasMatch(),
             mail.header("Message-ID").constData());

    const QList<QByteArray> parts =
        splitMultipart(mail.body, headerParameter(mail.header("Content-Type"), "boundary"));
    QVERIFY(!parts.isEmpty());
    const Entity html = parseEntity(parts[0]);
    const QByteArray charset = headerParameter(html.header("Content-Type"), "charset");
    // The MIME header must declare utf-8. Each meta charset inside the HTML must then agree with
    // it, and at least one meta tag must be present.
    QCOMPARE(charset, QByteArray("utf-8"));
    const QRegularExpression meta(QStringLiteral("<meta[^>]*charset=([\\w-]+)"),
                                  QRegularExpression::CaseInsensitiveOption);
    auto declared = meta.globalMatch(QString::fromUtf8(html.body));
    QVERIFY(declared.hasNext());
    while (declared.hasNext())
        QCOMPARE(declared.next().captured(1).toLower().toLatin1(), charset);
}

void TestSmtpWorkers::authOnlyWithUserAndPassword_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("auth");
    QTest::newRow("neither") << QString() << QString() << false;
    QTest::newRow("user only") << "kiv" << QString() << false;
    QTest::newRow("password only") << QString() << "pw" << false;
    // AUTH is expected only when user and password are both non-empty.
    QTest::newRow("both") << "kiv" << "pw" << true;
}

void TestSmtpWorkers::authOnlyWithUserAndPassword()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, auth);
    QVERIFY(m_server->listen());
    SMTPTask task(request(QStringLiteral("r"), smtpFor(m_server->port(), user, password)), 30000,
                  10000);
    task.step();
    QVERIFY(task.isSucceeded());
    const SmtpSimulator::Session session = m_server->lastSession();
    // If no AUTH command was received, the session's method stays an empty string.
    QCOMPARE(session.authMethod, auth ? QStringLiteral("PLAIN") : QString());
    if (auth) {
        QCOMPARE(session.authUser, user);
        QCOMPARE(session.authPassword, password);
    }
}

void TestSmtpWorkers::retriesAfterTheIntervalUntilSent()
{
    // The server refuses the mail twice, then takes it.
    m_server->script(SmtpSimulator::MailFrom, SmtpSimulator::Action::answer(451, "try later"), 2);
    QVERIFY(m_server->listen());
    // A 20000 ms overall time-out with a 300 ms interval between attempts.
    SMTPTask task(request(QStringLiteral("r"), smtpFor(m_server->port())), 20000, 300);
    QElapsedTimer timer;
    timer.start();
    task.step();
    QCOMPARE(m_server->sessionCount(), 1);
    // No attempt before the interval has passed.
    task.step();
    // These steps come right after the failed first attempt, well within the 300 ms, so neither of
    // them connects.
    task.step();
    QCOMPARE(m_server->sessionCount(), 1);
    QVERIFY(!task.isFinished());

    stepUntilFinished(task, 10000);
    QVERIFY(task.isSucceeded());
    QCOMPARE(m_server->sessionCount(), 3);
    QCOMPARE(m_server->messageCount(), 1);
    // Three attempts have two 300 ms intervals between them, so at least 600 ms must have passed.
    QVERIFY(timer.elapsed() >= 600);
}

void TestSmtpWorkers::failsAfterTheOverallTimeout_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("logged"); // once per attempt
    QTest::newRow("unreachable server") << "TCP" << "no TCP connection";
    // No connection is tried in this row; the log line names the unknown type itself.
    QTest::newRow("unknown connection type")
        << "STARTTLS" << "SMTP TASK[r] could not be performed: unknown connection type STARTTLS";
}

void TestSmtpWorkers::failsAfterTheOverallTimeout()
{
    QFETCH(QString, type);
    QFETCH(QString, logged);
    const int before = m_log->count(logged);
    // Every attempt is written: a minute passes between two entries.
    ORQ::gLogger.load()->setRepeatClock(
        [ms = std::int64_t(0)]() mutable { return ms += ORQ::CORQRepeatFilter::kWindowMs; });
    // Setting an empty function on leaving puts the logger back on its own clock. This holds even
    // when a failed check ends the test early.
    auto realClock = qScopeGuard([] { ORQ::gLogger.load()->setRepeatClock({}); });
    SMTPTask task(request(QStringLiteral("r"), smtpFor(deadPort(), QString(), QString(), type)),
                  1000, 300);
    QElapsedTimer timer;
    timer.start();
    stepUntilFinished(task, 10000);
    QVERIFY(task.isFailed());
    QVERIFY(!task.isSucceeded());
    QVERIFY(timer.elapsed() > 1000);
    QCOMPARE(task.getResultMessage(), QStringLiteral("SMTP Task[r] failed because it timed out"));
    // Attempts at 0, after 300 ms and after 600 ms (and perhaps 900 ms) of the second.
    const int attempts = m_log->count(logged) - before;
    QVERIFY2(attempts >= 3 && attempts <= 4, qPrintable(QString::number(attempts)));
    task.step();
    // A failed task makes no further attempt and logs nothing more when stepped.
    QCOMPARE(m_log->count(logged) - before, attempts);
}

void TestSmtpWorkers::sharedQueueTakesAllOrNone_data()
{
    QTest::addColumn<int>("waiting");
    QTest::addColumn<int>("offered");
    QTest::addColumn<int>("result");
    QTest::newRow("199 waiting, one more is refused") << 199 << 1 << -1;
    QTest::newRow("198 waiting, one more makes 199") << 198 << 1 << 0;
    QTest::newRow("195 waiting, five are refused together") << 195 << 5 << -1;
    QTest::newRow("200 at once are refused") << 0 << 200 << -1;
    // Taken together, the rows show the queue holds at most 199 requests. A vector that would push
    // it past that is refused whole, and an empty vector is accepted even when the queue holds
    // 199.
    QTest::newRow("an empty vector is taken") << 199 << 0 << 0;
}

void TestSmtpWorkers::sharedQueueTakesAllOrNone()
{
    QFETCH(int, waiting);
    QFETCH(int, offered);
    QFETCH(int, result);
    SMTPManager manager;
    const SMTPConfig smtp = smtpFor(25);
    int queued = -1;
    // Prefills the queue; with waiting 0 this queues an empty vector, which must still report 0.
    manager.queueRequests(requests(waiting, smtp, QStringLiteral("old-")), queued);
    QCOMPARE(queued, 0);
    manager.queueRequests(requests(offered, smtp, QStringLiteral("new-")), queued);
    QCOMPARE(queued, result);

    // Oldest first, and nothing of a refused vector.
    const int expected = waiting + (result == 0 ? offered : 0);
    // Counts what must come out. With 198 waiting and 1 accepted that is 199, taken as old-0 to
    // old-197 and then new-0. With 199 waiting and 1 refused it is the 199 old ones only.
    for (int i = 0; i < expected; ++i) {
        int taken = -1;
        const SMTPRequest r = manager.takeRequest(taken);
        QCOMPARE(taken, 0);
        QCOMPARE(r.getId(), i < waiting ? QStringLiteral("old-%1").arg(i)
                                        : QStringLiteral("new-%1").arg(i - waiting));
    }
    // The value starts at 0, so a -1 here proves takeRequest itself reported the empty queue.
    int taken = 0;
    manager.takeRequest(taken);
    QCOMPARE(taken, -1);
}

void TestSmtpWorkers::testQueueHandsOutTheNewestFirst()
{
    SMTPTestController controller;
    const SMTPConfig smtp = smtpFor(25);
    int result = -1;
    // This queue takes one vector at a time and refuses another while any request of it waits.
    controller.queueRequests(requests(3, smtp, QStringLiteral("a-")), result);
    QCOMPARE(result, 0);
    QVERIFY(controller.hasRequests());
    // Refused whole while the earlier ones wait.
    controller.queueRequests(requests(1, smtp, QStringLiteral("b-")), result);
    QCOMPARE(result, -1);

    QStringList order;
    for (int i = 0; i < 3; ++i)
        order << controller.takeRequest(result).getId();
    // The last request queued is handed out first.
    QCOMPARE(order, (QStringList{"a-2", "a-1", "a-0"}));
    QVERIFY(!controller.hasRequests());
    controller.takeRequest(result);
    QCOMPARE(result, -1);
    controller.queueRequests(requests(1, smtp, QStringLiteral("b-")), result);
    // Once drained, the queue accepts a new vector again.
    QCOMPARE(result, 0);
}

void TestSmtpWorkers::testEmailTellsItsOutcome_data()
{
    QTest::addColumn<QString>("server"); // "live", "dead" (nothing listens) or a host name
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("alert"); // %1 is the port
    // Both contacts share the server, so both fail for the same reason.
    const auto notSent = [](const QString &reason) {
        // arg replaces the placeholder in the template with the reason, and a "%1" inside the
        // reason is left as text for the test to fill with the port. repeated(2) gives the line
        // once per request, and the two lines are identical because both requests name the same
        // recipient.
        return QStringLiteral("Could not send test email.") +
               QStringLiteral("\nNot sent to Ops Desk <ops@example.org>: %1.")
                   .arg(reason)
                   .repeated(2);
    };
    QTest::newRow("sent") << "live" << QString() << "Test email sent to 2 contacts.";
    QTest::newRow("refused port") << "dead" << QString()
                                  << notSent("the server 127.0.0.1:%1 refused the connection");
    QTest::newRow("unknown host") << "nohost.invalid" << QString()
                                  << notSent("the host nohost.invalid was not found");
    QTest::newRow("login refused")
        << "live"
        << "kiv" << notSent("the server 127.0.0.1:%1 refused the login of user \"kiv\": 535 no");
}

void TestSmtpWorkers::testEmailTellsItsOutcome()
{
    QFETCH(QString, server);
    QFETCH(QString, user);
    QFETCH(QString, alert);
    // Every session (count -1) answers 535 to AUTH. Only the "kiv" row reaches AUTH, because
    // smtpFor is given the user as the password too, and empty strings send no AUTH.
    m_server->script(SmtpSimulator::Auth, SmtpSimulator::Action::answer(535, "no"), -1);
    QVERIFY(m_server->listen());
    FakeSystem system;
    SMTPTestController controller;
    // The 1000 ms time-out with 300 ms retries makes the failing rows end in about a second.
    controller.setTaskTimeouts(1000, 300);
    SMTPConfig smtp =
        smtpFor(server == QLatin1String("dead") ? deadPort() : m_server->port(), user, user);
    if (server != QLatin1String("live") && server != QLatin1String("dead"))
        smtp.setHost(server);
    int result = -1;
    controller.queueRequests(
        {request(QStringLiteral("a"), smtp), request(QStringLiteral("b"), smtp)}, result);
    QCOMPARE(result, 0);
    QCOMPARE(controller.startThread(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(system.alertTexts().size(), 1, 20000);
    QCOMPARE(system.alertTexts().first(),
             alert.replace(QLatin1String("%1"), QString::number(smtp.getPort())));
    // Busy until the outcome is told; then the next test is taken.
    QTRY_VERIFY_WITH_TIMEOUT(!controller.hasRequests(), 10000);
    // With the queue empty after the outcome, a new request is accepted (0), unlike the -1 given
    // while earlier requests wait.
    controller.queueRequests({request(QStringLiteral("c"), smtp)}, result);
    QCOMPARE(result, 0);
}

void TestSmtpWorkers::fiveWorkersSendInParallelAndStopWhileWaiting()
{
    // Every session waits for a greeting that does not come.
    m_server->script(SmtpSimulator::Greeting, SmtpSimulator::Action::noAnswer(), -1);
    QVERIFY(m_server->listen());
    QueueSystem system;
    QCOMPARE(system.manager.startControllers(), 0);
    // Gives the workers time to reach their idle wait, so the check below tests waking by the
    // queueing.
    QTest::qWait(100);
    int result = -1;
    system.queueEmails(requests(5, smtpFor(m_server->port()), QStringLiteral("p-")), result);
    QCOMPARE(result, 0);
    // The idle workers are woken by the queueing, not by their next pass, and connect at once:
    // all five well before half a pass, at any pace of the machine.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->sessionCount(), 5, SMTPController::kIdlePassMs / 2);

    // Each waits up to 5000 ms for the greeting; a stop ends the waits, as each says.
    const QString cancelled = QStringLiteral("cancelled while waiting for the greeting");
    const int before = m_log->count(cancelled);
    system.manager.stopControllers();
    QTRY_VERIFY_WITH_TIMEOUT(system.manager.areControllersStopped(), 30000);
    // One cancellation line per worker. No mail is delivered, since no session got past the
    // greeting.
    QCOMPARE(m_log->count(cancelled) - before, 5);
    QCOMPARE(m_server->messageCount(), 0);
}

void TestSmtpWorkers::workerLogsEachResultOnce()
{
    QVERIFY(m_server->listen());
    QueueSystem system;
    // An 800 ms overall time-out with 300 ms retries ends the closed-port request in about a
    // second.
    system.manager.setTaskTimeouts(800, 300);
    QCOMPARE(system.manager.startControllers(), 0);
    int result = -1;
    system.queueEmails({request(QStringLiteral("good"), smtpFor(m_server->port())),
                        request(QStringLiteral("dead"), smtpFor(deadPort()))},
                       result);
    const QString sent = QStringLiteral("SMTP Task[good] successfully performed");
    const QString failed = QStringLiteral("SMTP Task[dead] failed because it timed out");
    QTRY_COMPARE_WITH_TIMEOUT(m_log->count(sent), 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(m_log->count(failed), 1, 8000);
    // Dropped once logged.
    QTest::qWait(1200);
    QCOMPARE(m_log->count(sent), 1);
    QCOMPARE(m_log->count(failed), 1);
    // Only the request to the live server is delivered.
    QCOMPARE(m_server->messageCount(), 1);
    system.manager.stopControllers();
    QTRY_VERIFY_WITH_TIMEOUT(system.manager.areControllersStopped(), 3000);
}

void TestSmtpWorkers::stopEndsAWriteTheServerDoesNotRead()
{
    // The server takes DATA, then reads no more: a mail of some megabytes fills every
    // buffer, and the write would wait for its 60000 ms time-out.
    m_server->script(SmtpSimulator::Data, SmtpSimulator::Action::stallReading());
    QVERIFY(m_server->listen());
    SMTPTestController controller;
    int result = -1;
    controller.queueRequests(
        {request(QStringLiteral("big"), smtpFor(m_server->port()),
                 QStringLiteral("<p>%1</p>\r\n").arg(QString(90, QLatin1Char('x'))).repeated(150000))},
        result);
    QCOMPARE(controller.startThread(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(m_server->sessionCount() == 1 &&
                                 m_server->lastSession().commands.contains("DATA"),
                             20000);
    // Lets the task get into its blocked write before the stop is given.
    QTest::qWait(300);

    // Stopped well before the write's time-out, at any pace of the machine.
    controller.stop();
    QTRY_VERIFY_WITH_TIMEOUT(controller.isStopped(), 30000);
    // The stop ends the session before the mail is complete, so none is delivered.
    QCOMPARE(m_server->messageCount(), 0);
}

KIV_TEST_MAIN(TestSmtpWorkers, QCoreApplication)
#include "tst_smtpworkers.moc"
