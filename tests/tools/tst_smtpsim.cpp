/*
 * Starts the SMTP simulator executable on a port it picks itself and reads that port from its
 * standard output. The test feeds the simulator one script line on standard input, then sends mail
 * with the program's own SMTP client. The scripted refusal must make one send fail, while the next
 * send succeeds and is written to the output folder as message-1.eml. waitForLine appends the
 * process's output to a buffer the caller keeps, so a line read during one wait can still be
 * matched by a later wait.
 */
#include <EmailAddress.h>
#include <KivTest.h>
#include <MimeHtml.h>
#include <MimeMessage.h>
#include <SmtpClient.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

// The mail server stand-in as a user runs it: a process on a free port that prints what it
// takes, writes the messages into a folder and takes a script on standard input.
class TestSmtpSim : public QObject
{
    Q_OBJECT
private:
    // Waits for a line of standard output that matches; its first capture.
    static QString waitForLine(QProcess &process, const QString &pattern, QByteArray &seen)
    {
        const QRegularExpression re(pattern);
        QElapsedTimer clock;
        clock.start();
        // Each round rescans the whole buffer, then waits up to 200 ms for more output. The
        // function gives up after 10 s, or as soon as the process has stopped and nothing new
        // arrived, and then returns an empty string.
        while (clock.elapsed() < 10000) {
            for (const QByteArray &line : seen.split('\n')) {
                const QRegularExpressionMatch m = re.match(QString::fromUtf8(line));
                if (m.hasMatch())
                    return m.captured(1);
            }
            if (!process.waitForReadyRead(200) && process.state() != QProcess::Running)
                break;
            seen += process.readAllStandardOutput();
        }
        return QString();
    }

private slots:
    void takesScriptsAndWritesMessages();
};

void TestSmtpSim::takesScriptsAndWritesMessages()
{
    QTemporaryDir dir;
    QProcess sim;
    // Standard error is forwarded to the test's own, so only standard output reaches the buffer.
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(QStringLiteral(SMTPSIM_PATH),
              {QStringLiteral("-p"), QStringLiteral("0"), QStringLiteral("-q"),
               QStringLiteral("--out"), dir.path()});
    QVERIFY(sim.waitForStarted());
    QByteArray out;
    const int port =
        waitForLine(sim, QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"), out).toInt();
    // A port of 0 means no "listening" line was seen; the output so far is shown.
    QVERIFY2(port > 0, out.constData());

    EmailAddress sender(QStringLiteral("kiv@example.org"), QStringLiteral("KIV"));
    EmailAddress recipient(QStringLiteral("ops@example.org"));
    MimeMessage message;
    MimeHtml html(QStringLiteral("<p>Studio 1</p>"));
    message.setSender(&sender);
    message.addRecipient(&recipient);
    message.setSubject(QStringLiteral("KIV Alert"));
    message.addPart(&html);
    // Each send opens its own connection and quits it. The first send, after the script line, must
    // fail, and the second must succeed, so the scripted answer is expected to affect one message
    // only.
    auto send = [&] {
        SmtpClient client(QStringLiteral("127.0.0.1"), port, SmtpClient::Tcp);
        const bool sent = client.connectToHost() && client.sendMail(message);
        client.quit();
        return sent;
    };

    // A scripted refusal of the sender, then a message that arrives.
    sim.write("answer mailfrom 451\n");
    // Waiting for the simulator to echo the script line as taken keeps the sends below from racing
    // ahead of it.
    QCOMPARE(waitForLine(sim, QStringLiteral("taken: (answer mailfrom 451)"), out),
             QStringLiteral("answer mailfrom 451"));
    QVERIFY(!send());
    QVERIFY(send());
    QCOMPARE(waitForLine(sim,
                         QStringLiteral("message (1) from <kiv@example.org> to "
                                        "<ops@example.org>"),
                         out),
             QStringLiteral("1"));
    QFile file(QDir(dir.path()).filePath(QStringLiteral("message-1.eml")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The stored file must be the client's rendering of the message followed by one CRLF.
    QCOMPARE(file.readAll(), message.toString().toUtf8() + "\r\n");

    sim.terminate();
    // terminate asks the simulator to stop; it must exit within 5 s.
    QVERIFY(sim.waitForFinished(5000));
}

KIV_TEST_MAIN(TestSmtpSim, QCoreApplication)

#include "tst_smtpsim.moc"
