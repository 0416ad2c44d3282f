// The HTTP transport against the meter simulator on loopback.
#include "FakeSystem.h"
#include "KivTest.h"

#include <HttpDeviceNetworkInterface.h>
#include <LoginRequest.h>
#include <MeterSimulator.h>
#include <NUVNetworkAccessManager.h>
#include <SystemConfig.h>

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

// Test cases that drive HttpDeviceNetworkInterface::send and check the results through the replies
// FakeSystem collects (instrumentReplyCount, instrumentReply) and the requests MeterSimulator
// records. init builds a fresh system, network manager, simulator and interface for every test
// function, and cleanup releases them.
class TransportTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void urlOfHostAndPort_data();
    void urlOfHostAndPort();
    void oneReplyPerRequest();
    void secondSendRefusedWhileInFlight();
    void timedOutRequestSweptSilently();
    void hangingMeterKeepsNoConnectionOpen();
    void failuresReportedAsNetworkErrors_data();
    void failuresReportedAsNetworkErrors();
    void refusedConnectionReported();
    void answersFramedAsServersSendThem_data();
    void answersFramedAsServersSendThem();
    void oversizedReplyReportedAsError();
    void interfaceDeletedMidRequest();
    void stoppedThreadRefusesPosts();

private:
    // Posts a LOGIN request with password "secret" to the simulator's host and port. It returns
    // what send returns, which these tests treat as false when the interface refuses the request.
    bool sendLogin(HttpDeviceNetworkInterface &networkInterface);
    // Replaces the fake system's whole current configuration with a new SystemConfig that sets
    // only the network request time-out, so every other setting returns to its default.
    void setTimeout(int ms);

    // Hands the network access manager to the code under test and records every instrument reply
    // the interface produces.
    std::unique_ptr<FakeSystem> m_system;
    std::unique_ptr<NUVNetworkAccessManager> m_network;
    std::unique_ptr<MeterSimulator> m_meter;
    std::unique_ptr<HttpDeviceNetworkInterface> m_interface;
};

void TransportTest::init()
{
    m_system = std::make_unique<FakeSystem>();
    m_network = std::make_unique<NUVNetworkAccessManager>();
    // The manager is not ready when start() returns, so QTRY_VERIFY polls isStarted before the
    // manager is handed to the system.
    m_network->start();
    QTRY_VERIFY(m_network->isStarted());
    FakeSystem::Objects objects;
    objects.networkAccessManager = m_network.get();
    m_system->setObjects(objects);
    // A generous default keeps ordinary tests clear of time-outs. Tests that exercise time-outs
    // lower it afterwards.
    setTimeout(30000);
    m_meter = std::make_unique<MeterSimulator>();
    // The password must match the one sendLogin sends; oneReplyPerRequest checks that it arrived.
    m_meter->setPassword(QStringLiteral("secret"));
    QVERIFY(m_meter->listen());
    m_interface = std::make_unique<HttpDeviceNetworkInterface>(QStringLiteral("Meter1"));
}

void TransportTest::cleanup()
{
    // The interface goes before the manager it posts through, and the fake system, which holds the
    // manager pointer, goes last.
    m_interface.reset();
    m_network.reset();
    m_meter.reset();
    m_system.reset();
}

void TransportTest::setTimeout(int ms)
{
    SystemConfig config;
    config.setNetworkRequestTimeout(ms);
    m_system->setCurrentConfig(config);
}

bool TransportTest::sendLogin(HttpDeviceNetworkInterface &networkInterface)
{
    LoginRequest request(QStringLiteral("1"));
    request.setLoginData(QStringLiteral("secret"), false, QString());
    return networkInterface.send(ARequest::LOGIN, request, m_meter->hostUrl(),
                                 QString::number(m_meter->port()));
}

void TransportTest::urlOfHostAndPort_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("url");
    QTest::newRow("scheme given") << "http://10.0.0.7" << 1
                                  << "http://10.0.0.7:80/getConfiguration";
    QTest::newRow("bare address") << "10.0.0.7" << 0 << "http://10.0.0.7:80/login";
    QTest::newRow("host name") << "meter.local" << 2 << "http://meter.local:80/getData";
}

void TransportTest::urlOfHostAndPort()
{
    QFETCH(QString, host);
    QFETCH(int, type);
    QFETCH(QString, url);
    QCOMPARE(HttpDeviceNetworkInterface::buildUrl(host, QStringLiteral("80"), type).toString(),
             url);
}

void TransportTest::oneReplyPerRequest()
{
    // Five logins one after another: each must add exactly one reply and leave nothing pending
    // before the next one goes out.
    for (int i = 0; i < 5; ++i) {
        QVERIFY(sendLogin(*m_interface));
        QTRY_COMPARE(m_system->instrumentReplyCount(), i + 1);
        QCOMPARE(m_interface->pendingCount(), 0);
    }
    // The reply layout used throughout: 0 is the interface name, 1 the request type, 2 the network
    // error (0 for none), 3 the body, and 4 the HTTP status.
    const QVariantList reply = m_system->instrumentReply(0);
    QCOMPARE(reply.at(0).toString(), QStringLiteral("Meter1"));
    QCOMPARE(reply.at(1).toInt(), int(ARequest::LOGIN));
    QCOMPARE(reply.at(2).toInt(), 0);
    QVERIFY(reply.at(3).toString().contains(QLatin1String("<session>")));
    const MeterSimulator::Request request = m_meter->lastRequest(QStringLiteral("/login"));
    QCOMPARE(request.contentType, QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(request.password, QStringLiteral("secret"));
    // Five answered requests reach the meter five times, so nothing is sent twice.
    QCOMPARE(m_meter->requestCount(), 5);
}

void TransportTest::secondSendRefusedWhileInFlight()
{
    // Holds back a single answer so that the second send lands while the first is still in flight.
    m_meter->injectFault(MeterSimulator::FaultDelay, 1, QString(), 400);
    QVERIFY(sendLogin(*m_interface));
    // A refused send queues nothing: pendingCount stays at 1, and the meter sees only two requests
    // in total.
    QVERIFY(!sendLogin(*m_interface));
    QCOMPARE(m_interface->pendingCount(), 1);
    QTRY_COMPARE(m_system->instrumentReplyCount(), 1);
    QVERIFY(sendLogin(*m_interface));
    QTRY_COMPARE(m_system->instrumentReplyCount(), 2);
    QCOMPARE(m_meter->requestCount(), 2);
}

void TransportTest::timedOutRequestSweptSilently()
{
    setTimeout(300);
    m_meter->injectFault(MeterSimulator::FaultNoAnswer, 1);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(sendLogin(*m_interface));
    // Refused until the first is older than the time-out; then posted in the same call.
    bool posted = false;
    // Every poll retries the send until it succeeds. After that, the short-circuit on posted stops
    // any further sends.
    QTRY_VERIFY(posted || (posted = sendLogin(*m_interface)));
    // The second send cannot be accepted before the 300 time-out has passed.
    QVERIFY(clock.elapsed() >= 300);
    QTRY_COMPARE(m_system->instrumentReplyCount(), 1);
    // The only reply is the successful second request; the timed-out first one produces none at
    // all.
    QCOMPARE(m_system->instrumentReply(0).at(2).toInt(), 0);
    QCOMPARE(m_meter->requestCount(), 2);
}

// A meter that accepts connections and never answers for longer than six time-outs, then
// answers new connections: every request
// given up closes its connection, and the next request after the hang is answered.
void TransportTest::hangingMeterKeepsNoConnectionOpen()
{
    setTimeout(200);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    // The flag is read when a connection is accepted, so every connection accepted before it is
    // cleared never answers.
    bool hanging = true;
    int open = 0;
    int mostOpen = 0;
    connect(&server, &QTcpServer::newConnection, this, [&] {
        QTcpSocket *socket = server.nextPendingConnection();
        mostOpen = std::max(mostOpen, ++open);
        // open counts only connections that have disconnected, so mostOpen records how many were
        // open together at the peak.
        connect(socket, &QTcpSocket::disconnected, this, [&open, socket] {
            --open;
            socket->deleteLater();
        });
        // Captured by value, so clearing hanging later does not wake connections that are already
        // hung.
        const bool answers = !hanging;
        connect(socket, &QTcpSocket::readyRead, socket, [socket, answers] {
            socket->readAll();
            if (answers)
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
        });
    });
    const QString port = QString::number(server.serverPort());
    LoginRequest request(QStringLiteral("1"));
    // Refused while one is in flight; the first send after its time-out posts.
    auto post = [&] {
        bool posted = false;
        QTRY_VERIFY_WITH_TIMEOUT(
            posted || (posted = m_interface->send(ARequest::LOGIN, request,
                                                  QStringLiteral("127.0.0.1"), port)),
            10000);
    };
    // Eight requests against the hung server, each one posted only after the one before it has
    // timed out.
    for (int i = 0; i < 8; ++i) {
        post();
        if (QTest::currentTestFailed())
            return;
    }
    hanging = false;
    post();
    // Only the request sent after the hang produces a reply; the eight that were given up report
    // nothing.
    QTRY_COMPARE_WITH_TIMEOUT(m_system->instrumentReplyCount(), 1, 10000);
    QCOMPARE(m_system->instrumentReply(0).at(2).toInt(), 0);
    QCOMPARE(m_system->instrumentReply(0).at(3).toString(), QStringLiteral("ok"));
    // One in flight, at most one more being closed.
    QVERIFY2(mostOpen <= 2, qPrintable(QString::number(mostOpen)));
    // In the end, only the answered connection stays open.
    QTRY_COMPARE(open, 1);
}

void TransportTest::failuresReportedAsNetworkErrors_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("count");
    // The status the meter answered, which the log names.
    QTest::addColumn<int>("httpStatus");
    // Only one faulty answer is injected, and the status it carried is expected in the reply.
    QTest::newRow("HTTP 500") << int(MeterSimulator::FaultHttp500) << 1 << 500;
    // Sent once more when a connection closes before any answer.
    QTest::newRow("connection reset") << int(MeterSimulator::FaultConnectionReset) << 2 << 0;
}

void TransportTest::failuresReportedAsNetworkErrors()
{
    QFETCH(int, fault);
    QFETCH(int, count);
    m_meter->injectFault(MeterSimulator::Fault(fault), count);
    QVERIFY(sendLogin(*m_interface));
    QTRY_COMPARE(m_system->instrumentReplyCount(), 1);
    const QVariantList reply = m_system->instrumentReply(0);
    QVERIFY(reply.at(2).toInt() != 0);
    // A failed request carries a null body and not an empty one.
    QVERIFY(reply.at(3).toString().isNull());
    QTEST(reply.at(4).toInt(), "httpStatus");
    // Both error() and finished() fired; still one reply, and the interface is free again.
    QCOMPARE(m_interface->pendingCount(), 0);
    // The faults are used up by now, so this request must succeed with error 0.
    QVERIFY(sendLogin(*m_interface));
    QTRY_COMPARE(m_system->instrumentReplyCount(), 2);
    QCOMPARE(m_system->instrumentReply(1).at(2).toInt(), 0);
}

void TransportTest::refusedConnectionReported()
{
    // The port is read before close, so the request targets a loopback port where nothing listens.
    const QString port = QString::number(m_meter->port());
    m_meter->close();
    LoginRequest request(QStringLiteral("1"));
    QVERIFY(m_interface->send(ARequest::LOGIN, request, QStringLiteral("127.0.0.1"), port));
    QTRY_COMPARE(m_system->instrumentReplyCount(), 1);
    QCOMPARE(m_system->instrumentReply(0).at(2).toInt(),
             int(QNetworkReply::ConnectionRefusedError));
}

void TransportTest::answersFramedAsServersSendThem_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("body");
    // Connections the server saw for two requests in a row: a kept one is used again.
    QTest::addColumn<int>("connections");
    const int ok = int(QNetworkReply::NoError);
    // A kept connection serves both requests, so the server counts 1; any close or protocol
    // failure leads to a new connection for the second request, so it counts 2.
    QTest::newRow("length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")
                            << false << ok << "ok" << 1;
    // The chunk extension ";x=y" and the trailer are skipped, and the two one-byte chunks join to
    // give "ok".
    QTest::newRow("chunked") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                           "1;x=y\r\no\r\n1\r\nk\r\n0\r\nTrailer: 1\r\n\r\n")
                             << false << ok << "ok" << 1;
    // An HTTP/1.0 reply without a length ends at the close, so the body is whatever arrived before
    // it.
    QTest::newRow("until close") << QByteArray("HTTP/1.0 200 OK\r\n\r\nok") << true << ok << "ok"
                                 << 2;
    QTest::newRow("connection close")
        << QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 2\r\n\r\nok")
        << true << ok << "ok" << 2;
    QTest::newRow("interim answer first")
        << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")
        << false << ok << "ok" << 1;
    QTest::newRow("bare line feeds") << QByteArray("HTTP/1.1 200 OK\nContent-Length: 2\n\nok")
                                     << false << ok << "ok" << 1;
    QTest::newRow("not HTTP") << QByteArray("SSH-2.0-Other\r\n\r\n") << false
                              << int(QNetworkReply::ProtocolFailure) << QString() << 2;
    // Two Content-Length headers that disagree make the framing ambiguous, so the reply is
    // refused.
    QTest::newRow("two lengths")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nok")
        << false << int(QNetworkReply::ProtocolFailure) << QString() << 2;
    // "zz" is not a hexadecimal chunk size.
    QTest::newRow("bad chunk size")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nok\r\n")
        << false << int(QNetworkReply::ProtocolFailure) << QString() << 2;
    // Refused whether or not the head comes in one read.
    QTest::newRow("head too large")
        << "HTTP/1.1 200 OK\r\nX-Pad: " + QByteArray(70000, 'a') +
               "\r\nContent-Length: 2\r\n\r\nok"
        << false << int(QNetworkReply::ProtocolFailure) << QString() << 2;
    // The server announces 10 bytes, sends only "ok" and then closes, so the reply reports
    // RemoteHostClosedError.
    QTest::newRow("cut body") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nok")
                              << true << int(QNetworkReply::RemoteHostClosedError) << QString()
                              << 2;
}

void TransportTest::answersFramedAsServersSendThem()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, closes);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    int connections = 0;
    connect(&server, &QTcpServer::newConnection, this, [&] {
        QTcpSocket *socket = server.nextPendingConnection();
        ++connections;
        // Every read on a connection writes the same canned answer, so a kept connection answers
        // the second request as well.
        connect(socket, &QTcpSocket::readyRead, socket, [socket, answer, closes] {
            socket->readAll();
            socket->write(answer);
            if (closes)
                socket->disconnectFromHost();
        });
    });
    LoginRequest request(QStringLiteral("1"));
    // Both requests must give the same error and body, which shows the connection is still in a
    // usable state after the first reply.
    for (int i = 0; i < 2; ++i) {
        QVERIFY(m_interface->send(ARequest::LOGIN, request, QStringLiteral("127.0.0.1"),
                                  QString::number(server.serverPort())));
        QTRY_COMPARE(m_system->instrumentReplyCount(), i + 1);
        const QVariantList reply = m_system->instrumentReply(i);
        QTEST(reply.at(2).toInt(), "error");
        QTEST(reply.at(3).toString(), "body");
    }
    QTEST(connections, "connections");
}

void TransportTest::oversizedReplyReportedAsError()
{
    // A server announcing a body beyond the limit: the reply is dropped as an error at once,
    // before anything of that size is held.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    connect(&server, &QTcpServer::newConnection, this, [&server] {
        QTcpSocket *socket = server.nextPendingConnection();
        connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            socket->readAll();
            // The server announces 104857600 bytes but sends only 4096 and keeps the connection
            // open, so the error can only come from the header.
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 104857600\r\n\r\n");
            socket->write(QByteArray(4096, 'x'));
        });
    });
    LoginRequest request(QStringLiteral("1"));
    QVERIFY(m_interface->send(ARequest::LOGIN, request, QStringLiteral("127.0.0.1"),
                              QString::number(server.serverPort())));
    QTRY_COMPARE(m_system->instrumentReplyCount(), 1);
    QCOMPARE(m_system->instrumentReply(0).at(2).toInt(), int(QNetworkReply::UnknownContentError));
    // Rejecting the reply still frees the interface for the next send.
    QCOMPARE(m_interface->pendingCount(), 0);
}

void TransportTest::interfaceDeletedMidRequest()
{
    m_meter->injectFault(MeterSimulator::FaultDelay, 1, QString(), 200);
    QVERIFY(sendLogin(*m_interface));
    // Waits until the meter holds the request, so it is really in flight when the interface is
    // destroyed.
    QTRY_COMPARE(m_meter->requestCount(), 1);
    m_interface.reset();
    // A fresh interface's request goes out after the first reply was released; its reply is
    // the only one.
    HttpDeviceNetworkInterface other(QStringLiteral("Meter2"));
    // The longer delay keeps Meter2's request waiting while the first answer falls due.
    m_meter->injectFault(MeterSimulator::FaultDelay, 1, QString(), 400);
    QVERIFY(sendLogin(other));
    QTRY_COMPARE(m_system->instrumentReplyCount(), 1);
    // The reply that is counted must belong to Meter2, not to the destroyed interface.
    QCOMPARE(m_system->instrumentReply(0).at(0).toString(), QStringLiteral("Meter2"));
}

void TransportTest::stoppedThreadRefusesPosts()
{
    // One request still in flight when the thread stops: released with the thread.
    m_meter->injectFault(MeterSimulator::FaultNoAnswer, 1);
    QVERIFY(sendLogin(*m_interface));
    QTRY_COMPARE(m_meter->requestCount(), 1);
    setTimeout(0);
    m_network->stop();
    // The stop must finish within 5000 ms even though the meter never answers the request still in
    // flight.
    QVERIFY(m_network->wait(5000));
    // Once the thread has stopped, send refuses instead of posting.
    QVERIFY(!sendLogin(*m_interface));
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:1/login")));
    // postBlocking returns nullptr at once instead of waiting for a thread that will not run the
    // request.
    QCOMPARE(m_network->postBlocking(request, QByteArray()), nullptr);
    // The request released with the thread never reaches the system as a reply.
    QCOMPARE(m_system->instrumentReplyCount(), 0);
    // Nor does a thread that never ran keep a caller waiting.
    NUVNetworkAccessManager neverStarted;
    QCOMPARE(neverStarted.postBlocking(request, QByteArray()), nullptr);
}

KIV_TEST_MAIN(TransportTest, QCoreApplication)

#include "tst_transport.moc"
