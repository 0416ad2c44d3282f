/*
 * A small HTTP/1.1 POST client for meters, whose requests appear to callers as QNetworkReply
 * objects with the usual signals and error codes. post creates a MeterHttpReply holding the
 * serialised request. start then takes an idle kept connection for the same scheme, host and port,
 * or makes a new MeterHttpConnection. The connection writes the request and parses the response
 * head and body (fixed length, chunked, or until close). It feeds the body into the reply, then
 * either returns itself to the client's idle pool or closes. Reply and connection refer to each
 * other through QPointer and detach before either goes away.
 */
#include "MeterHttpClient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstring>

#include <sys/socket.h>
#include <sys/types.h>

namespace {

// A response head beyond this is no meter's answer.
constexpr int kMaxHeadBytes = 64 * 1024;
// A kept connection left unused this long is closed, as the network library did.
constexpr int kIdleMs = 120 * 1000;
// Kept connections per server: a meter asks one thing at a time.
constexpr int kIdlePerServer = 2;

int defaultPort(const QUrl &url)
{
    // Port 443 for https in any letter case, 80 for everything else; start rejects other schemes
    // later.
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
}

QString serverKey(const QUrl &url)
{
    return url.scheme().toLower() + QLatin1String("://") + url.host().toLower() +
           QLatin1Char(':') + QString::number(url.port(defaultPort(url)));
}

bool isHeader(const QByteArray &name, const char *wanted)
{
    return name.compare(wanted, Qt::CaseInsensitive) == 0;
}

QByteArray requestBytes(const QNetworkRequest &request, const QByteArray &body)
{
    const QUrl url = request.url();
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // An IPv6 literal, the only host form containing ':', is bracketed as the Host header's syntax
    // requires.
    if (host.contains(':'))
        host = '[' + host + ']';
    const int port = url.port(-1);
    if (port != -1 && port != defaultPort(url))
        host += ':' + QByteArray::number(port);
    QByteArray out;
    out.reserve(256 + body.size());
    out += "POST " + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    const QList<QByteArray> names = request.rawHeaderList();
    for (const QByteArray &name : names) {
        // The caller's Host, Content-Length and Connection headers are dropped because this
        // function writes its own values for them; all other headers pass through unchanged.
        if (isHeader(name, "Host") || isHeader(name, "Content-Length") ||
            isHeader(name, "Connection"))
            continue;
        out += name + ": " + request.rawHeader(name) + "\r\n";
    }
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    // Asks the meter to keep the socket open for reuse; readHead still decides from the answer
    // whether it is kept.
    out += "Connection: Keep-Alive\r\n";
    // What the network library sent: a meter may look at it.
    if (!request.hasRawHeader("User-Agent"))
        out += "User-Agent: Mozilla/5.0\r\n";
    out += "\r\n";
    out += body;
    return out;
}

// The network library's table, so that callers and logs see the same codes as before.
QNetworkReply::NetworkError errorOfStatus(int status)
{
    // Listed codes map one to one. Other 5xx and 4xx codes fall to the generic server or content
    // error, and anything below 400 counts as success, e.g. 502 gives UnknownServerError and 302
    // gives NoError.
    switch (status) {
    case 400:
    case 418:
        return QNetworkReply::ProtocolInvalidOperationError;
    case 401:
        return QNetworkReply::AuthenticationRequiredError;
    case 403:
        return QNetworkReply::ContentAccessDenied;
    case 404:
        return QNetworkReply::ContentNotFoundError;
    case 405:
        return QNetworkReply::ContentOperationNotPermittedError;
    case 407:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409:
        return QNetworkReply::ContentConflictError;
    case 410:
        return QNetworkReply::ContentGoneError;
    case 500:
        return QNetworkReply::InternalServerError;
    case 501:
        return QNetworkReply::OperationNotImplementedError;
    case 503:
        return QNetworkReply::ServiceUnavailableError;
    default:
        break;
    }
    if (status >= 500)
        return QNetworkReply::UnknownServerError;
    if (status >= 400)
        return QNetworkReply::UnknownContentError;
    return QNetworkReply::NoError;
}

QNetworkReply::NetworkError errorOfSocket(QAbstractSocket::SocketError error)
{
    // Socket errors not listed here become UnknownNetworkError.
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return QNetworkReply::SslHandshakeFailedError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

} // namespace

// One POST as the caller sees it: it holds the bytes to send and the server key, takes head and
// body from whichever connection carries it, and is read as a sequential, read-only device opened
// unbuffered, so reads go to readData.
class MeterHttpReply : public QNetworkReply
{
public:
    MeterHttpReply(MeterHttpClient *client, const QNetworkRequest &request,
                   const QByteArray &body)
        : QNetworkReply(client), m_message(requestBytes(request, body)),
          m_key(serverKey(request.url()))
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(QNetworkAccessManager::PostOperation);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    ~MeterHttpReply() override;

    void abort() override;
    qint64 bytesAvailable() const override
    {
        // Unread body bytes plus whatever QIODevice itself still holds.
        return m_body.size() - m_readPos + QIODevice::bytesAvailable();
    }
    bool isSequential() const override { return true; }

    const QByteArray &message() const { return m_message; }
    const QString &key() const { return m_key; }
    QUrl target() const { return request().url(); }

    void attach(MeterHttpConnection *connection) { m_connection = connection; }
    void detach() { m_connection = nullptr; }
    // The one resend the network library allowed, for a connection closed before any answer.
    bool mayResend() const { return !m_resent; }
    void noteResent() { m_resent = true; }

    // The status and reason attributes and the raw headers are set before metaDataChanged, so
    // handlers of that signal already see them; m_status is kept for complete().
    void takeHead(int status, const QByteArray &reason,
                  const QList<QPair<QByteArray, QByteArray>> &headers)
    {
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
        setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, QString::fromLatin1(reason));
        for (const auto &header : headers)
            setRawHeader(header.first, header.second);
        m_status = status;
        emit metaDataChanged();
    }
    void appendBody(const char *data, qint64 size) { m_body.append(data, int(size)); }
    // Kept apart from appendBody so parse can emit readyRead once per read, after all the body it
    // took.
    void announceBody() { emit readyRead(); }
    void complete()
    {
        // An error status turns completion into a failure whose text carries the reason phrase,
        // e.g. 404 "Not Found" fails with ContentNotFoundError.
        const NetworkError error = errorOfStatus(m_status);
        if (error != NoError) {
            fail(error, QStringLiteral("Error transferring %1 - server replied: %2")
                            .arg(url().toString(),
                                 attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
            return;
        }
        setFinished(true);
        emit finished();
    }
    void fail(NetworkError error, const QString &text)
    {
        // A reply already finished is not failed again, so a late socket error after completion or
        // abort emits nothing more.
        if (isFinished())
            return;
        setError(error, text);
        setFinished(true);
        emit errorOccurred(error);
        emit finished();
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // Copies from the read position. Once the reader has caught up, the buffer is dropped and
        // the position reset, which releases the consumed bytes.
        const qint64 size = qMin<qint64>(maxSize, m_body.size() - m_readPos);
        if (size > 0) {
            std::memcpy(data, m_body.constData() + m_readPos, size_t(size));
            m_readPos += size;
        }
        if (m_readPos == m_body.size()) {
            m_body.clear();
            m_readPos = 0;
        }
        return size;
    }
    // Writes are refused: the reply is read-only.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    void dropConnection();

    // The whole request, kept so a resend on a new connection can write it again.
    const QByteArray m_message;
    const QString m_key;
    // A QPointer, so a connection deleted after closing leaves null here instead of a dangling
    // pointer.
    QPointer<MeterHttpConnection> m_connection;
    QByteArray m_body;
    qint64 m_readPos = 0;
    // Stays 0 until a head arrives.
    int m_status = 0;
    bool m_resent = false;
};

// One socket to one server, one request at a time.
class MeterHttpConnection : public QObject
{
public:
    MeterHttpConnection(MeterHttpClient *client, const QUrl &url, const QString &key)
        : QObject(client), m_client(client), m_url(url), m_key(key)
    {
        // Registers with the client at once, so the client's destructor can reach every
        // connection. For https, the encrypted signal (not connected) marks the connection open,
        // so the request is written only after the TLS handshake.
        client->m_connections.append(this);
        const bool secure =
            url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
        QAbstractSocket *socket = nullptr;
        if (secure) {
            auto *ssl = new QSslSocket(this);
            connect(ssl, &QSslSocket::encrypted, this, &MeterHttpConnection::onOpen);
            socket = ssl;
        } else {
            socket = new QTcpSocket(this);
            connect(socket, &QAbstractSocket::connected, this, &MeterHttpConnection::onOpen);
        }
        m_socket = socket;
        connect(socket, &QAbstractSocket::readyRead, this, &MeterHttpConnection::onReadable);
        connect(socket, &QAbstractSocket::errorOccurred, this, &MeterHttpConnection::onClosed);
        // A disconnect is handled as a remote close, which onClosed treats as the end of a body
        // that runs until close.
        connect(socket, &QAbstractSocket::disconnected, this,
                [this] { onClosed(QAbstractSocket::RemoteHostClosedError); });
        m_idleTimer.setSingleShot(true);
        // The idle timeout closes the connection, and close also removes it from the client's
        // pools.
        connect(&m_idleTimer, &QTimer::timeout, this, [this] { close(); });
    }

    ~MeterHttpConnection() override
    {
        // The socket goes with this object; nothing it says then may reach a half-gone one.
        QObject::disconnect(m_socket, nullptr, this, nullptr);
        m_socket->abort();
    }

    const QString &key() const { return m_key; }
    bool isUsable() const
    {
        // Usable only with no request in flight, not closing, and the socket still connected. A
        // pooled connection the server has since dropped fails through onClosed, which may send
        // the request again.
        return !m_reply && !m_closing && m_socket->state() == QAbstractSocket::ConnectedState;
    }
    void forgetClient() { m_client = nullptr; }

    void send(MeterHttpReply *reply)
    {
        // The idle timer is stopped first so it cannot close a pooled connection that now carries
        // this request; the parser state is then reset for the new answer.
        m_idleTimer.stop();
        m_reply = reply;
        reply->attach(this);
        m_stage = Stage::Head;
        m_anyByte = false;
        m_in.clear();
        // An open connection writes at once; a new one writes from onOpen.
        if (m_open) {
            writeMessage(reply->message());
            return;
        }
        // Only now, with the reply known: a socket that cannot even be made says so from
        // within this call, and that answer must reach the reply.
        const quint16 port = quint16(m_url.port(defaultPort(m_url)));
        if (auto *ssl = qobject_cast<QSslSocket *>(m_socket))
            ssl->connectToHostEncrypted(m_url.host(), port);
        else
            m_socket->connectToHost(m_url.host(), port);
    }

    // The reply gave up or is gone: the rest of its answer has nowhere to go.
    void abandon()
    {
        m_reply = nullptr;
        close();
    }

private:
    // Parser states: Head until the blank line, then Body for a known length, ChunkSize,
    // ChunkData, ChunkEnd and Trailer for chunked framing, or UntilClose when the body ends with
    // the connection.
    enum class Stage { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailer, UntilClose };

    void onOpen()
    {
        // m_open later tells onClosed that the request may have gone out, which decides whether a
        // resend is allowed.
        m_open = true;
        // Turns off Nagle's algorithm so the small request is sent without delay.
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        if (m_reply)
            writeMessage(m_reply->message());
    }

    // Straight to the system when the socket holds nothing back: written through the socket,
    // each request switched its write notifier on and off again, two more turns of the event
    // loop. Whatever the system does not take now goes through the socket, as before, and so
    // does every failure, which the socket then meets and reports itself.
    void writeMessage(const QByteArray &message)
    {
        qint64 written = 0;
        // Only plain TCP takes the direct path, since an SSL socket has to encrypt first. The path
        // is also taken only when the socket has nothing queued, so the bytes cannot overtake
        // earlier ones.
        if (!qobject_cast<QSslSocket *>(m_socket) && m_socket->bytesToWrite() == 0 &&
            m_socket->state() == QAbstractSocket::ConnectedState) {
            const qintptr descriptor = m_socket->socketDescriptor();
            if (descriptor >= 0) {
                // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE, and MSG_DONTWAIT keeps
                // the event loop from blocking. A -1 result counts as nothing written.
                const ssize_t sent = ::send(int(descriptor), message.constData(),
                                            size_t(message.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
                written = std::max<qint64>(0, sent);
            }
        }
        // The unsent rest goes through the socket; e.g. when send took 600 of a 900-byte request,
        // the last 300 are queued.
        if (written < message.size())
            m_socket->write(message.constData() + written, message.size() - written);
    }

    void onReadable()
    {
        if (m_closing)
            return;
        m_in += m_socket->readAll();
        if (!m_reply) {
            // Nothing was asked: a server that talks unasked is not kept.
            if (!m_in.isEmpty())
                close();
            return;
        }
        // Records that the answer has begun, which rules out the resend in onClosed.
        if (!m_in.isEmpty())
            m_anyByte = true;
        parse();
    }

    void onClosed(QAbstractSocket::SocketError error)
    {
        if (m_closing)
            return;
        // The reply is set aside before close clears m_reply, so it can still be told afterwards.
        QPointer<MeterHttpReply> reply = m_reply;
        // A body framed by the connection's end is complete when the server closes it; this is the
        // only close that counts as success.
        if (reply && m_stage == Stage::UntilClose && error == QAbstractSocket::RemoteHostClosedError) {
            finish();
            return;
        }
        const QString why = m_socket->errorString();
        close();
        if (!reply)
            return;
        reply->detach();
        // A connection the server closed before any byte of the answer (a kept one it had
        // just dropped, or a reset) is tried once more on a new one, as the network library
        // did.
        if (m_open && !m_anyByte && reply->mayResend() && m_client) {
            reply->noteResent();
            m_client->start(reply, true);
            return;
        }
        // Otherwise the socket error becomes the reply's error code, with the socket's own message
        // as text.
        reply->fail(errorOfSocket(error), why);
    }

    void failProtocol(const QString &why)
    {
        QPointer<MeterHttpReply> reply = m_reply;
        close();
        if (reply) {
            reply->detach();
            reply->fail(QNetworkReply::ProtocolFailure, why);
        }
    }

    // Closes and lets go; the reply, if any, is the caller's to tell.
    void close()
    {
        if (m_closing)
            return;
        // Set first, so signals the abort below may emit at once end in the early returns of
        // onReadable and onClosed.
        m_closing = true;
        m_reply = nullptr;
        m_idleTimer.stop();
        m_socket->abort();
        if (m_client)
            m_client->forget(this);
        // deleteLater rather than delete, since close is usually reached from a slot of this
        // object's own socket.
        deleteLater();
    }

    void finish()
    {
        QPointer<MeterHttpReply> reply = m_reply;
        m_reply = nullptr;
        if (reply)
            reply->detach();
        // Kept only if both sides allow keep-alive, no bytes beyond the answer arrived, the client
        // still exists and the socket is connected. The reply is completed last, so a handler that
        // posts again at once can find this connection already idle.
        if (m_keepAlive && m_in.isEmpty() && m_client &&
            m_socket->state() == QAbstractSocket::ConnectedState) {
            m_idleTimer.start(kIdleMs);
            m_client->keepIdle(this);
        } else {
            close();
        }
        if (reply)
            reply->complete();
    }

    // Where the head ends (after its blank line), or -1 while it is incomplete.
    static int headEnd(const QByteArray &in)
    {
        const int crlf = in.indexOf("\r\n\r\n");
        const int lf = in.indexOf("\n\n");
        // Either CRLF CRLF or a bare LF LF ends the head, whichever comes first; e.g. with "\n\n"
        // at 10 and "\r\n\r\n" at 20, the head ends at 12.
        if (lf >= 0 && (crlf < 0 || lf + 2 < crlf + 4))
            return lf + 2;
        return crlf >= 0 ? crlf + 4 : -1;
    }

    bool readHead(const QByteArray &head)
    {
        // Lines are split on LF and a trailing CR is dropped, so both line endings are read alike.
        QList<QByteArray> lines = head.split('\n');
        for (QByteArray &line : lines)
            if (line.endsWith('\r'))
                line.chop(1);
        const QByteArray &statusLine = lines.value(0);
        // RFC 9112 4: HTTP-version SP status-code SP [reason-phrase]
        if (!statusLine.startsWith("HTTP/1.") || statusLine.size() < 12 || statusLine.at(8) != ' ')
            return false;
        bool numeric = false;
        const int status = statusLine.mid(9, 3).toInt(&numeric);
        // Three digits at 9 to 11, at least 100, followed by the end of the line or a space; e.g.
        // "HTTP/1.1 200 OK" gives 200.
        if (!numeric || status < 100 || (statusLine.size() > 12 && statusLine.at(12) != ' '))
            return false;
        // HTTP/1.0 defaults to closing and 1.1 to keep-alive, until a Connection header says
        // otherwise.
        const bool http10 = statusLine.at(7) == '0';
        QList<QPair<QByteArray, QByteArray>> headers;
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray &line = lines.at(i);
            if (line.isEmpty())
                continue;
            // A line starting with a space or tab continues the previous header's value; as the
            // very first header line, it is read as a normal header.
            if ((line.at(0) == ' ' || line.at(0) == '\t') && !headers.isEmpty()) {
                headers.last().second += ' ' + line.trimmed();
                continue;
            }
            const int colon = line.indexOf(':');
            // A line with no name before its ':' makes the whole head invalid.
            if (colon <= 0)
                return false;
            headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        // RFC 9110 15.2: an interim answer; the real one follows.
        if (status < 200 && status != 101)
            return true;
        bool keepAlive = !http10;
        bool chunked = false;
        qint64 length = -1;
        for (const auto &header : qAsConst(headers)) {
            if (isHeader(header.first, "Connection")) {
                const QByteArray value = header.second.toLower();
                if (value.contains("close"))
                    keepAlive = false;
                else if (value.contains("keep-alive"))
                    keepAlive = true;
            } else if (isHeader(header.first, "Transfer-Encoding")) {
                // Chunked only when chunked is the last listed coding.
                chunked = header.second.toLower().trimmed().endsWith("chunked");
            } else if (isHeader(header.first, "Content-Length")) {
                bool ok = false;
                const qint64 value = header.second.toLongLong(&ok);
                // Repeated Content-Length headers must agree: 10 and 10 pass, while 10 and 12 fail
                // the head.
                if (!ok || value < 0 || (length >= 0 && value != length))
                    return false;
                length = value;
            }
        }
        m_keepAlive = keepAlive;
        // 204 and 304 carry no body whatever the headers say, and chunked wins over
        // Content-Length. Without either, the body runs until the server closes, which rules out
        // reuse.
        if (status == 204 || status == 304) {
            m_stage = Stage::Body;
            m_left = 0;
        } else if (chunked) {
            m_stage = Stage::ChunkSize;
        } else if (length >= 0) {
            m_stage = Stage::Body;
            m_left = length;
        } else {
            m_stage = Stage::UntilClose;
            m_keepAlive = false;
        }
        // The reason phrase starts at index 13, after "HTTP/1.x NNN "; mid gives an empty phrase
        // when there is none.
        m_reply->takeHead(status, statusLine.mid(13), headers);
        return true;
    }

    // Takes what the body's framing allows, and finishes the answer once it is complete.
    void parse()
    {
        // The loop rechecks reply and m_closing because handlers of signals emitted inside it can
        // abort or delete the reply, and an abort closes this connection.
        QPointer<MeterHttpReply> reply = m_reply;
        bool bodyGrew = false;
        bool complete = false;
        while (reply && !m_closing && !complete) {
            if (m_stage == Stage::Head) {
                // The limit holds however the head was split across reads.
                const int end = headEnd(m_in);
                // E.g. 70 KiB with no blank line yet fails at once instead of waiting for more.
                if ((end < 0 && m_in.size() > kMaxHeadBytes) || end > kMaxHeadBytes) {
                    failProtocol(QStringLiteral("The response head is too large"));
                    break;
                }
                if (end < 0)
                    break;
                const QByteArray head = m_in.left(end);
                m_in.remove(0, end);
                if (!readHead(head)) {
                    failProtocol(QStringLiteral("Invalid HTTP response head"));
                    break;
                }
                // A head announcing an empty body completes without waiting for more input.
                if (m_stage == Stage::Body && m_left == 0)
                    complete = true;
            } else if (m_stage == Stage::Body || m_stage == Stage::ChunkData) {
                // Takes at most the bytes still owed; any extra input stays in m_in for the next
                // stage.
                const qint64 size = qMin<qint64>(m_left, m_in.size());
                if (size > 0) {
                    reply->appendBody(m_in.constData(), size);
                    m_in.remove(0, int(size));
                    m_left -= size;
                    bodyGrew = true;
                }
                if (m_left > 0)
                    break;
                if (m_stage == Stage::Body)
                    complete = true;
                else
                    m_stage = Stage::ChunkEnd;
            } else if (m_stage == Stage::UntilClose) {
                // Everything read belongs to the body until the socket closes, and onClosed then
                // turns that close into success.
                if (!m_in.isEmpty()) {
                    reply->appendBody(m_in.constData(), m_in.size());
                    m_in.clear();
                    bodyGrew = true;
                }
                break;
            } else {
                // RFC 9112 7.1: chunk-size [extensions] CRLF, data CRLF, ..., 0 CRLF,
                // trailer lines, CRLF.
                const int lf = m_in.indexOf('\n');
                // Chunk lines get the same size limit as the head.
                if ((lf < 0 && m_in.size() > kMaxHeadBytes) || lf >= kMaxHeadBytes) {
                    failProtocol(QStringLiteral("Invalid chunked response"));
                    break;
                }
                if (lf < 0)
                    break;
                QByteArray line = m_in.left(lf).trimmed();
                m_in.remove(0, lf + 1);
                // After a chunk's data, only an empty line may follow.
                if (m_stage == Stage::ChunkEnd) {
                    if (!line.isEmpty()) {
                        failProtocol(QStringLiteral("Invalid chunked response"));
                        break;
                    }
                    m_stage = Stage::ChunkSize;
                } else if (m_stage == Stage::ChunkSize) {
                    // Extensions after ';' are ignored and the size is hex, e.g. "1a;x=y" gives 26
                    // bytes.
                    const int semicolon = line.indexOf(';');
                    if (semicolon >= 0)
                        line.truncate(semicolon);
                    bool ok = false;
                    const qint64 size = line.trimmed().toLongLong(&ok, 16);
                    if (!ok || size < 0) {
                        failProtocol(QStringLiteral("Invalid chunked response"));
                        break;
                    }
                    m_left = size;
                    // A zero size starts the trailer, whose lines are skipped until an empty one
                    // ends the answer.
                    m_stage = size == 0 ? Stage::Trailer : Stage::ChunkData;
                } else if (line.isEmpty()) {
                    complete = true;
                }
            }
        }
        // One readyRead per call, after all the body taken; the reply may have gone during the
        // loop.
        if (bodyGrew && reply)
            reply->announceBody();
        // Finishes only while this connection still carries the same reply, so a reply aborted or
        // replaced meanwhile is not completed.
        if (complete && reply && !m_closing && m_reply == reply)
            finish();
    }

    // Null after the client's destructor called forgetClient; it is checked before every call back
    // into the client.
    MeterHttpClient *m_client;
    QAbstractSocket *m_socket = nullptr;
    const QUrl m_url;
    const QString m_key;
    QPointer<MeterHttpReply> m_reply;
    // Bytes read but not yet parsed; any left after an answer keep the connection out of the pool.
    QByteArray m_in;
    QTimer m_idleTimer;
    Stage m_stage = Stage::Head;
    // Bytes still owed to the current fixed-length body or chunk.
    qint64 m_left = 0;
    bool m_keepAlive = false;
    bool m_anyByte = false;
    bool m_open = false;
    bool m_closing = false;
};

MeterHttpReply::~MeterHttpReply()
{
    // A reply deleted mid-request abandons its connection, which then closes instead of joining
    // the pool.
    dropConnection();
}

void MeterHttpReply::abort()
{
    if (isFinished())
        return;
    // The connection is dropped before failing, so the rest of the answer is discarded and the
    // connection is not reused.
    dropConnection();
    fail(OperationCanceledError, QStringLiteral("Operation canceled"));
}

void MeterHttpReply::dropConnection()
{
    if (MeterHttpConnection *connection = m_connection.data()) {
        m_connection = nullptr;
        connection->abandon();
    }
}

MeterHttpClient::MeterHttpClient(QObject *parent) : QObject(parent) {}

MeterHttpClient::~MeterHttpClient()
{
    // Replies and connections are children; they must not call back into a client that is
    // half gone.
    for (MeterHttpConnection *connection : qAsConst(m_connections))
        connection->forgetClient();
    m_connections.clear();
    m_idle.clear();
}

QNetworkReply *MeterHttpClient::post(const QNetworkRequest &request, const QByteArray &body)
{
    auto *reply = new MeterHttpReply(this, request, body);
    // Begun from the event loop: a refusal known at once must still come as a signal, after
    // the caller has connected to them.
    QPointer<MeterHttpReply> guard = reply;
    QMetaObject::invokeMethod(
        this,
        [this, guard] {
            // The guard skips a reply that was deleted or finished before the queued call ran.
            if (guard && !guard->isFinished())
                start(guard, false);
        },
        Qt::QueuedConnection);
    return reply;
}

QNetworkReply *MeterHttpClient::post(const QNetworkRequest &request, const QByteArray &body,
                                     const std::function<void(QNetworkReply *)> &made)
{
    // This overload starts at once. made lets the caller connect to the reply first, so an
    // immediate failure still reaches its handlers. If made deletes or finishes the reply, nothing
    // is started.
    QPointer<MeterHttpReply> reply = new MeterHttpReply(this, request, body);
    if (made)
        made(reply);
    if (reply && !reply->isFinished())
        start(reply, false);
    return reply;
}

void MeterHttpClient::retire(QNetworkReply *reply)
{
    if (!reply)
        return;
    // Replies made by this client are held until deleteRetired; any other reply is left to
    // deleteLater.
    if (reply->parent() == this)
        m_retired.append(reply);
    else
        reply->deleteLater();
}

void MeterHttpClient::deleteRetired()
{
    // Finished replies whose signals have all been delivered: nothing refers to them.
    const QList<QPointer<QNetworkReply>> retired = std::move(m_retired);
    // Cleared explicitly after the move so the list is empty whatever state the move left it in;
    // QPointer turns replies already deleted elsewhere into null, and deleting null does nothing.
    m_retired.clear();
    for (const QPointer<QNetworkReply> &reply : retired)
        delete reply.data();
}

void MeterHttpClient::start(MeterHttpReply *reply, bool freshConnection)
{
    const QUrl url = reply->target();
    const QString scheme = url.scheme().toLower();
    // Checked in order: scheme, host, then TLS support. Each failure reaches the reply before any
    // connection is made.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        reply->fail(QNetworkReply::ProtocolUnknownError,
                    QStringLiteral("Protocol \"%1\" is unknown").arg(scheme));
        return;
    }
    if (url.host().isEmpty()) {
        reply->fail(QNetworkReply::HostNotFoundError, QStringLiteral("Host not found"));
        return;
    }
    if (scheme == QLatin1String("https") && !QSslSocket::supportsSsl()) {
        reply->fail(QNetworkReply::SslHandshakeFailedError,
                    QStringLiteral("TLS is not available on this system"));
        return;
    }
    MeterHttpConnection *connection = nullptr;
    // A resend skips the pool and always opens a new connection.
    if (!freshConnection) {
        // Every idle connection under this server key is tried in turn, and the first usable one
        // is taken out of the pool.
        for (auto it = m_idle.find(reply->key()); it != m_idle.end() && it.key() == reply->key();
             ++it) {
            if (it.value()->isUsable()) {
                connection = it.value();
                m_idle.erase(it);
                break;
            }
        }
    }
    if (!connection)
        connection = new MeterHttpConnection(this, url, reply->key());
    connection->send(reply);
}

void MeterHttpClient::keepIdle(MeterHttpConnection *connection)
{
    // At most kIdlePerServer (2) idle connections per server; a third is closed instead of pooled.
    if (m_idle.count(connection->key()) >= kIdlePerServer) {
        connection->abandon();
        return;
    }
    m_idle.insert(connection->key(), connection);
}

void MeterHttpClient::forget(MeterHttpConnection *connection)
{
    // Removes every pool entry for the connection, so a closed one is never handed out again.
    m_connections.removeOne(connection);
    for (auto it = m_idle.begin(); it != m_idle.end();) {
        if (it.value() == connection)
            it = m_idle.erase(it);
        else
            ++it;
    }
}
