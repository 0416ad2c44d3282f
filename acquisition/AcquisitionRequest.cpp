#include "AcquisitionRequest.h"

#include "core/XMLTag.h"

#include <QStringList>

#include <vector>

AcquisitionRequest::AcquisitionRequest(const QString &reqid, CommandType commandType)
    : ARequest(reqid, commandType)
{
}

void AcquisitionRequest::setRequestData(const QString &confid, const QString &session,
                                        QMap<QString, QString> lastTimestamps)
{
    m_confid = confid;
    m_session = session;
    m_lastTimestamps = std::move(lastTimestamps);
}

void AcquisitionRequest::writeBody(XMLTag &request) const
{
    request.addTextChild(QStringLiteral("confid"), m_confid)
        .addTextChild(QStringLiteral("session"), m_session);
    XMLTag list(QStringLiteral("AGReqList"));
    for (auto it = m_lastTimestamps.cbegin(); it != m_lastTimestamps.cend(); ++it) {
        XMLTag ag(QStringLiteral("AG"));
        ag.addTextChild(QStringLiteral("Name"), it.key())
            .addTextChild(QStringLiteral("LastTmStamp"), it.value());
        list.appendChild(ag);
    }
    request.appendChild(list);
}

namespace {

// A value the document writes exactly as it stands: no markup, escape or line character, and
// nothing outside ASCII, whose writing depends on the text codec.
bool isPlainValue(const QString &value)
{
    for (const QChar c : value) {
        const ushort u = c.unicode();
        if (u < 0x20 || u > 0x7e || u == '<' || u == '>' || u == '&' || u == '"' || u == '\'')
            return false;
    }
    return true;
}

// A meter's requests differ only by their request id and time stamps: the document is written
// once for the command, identifier, session and audiogroups, with those values empty, and cut
// where they go. Every other text passes through the document there, with its escapes.
struct BodyTemplate
{
    ARequest::CommandType commandType = ARequest::GETDATA;
    QString confid;
    QString session;
    QStringList names;
    // One more piece than values: request id, then a time stamp per audiogroup.
    std::vector<QByteArray> pieces;
};

bool cut(const QByteArray &text, const QStringList &names, std::vector<QByteArray> *pieces)
{
    // A text value cannot hold these tags: its '<' is escaped.
    const QByteArray reqid = QByteArrayLiteral("<reqid></reqid>");
    const QByteArray stamp = QByteArrayLiteral("<LastTmStamp></LastTmStamp>");
    const int open[] = {int(sizeof("<reqid>")) - 1, int(sizeof("<LastTmStamp>")) - 1};
    pieces->clear();
    int from = 0;
    int at = text.indexOf(reqid);
    if (at < 0)
        return false;
    pieces->push_back(text.mid(from, at + open[0] - from));
    from = at + open[0];
    for (int i = 0; i < names.size(); ++i) {
        at = text.indexOf(stamp, from);
        if (at < 0)
            return false;
        pieces->push_back(text.mid(from, at + open[1] - from));
        from = at + open[1];
    }
    if (text.indexOf(stamp, from) >= 0)
        return false;
    pieces->push_back(text.mid(from));
    return true;
}

} // namespace

QByteArray AcquisitionRequest::toBody() const
{
    if (!isPlainValue(getReqId()))
        return ARequest::toBody();
    for (auto it = m_lastTimestamps.cbegin(); it != m_lastTimestamps.cend(); ++it)
        if (!isPlainValue(it.value()))
            return ARequest::toBody();
    thread_local BodyTemplate cached;
    const QStringList names = m_lastTimestamps.keys();
    if (cached.pieces.empty() || cached.commandType != getCommandType() ||
        cached.confid != m_confid || cached.session != m_session || cached.names != names) {
        AcquisitionRequest blank(QString(), getCommandType());
        QMap<QString, QString> empty;
        for (const QString &name : names)
            empty.insert(name, QString());
        blank.setRequestData(m_confid, m_session, empty);
        cached.commandType = getCommandType();
        cached.confid = m_confid;
        cached.session = m_session;
        cached.names = names;
        if (!cut(blank.toXml().toUtf8(), names, &cached.pieces)) {
            cached.pieces.clear();
            return ARequest::toBody();
        }
    }
    const QByteArray reqid = getReqId().toLatin1();
    int size = reqid.size();
    for (const QByteArray &piece : cached.pieces)
        size += piece.size();
    for (auto it = m_lastTimestamps.cbegin(); it != m_lastTimestamps.cend(); ++it)
        size += it.value().size();
    QByteArray body;
    body.reserve(size);
    body += cached.pieces[0];
    body += reqid;
    size_t piece = 1;
    for (auto it = m_lastTimestamps.cbegin(); it != m_lastTimestamps.cend(); ++it) {
        body += cached.pieces[piece++];
        body += it.value().toLatin1();
    }
    body += cached.pieces[piece];
    return body;
}
