/*
 * Serves the meter's HTTP/XML protocol over TCP: MeterConnection frames HTTP/1.1 requests out of
 * each socket's byte stream and hands each complete one to MeterSimulator::handle. handle records
 * it, applies queued status and fault injections, and answers through the connection's respond(),
 * stall() or reset(). A connection handles one request at a time: m_busy stops parsing until
 * respond() clears it and resumes on any buffered bytes. Identity, session, clock, injection and
 * record state sits in MeterSimulator behind m_lock, so other threads can change it while the
 * server thread reads it. listen, close and offline changes always run on the simulator's own
 * thread through runInOwnThread.
 */
#include "MeterSimulator.h"
#include "MeterProtocol.h"

#include <QDateTime>
#include <QMetaObject>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QXmlStreamReader>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

const QString MeterSimulator::kUnknownAudioGroupName = QStringLiteral("NotConfigured");

using namespace MeterProtocol;

namespace {

// A buffer with no blank line that grows past this gets a 431 and the connection closes.
constexpr int kMaxHeaderBytes = 64 * 1024;
// A declared Content-Length above this gets a 413 from the header alone, before any body bytes are
// awaited.
constexpr int kMaxBodyBytes = 8 * 1024 * 1024;
// Cap on m_requests; once it is exceeded, the oldest record goes first.
constexpr int kMaxKeptRequests = 10000;

} // namespace

// One client connection: reads HTTP/1.1 requests one after the other and writes the
// answers in order.
class MeterConnection : public QObject
{
public:
    // The connection is a child of the simulator and the socket a child of the connection, so
    // deleting either frees the socket. A disconnect deletes the connection later, and the
    // simulator's QPointer list then reads null for it.
    MeterConnection(QTcpSocket *socket, MeterSimulator *simulator)
        : QObject(simulator), m_socket(socket), m_simulator(simulator)
    {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, &MeterConnection::onReadyRead);
        connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    }

    QString peer() const { return m_socket->peerAddress().toString(); }

    // Writes one complete response and clears m_busy so the next request can be taken. Without
    // keep-alive, disconnectFromHost closes the socket once the written bytes are flushed.
    void respond(int status, const QByteArray &reason, const QByteArray &body)
    {
        // A delayed reply can come after the peer has gone; nothing is written then.
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
        head += "Content-Type: text/xml; charset=utf-8\r\n";
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        head += m_keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
        head += "\r\n";
        m_socket->write(head + body);
        m_busy = false;
        if (!m_keepAlive) {
            m_socket->disconnectFromHost();
            return;
        }
        // Pipelined bytes that arrived during handling are already in m_buffer and bring no new
        // readyRead, so a zero-delay timer resumes parsing.
        if (!m_buffer.isEmpty())
            QTimer::singleShot(0, this, &MeterConnection::onReadyRead);
    }

    // The request stays unanswered; the connection ignores everything after it.
    void stall() { m_stalled = true; }

    void reset()
    {
#ifdef Q_OS_UNIX
        // A zero linger time makes the close send RST instead of FIN.
        struct linger lin = {1, 0};
        ::setsockopt(int(m_socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &lin, sizeof lin);
#endif
        // abort closes at once and discards unsent data. deleteLater rather than delete, because
        // this runs inside handle, which is called from this connection's own read loop. That loop
        // then stops because the socket is no longer connected.
        m_socket->abort();
        deleteLater();
    }

    // Like reset but without the linger change; used when the simulator goes offline or closes.
    void drop()
    {
        m_socket->abort();
        deleteLater();
    }

private:
    // Takes as many complete requests as the buffer holds. It stops while one awaits its answer,
    // after stall(), or once fail() or reset() has closed the socket.
    void onReadyRead()
    {
        m_buffer += m_socket->readAll();
        while (!m_busy && !m_stalled && m_socket->state() == QAbstractSocket::ConnectedState) {
            if (!takeRequest())
                break;
        }
    }

    // After an error the rest of the buffer can no longer be framed, so it is discarded and the
    // reply closes the connection with an empty body.
    void fail(int status, const QByteArray &reason)
    {
        m_keepAlive = false;
        m_buffer.clear();
        respond(status, reason, QByteArray());
    }

    // Handles one complete request from the buffer; false when more bytes are needed.
    bool takeRequest()
    {
        // The header ends at the first CRLF CRLF. Header lines are split on LF alone and trimmed,
        // which removes the trailing CR.
        const int headerEnd = m_buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            // Example: 70000 bytes with no blank line exceed 65536, giving a 431.
            if (m_buffer.size() > kMaxHeaderBytes)
                fail(431, "Request Header Fields Too Large");
            return false;
        }
        const QList<QByteArray> lines = m_buffer.left(headerEnd).split('\n');
        // Exactly three space-separated parts are required, e.g. "POST /getData HTTP/1.1". A
        // double space yields an empty part, four parts and a 400.
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        if (requestLine.size() != 3 || !requestLine.at(2).startsWith("HTTP/1.")) {
            fail(400, "Bad Request");
            return false;
        }
        // -1 means no Content-Length header; it is treated as an empty body below.
        qint64 contentLength = -1;
        QByteArray connection;
        QByteArray contentType;
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const int colon = line.indexOf(':');
            // Lines with no colon, or with the colon first, are ignored.
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            // A repeated header overwrites the earlier value, so the last one wins.
            if (name == "content-length") {
                bool ok = false;
                contentLength = value.toLongLong(&ok);
                if (!ok || contentLength < 0) {
                    fail(400, "Bad Request");
                    return false;
                }
            } else if (name == "connection") {
                connection = value.toLower();
            } else if (name == "content-type") {
                contentType = value;
            } else if (name == "transfer-encoding") {
                // Any Transfer-Encoding header, chunked or not, closes the connection with a 501.
                fail(501, "Not Implemented");
                return false;
            }
        }
        const QByteArray method = requestLine.at(0);
        if (contentLength < 0)
            contentLength = 0;
        if (contentLength > kMaxBodyBytes) {
            fail(413, "Payload Too Large");
            return false;
        }
        // Until all body bytes are buffered, nothing is consumed; the header is parsed again on
        // the next call.
        const int bodyStart = headerEnd + 4;
        if (m_buffer.size() - bodyStart < contentLength)
            return false;
        const QByteArray body = m_buffer.mid(bodyStart, int(contentLength));
        m_buffer.remove(0, bodyStart + int(contentLength));
        // HTTP/1.0 closes unless "keep-alive" is asked for; other 1.x versions stay open unless
        // "close" is asked for.
        if (requestLine.at(2) == "HTTP/1.0")
            m_keepAlive = connection == "keep-alive";
        else
            m_keepAlive = connection != "close";
        // The query string is dropped, so "/getData?x=1" routes as "/getData".
        QByteArray target = requestLine.at(1);
        const int query = target.indexOf('?');
        if (query >= 0)
            target.truncate(query);
        // Set before handle because handle may answer synchronously through respond(), which
        // clears it. Set afterwards, it would leave the connection busy for good.
        m_busy = true;
        m_simulator->handle(this, method, QString::fromUtf8(target), contentType, body);
        return true;
    }

    QTcpSocket *m_socket;
    MeterSimulator *m_simulator;
    QByteArray m_buffer;
    // Decided per request; respond reads it for the Connection header and to decide whether to
    // close.
    bool m_keepAlive = true;
    // True from handing a request over until respond().
    bool m_busy = false;
    // Set by stall() and never cleared.
    bool m_stalled = false;
};

// The session counter starts at a random value in [1000, 9000), so session names differ between
// runs.
MeterSimulator::MeterSimulator(QObject *parent) : QObject(parent)
{
    m_groups << MeterAudioGroup(QStringLiteral("Program 1"))
             << MeterAudioGroup(QStringLiteral("Program 2"));
    refreshConfigurationId();
    m_sessionCounter = QRandomGenerator::global()->bounded(1000u, 9000u);
}

MeterSimulator::~MeterSimulator() = default;

// Runs work synchronously on the simulator's thread: directly when already there, else through a
// blocking queued call, which needs that thread's event loop running. Either way the work has
// finished on return, so lambdas may capture locals by reference.
void MeterSimulator::runInOwnThread(const std::function<void()> &work)
{
    if (QThread::currentThread() == thread())
        work();
    else
        QMetaObject::invokeMethod(this, work, Qt::BlockingQueuedConnection);
}

bool MeterSimulator::listen(const QHostAddress &address, quint16 port)
{
    bool ok = false;
    runInOwnThread([&] { ok = doListen(address, port); });
    return ok;
}

bool MeterSimulator::doListen(const QHostAddress &address, quint16 port)
{
    // The server is created on the simulator's thread, so its sockets are serviced by that
    // thread's event loop.
    if (!m_server) {
        m_server = new QTcpServer(this);
        connect(m_server, &QTcpServer::newConnection, this, &MeterSimulator::onNewConnection);
    }
    // Closing first lets listen() be called again to move to another address or port.
    m_server->close();
    const bool ok = m_server->listen(address, port);
    QMutexLocker lock(&m_lock);
    m_error = ok ? QString() : m_server->errorString();
    if (ok) {
        m_address = address;
        // With port 0 this stores the port actually chosen, so a later relisten reuses it.
        m_port = m_server->serverPort();
        // Records the wish to listen, so setOffline(false) knows to listen again. A successful
        // listen also ends offline.
        m_listenWanted = true;
        m_offline = false;
    }
    return ok;
}

void MeterSimulator::close()
{
    runInOwnThread([this] { doClose(); });
}

void MeterSimulator::doClose()
{
    {
        QMutexLocker lock(&m_lock);
        // Cleared first so that a later setOffline(false) leaves the server closed.
        m_listenWanted = false;
    }
    if (m_server)
        m_server->close();
    // Entries may be null for connections that deleted themselves on disconnect.
    for (const QPointer<MeterConnection> &c : qAsConst(m_connections)) {
        if (c)
            c->drop();
    }
    m_connections.clear();
}

bool MeterSimulator::isListening() const
{
    QMutexLocker lock(&m_lock);
    // While offline this reports false even though the wish to listen is kept.
    return m_listenWanted && !m_offline;
}

quint16 MeterSimulator::port() const
{
    QMutexLocker lock(&m_lock);
    return m_port;
}

QHostAddress MeterSimulator::address() const
{
    QMutexLocker lock(&m_lock);
    return m_address;
}

QString MeterSimulator::hostUrl() const
{
    QMutexLocker lock(&m_lock);
    QHostAddress a = m_address;
    if (a == QHostAddress::Any || a == QHostAddress::AnyIPv4)
        a = QHostAddress::LocalHost;
    else if (a == QHostAddress::AnyIPv6)
        a = QHostAddress::LocalHostIPv6;
    if (a.protocol() == QAbstractSocket::IPv6Protocol)
        return QStringLiteral("http://[%1]").arg(a.toString());
    return QStringLiteral("http://%1").arg(a.toString());
}

QString MeterSimulator::errorString() const
{
    QMutexLocker lock(&m_lock);
    return m_error;
}

void MeterSimulator::setOffline(bool offline)
{
    runInOwnThread([this, offline] { doSetOffline(offline); });
}

// The offline flag is stored even when no server is wanted, so isOffline reflects it. Socket work
// happens only when listening is wanted. Address and port are copied under the lock and used after
// it is released.
void MeterSimulator::doSetOffline(bool offline)
{
    QHostAddress address;
    quint16 port = 0;
    {
        QMutexLocker lock(&m_lock);
        m_offline = offline;
        if (!m_listenWanted || !m_server)
            return;
        address = m_address;
        port = m_port;
    }
    if (offline) {
        m_server->close();
        for (const QPointer<MeterConnection> &c : qAsConst(m_connections)) {
            if (c)
                c->drop();
        }
        m_connections.clear();
    } else if (!m_server->isListening() && !m_server->listen(address, port)) {
        QMutexLocker lock(&m_lock);
        m_error = m_server->errorString();
    }
}

bool MeterSimulator::isOffline() const
{
    QMutexLocker lock(&m_lock);
    return m_offline;
}

void MeterSimulator::dropOutFor(int ms)
{
    // The timer is owned by this object, so it is discarded if the simulator is deleted first.
    // When it fires, it turns offline off even if setOffline(true) was called during the dropout.
    runInOwnThread([this, ms] {
        doSetOffline(true);
        QTimer::singleShot(ms, this, [this] { doSetOffline(false); });
    });
}

void MeterSimulator::onNewConnection()
{
    // Drains every pending connection per signal. While offline, accepted sockets are aborted at
    // once, so the client sees the connection cut.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        if (isOffline()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Null pointers from self-deleted connections are purged before appending, so the list
        // does not keep growing.
        m_connections.removeAll(QPointer<MeterConnection>());
        m_connections.append(new MeterConnection(socket, this));
    }
}

void MeterSimulator::setInstrumentName(const QString &name)
{
    QMutexLocker lock(&m_lock);
    m_name = name;
    // The name is part of the configuration digest, so renaming yields a new id.
    refreshConfigurationId();
}

QString MeterSimulator::instrumentName() const
{
    QMutexLocker lock(&m_lock);
    return m_name;
}

void MeterSimulator::setIdentity(const QString &manufacturer, const QString &modelNumber,
                                 const QString &serialNumber, const QString &hardwareId,
                                 const QString &softwareVersion, const QString &presetName,
                                 const QString &timeReference)
{
    QMutexLocker lock(&m_lock);
    m_manufacturer = manufacturer;
    m_model = modelNumber;
    m_serial = serialNumber;
    m_hardwareId = hardwareId;
    m_softwareVersion = softwareVersion;
    m_presetName = presetName;
    m_timeReference = timeReference;
    refreshConfigurationId();
}

void MeterSimulator::setPassword(const QString &password)
{
    QMutexLocker lock(&m_lock);
    m_password = password;
}

QString MeterSimulator::password() const
{
    QMutexLocker lock(&m_lock);
    return m_password;
}

// Unlike setPassword, this also clears the session and its owner.
void MeterSimulator::changePassword(const QString &password)
{
    QMutexLocker lock(&m_lock);
    m_password = password;
    m_session.clear();
    m_sessionOwner.clear();
}

void MeterSimulator::setLatin1Replies(bool latin1)
{
    QMutexLocker lock(&m_lock);
    m_latin1 = latin1;
}

void MeterSimulator::setAudioGroups(const QList<MeterAudioGroup> &groups)
{
    QMutexLocker lock(&m_lock);
    m_groups = groups;
    refreshConfigurationId();
}

void MeterSimulator::setAudioGroupNames(const QStringList &names)
{
    QList<MeterAudioGroup> groups;
    for (const QString &name : names)
        groups << MeterAudioGroup(name);
    setAudioGroups(groups);
}

QList<MeterAudioGroup> MeterSimulator::audioGroups() const
{
    QMutexLocker lock(&m_lock);
    return m_groups;
}

// Returns the first group with that name, or a default-constructed group when none matches.
MeterAudioGroup MeterSimulator::audioGroup(const QString &name) const
{
    QMutexLocker lock(&m_lock);
    for (const MeterAudioGroup &g : m_groups) {
        if (g.name == name)
            return g;
    }
    return MeterAudioGroup();
}

QString MeterSimulator::configurationId() const
{
    QMutexLocker lock(&m_lock);
    return m_confid;
}

// Stored verbatim, but any later identity or group change recomputes the id and overwrites it.
void MeterSimulator::setConfigurationId(const QString &id)
{
    QMutexLocker lock(&m_lock);
    m_confid = id;
}

// Bumping the generation changes only the suffix: "cfg-<digest>-0" becomes "cfg-<digest>-1".
QString MeterSimulator::changeConfigurationId()
{
    QMutexLocker lock(&m_lock);
    ++m_configGeneration;
    refreshConfigurationId();
    return m_confid;
}

// The digest covers every identity field and each group's text and numeric settings in list order,
// so reordering groups also changes it. The password, history and reply-encoding settings are not
// part of it.
void MeterSimulator::refreshConfigurationId()
{
    QStringList parts{m_name,       m_manufacturer,    m_model,      m_serial,
                      m_hardwareId, m_softwareVersion, m_presetName, m_timeReference};
    for (const MeterAudioGroup &g : qAsConst(m_groups)) {
        parts << g.name << g.audioMode << g.domain << g.loudnessMode << g.loudnessUnit;
        for (double v : {g.loudnessMinDb, g.loudnessMaxDb, g.targetLoudness, g.refTPMax,
                         g.thresholdMinTP, g.thresholdMaxTP, g.thresholdMinMomentary,
                         g.thresholdMaxMomentary, g.thresholdMinShort, g.thresholdMaxShort,
                         g.thresholdMinIntegrated, g.thresholdMinIntegratedSecondary,
                         g.thresholdMaxIntegrated, g.thresholdMaxIntegratedSecondary})
            parts << number(v);
    }
    // FNV-1a: the same on every run, unlike qHash.
    quint64 h = 1469598103934665603ull;
    // Fields are joined with a control character so that moving text across a field boundary
    // changes the hashed bytes. The joined text is hashed as UTF-8.
    for (char c : parts.join(QChar(0x1F)).toUtf8()) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    // The hash is printed as 16 zero-padded hex digits, followed by the generation.
    m_confid = QStringLiteral("cfg-%1-%2").arg(h, 16, 16, QLatin1Char('0')).arg(m_configGeneration);
}

void MeterSimulator::setHistoryMs(qint64 ms)
{
    QMutexLocker lock(&m_lock);
    // Negative values clamp to 0.
    m_historyMs = std::max<qint64>(ms, 0);
}

qint64 MeterSimulator::historyMs() const
{
    QMutexLocker lock(&m_lock);
    return m_historyMs;
}

void MeterSimulator::setSendAllMeasured(bool all)
{
    QMutexLocker lock(&m_lock);
    m_sendAllMeasured = all;
}

void MeterSimulator::setMaxSamplesPerReply(int count)
{
    QMutexLocker lock(&m_lock);
    // Negative values clamp to 0, which means no cap.
    m_maxSamples = std::max(count, 0);
}

void MeterSimulator::setClock(std::function<qint64()> clock)
{
    QMutexLocker lock(&m_lock);
    m_clock = std::move(clock);
}

qint64 MeterSimulator::now() const
{
    QMutexLocker lock(&m_lock);
    // A custom clock is called while m_lock is held. Since QMutex is not recursive here, the clock
    // must not call the simulator's locking methods.
    return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
}

// Steps are appended in call order, and each takes effect from the clock time of its call.
qint64 MeterSimulator::setClockOffset(qint64 offsetMs)
{
    QMutexLocker lock(&m_lock);
    const qint64 nowMs = m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
    // On the sample grid, so that stamps stay multiples of the sample interval.
    offsetMs = offsetMs / MeterSignal::kSampleIntervalMs * MeterSignal::kSampleIntervalMs;
    // Example for a 100 ms interval: integer division truncates toward zero, so 250 becomes 200
    // and -250 becomes -200.
    m_clockSteps.append(ClockStep{nowMs, offsetMs});
    return nowMs;
}

void MeterSimulator::boostMomentary(qint64 fromMs, qint64 toMs, double lu)
{
    QMutexLocker lock(&m_lock);
    // Boosts accumulate; none is ever removed here.
    m_boosts.append(MomentaryBoost{fromMs, toMs, lu});
}

QString MeterSimulator::currentSession() const
{
    QMutexLocker lock(&m_lock);
    return m_session;
}

QString MeterSimulator::occupyByOtherClient()
{
    QMutexLocker lock(&m_lock);
    // The counter rises on each call, giving distinct names such as "other-1235". The empty owner
    // marks the holder as a client elsewhere, so any login then meets the hijack rule.
    m_session = QStringLiteral("other-%1").arg(++m_sessionCounter);
    m_sessionOwner.clear();
    return m_session;
}

void MeterSimulator::expireSession()
{
    QMutexLocker lock(&m_lock);
    m_session.clear();
    m_sessionOwner.clear();
}

// A count of 0 adds nothing. A negative count stays until cleared, because handle decrements only
// positive counts.
void MeterSimulator::injectStatus(const QString &path, int code, int count)
{
    Injection i;
    i.code = code;
    i.remaining = count;
    i.path = path;
    QMutexLocker lock(&m_lock);
    if (count != 0)
        m_injections.append(i);
}

// delayMs means milliseconds for FaultDelay, but seconds ahead for FaultFutureSample.
void MeterSimulator::injectFault(Fault fault, int count, const QString &path, int delayMs)
{
    Injection i;
    i.isFault = true;
    i.fault = fault;
    i.remaining = count;
    i.path = path;
    i.delayMs = delayMs;
    QMutexLocker lock(&m_lock);
    if (count != 0)
        m_injections.append(i);
}

void MeterSimulator::clearInjections()
{
    QMutexLocker lock(&m_lock);
    m_injections.clear();
}

QList<MeterSimulator::Request> MeterSimulator::requests() const
{
    QMutexLocker lock(&m_lock);
    return m_requests;
}

int MeterSimulator::requestCount(const QString &path) const
{
    QMutexLocker lock(&m_lock);
    if (path.isEmpty())
        return m_requests.size();
    return int(std::count_if(m_requests.cbegin(), m_requests.cend(),
                             [&](const Request &r) { return r.path == path; }));
}

// Searches newest first and returns a default Request when nothing matches.
MeterSimulator::Request MeterSimulator::lastRequest(const QString &path) const
{
    QMutexLocker lock(&m_lock);
    for (auto it = m_requests.crbegin(); it != m_requests.crend(); ++it) {
        if (path.isEmpty() || it->path == path)
            return *it;
    }
    return Request();
}

QByteArray MeterSimulator::lastRequestBody(const QString &path) const
{
    return lastRequest(path).body;
}

void MeterSimulator::clearRequests()
{
    QMutexLocker lock(&m_lock);
    m_requests.clear();
}

// The first start element must be "Request"; otherwise parsing stops and wellFormed stays false.
// Other elements are matched by name at any depth, and a repeated element overwrites the earlier
// value.
void MeterSimulator::parseRequest(Request &r)
{
    QXmlStreamReader xml(r.body);
    QString agName;
    QString agStamp;
    bool rootSeen = false;
    bool stampsOk = true;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringRef name = xml.name();
        if (!rootSeen) {
            rootSeen = true;
            if (name != QLatin1String("Request"))
                return;
            continue;
        }
        // Each AG gives one name-to-stamp entry, and a repeated name keeps the last stamp. A
        // missing or non-integer stamp makes the whole request not well-formed.
        if (name == QLatin1String("AG")) {
            agName.clear();
            agStamp.clear();
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("Name"))
                    agName = xml.readElementText();
                else if (xml.name() == QLatin1String("LastTmStamp"))
                    agStamp = xml.readElementText();
                else
                    xml.skipCurrentElement();
            }
            bool ok = false;
            agStamp.toLongLong(&ok);
            stampsOk = stampsOk && ok;
            r.lastTimestamps.insert(agName, agStamp);
            continue;
        }
        if (name == QLatin1String("reqid"))
            r.reqid = xml.readElementText();
        else if (name == QLatin1String("cmd"))
            r.cmd = xml.readElementText();
        else if (name == QLatin1String("password"))
            r.password = xml.readElementText();
        else if (name == QLatin1String("session"))
            r.session = xml.readElementText();
        else if (name == QLatin1String("confid"))
            r.confid = xml.readElementText();
        else if (name == QLatin1String("hijack"))
            r.hijack = xml.readElementText() == QLatin1String("true");
        else if (name == QLatin1String("hijackid")) {
            r.hijackId = xml.readElementText();
            // Tells an empty hijackid element apart from none at all.
            r.hasHijackId = true;
        }
    }
    // A truncated document counts as an error too, because QXmlStreamReader reports a premature
    // end.
    r.wellFormed = rootSeen && !xml.hasError() && stampsOk;
}

void MeterSimulator::handle(MeterConnection *connection, const QByteArray &method,
                            const QString &path, const QByteArray &contentType,
                            const QByteArray &body)
{
    Request r;
    r.method = QString::fromLatin1(method);
    r.path = path;
    r.contentType = contentType;
    r.body = body;
    r.peer = connection->peer();
    // Receipt time is wall-clock, not the settable meter clock.
    r.receivedAtMs = QDateTime::currentMSecsSinceEpoch();
    parseRequest(r);

    QList<Fault> faults;
    int injectedCode = -1;
    int delayMs = 0;
    {
        QMutexLocker lock(&m_lock);
        // Injections are scanned in insertion order. Every matching fault applies, but only the
        // first matching status injection does; later ones keep their counts. Example: status
        // injections 8 then 9 for any path give 8 until its count runs out, then 9.
        for (auto it = m_injections.begin(); it != m_injections.end();) {
            const bool matches = it->path.isEmpty() || it->path == path;
            const bool takes = matches && (it->isFault || injectedCode < 0);
            if (takes) {
                if (it->isFault) {
                    faults << it->fault;
                    if (it->fault == FaultDelay)
                        delayMs = std::max(delayMs, it->delayMs);
                    if (it->fault == FaultFutureSample)
                        m_futureAheadSeconds = it->delayMs;
                } else {
                    injectedCode = it->code;
                }
                // Negative counts never reach 0, so those injections stay.
                if (it->remaining > 0 && --it->remaining == 0) {
                    it = m_injections.erase(it);
                    continue;
                }
            }
            ++it;
        }
    }

    // Called after buildReply, so the stored copy includes whatever buildReply wrote into the
    // request.
    auto record = [this, &r] {
        QMutexLocker lock(&m_lock);
        m_requests.append(r);
        if (m_requests.size() > kMaxKeptRequests)
            m_requests.removeFirst();
    };

    // The method is checked before the path, so "GET /nowhere" gets 405, not 404. Injections were
    // consumed above even when this check or the path check turns the request away.
    const bool known = path == kLoginPath || path == kConfigPath || path == kDataPath;
    int status = 200;
    QByteArray reason = "OK";
    QByteArray reply;
    if (method != "POST") {
        status = 405;
        reason = "Method Not Allowed";
    } else if (!known) {
        status = 404;
        reason = "Not Found";
    } else if (faults.contains(FaultNoAnswer)) {
        // These two return without respond(); they still record the request and signal it.
        record();
        connection->stall();
        emit requestReceived(path);
        return;
    } else if (faults.contains(FaultConnectionReset)) {
        record();
        connection->reset();
        emit requestReceived(path);
        return;
    } else if (faults.contains(FaultHttp500)) {
        // A 500 carries an empty body, even when a status injection matched.
        status = 500;
        reason = "Internal Server Error";
    } else {
        reply = buildReply(r, faults, injectedCode);
    }
    record();

    // The connection may be gone when the delay ends; the QPointer then makes the answer a no-op.
    // Until then the connection stays busy, so pipelined requests wait.
    if (delayMs > 0) {
        QPointer<MeterConnection> target(connection);
        QTimer::singleShot(delayMs, this, [target, status, reason, reply] {
            if (target)
                target->respond(status, reason, reply);
        });
    } else {
        connection->respond(status, reason, reply);
    }
    // Emitted after the answer has been written or scheduled.
    emit requestReceived(path);
}
