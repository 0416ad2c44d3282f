// A data reply's bytes as the network hands them over (a buffer of their own, as readAll()
// gives it) through the byte reader. What it takes must be what the reading of the decoded
// text takes, and that must be what Qt's stream reader, which decodes every character
// reference as XML 1.0 does, hands the same handler; anything else ends the run.
#include <AcquisitionResponse.h>
#include <ReplyText.h>

#include "data/AgData.h"
#include "data/AgDataVector.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// The handler's interface is that of Qt's simple reader.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

// To the bit: both readers give "no value" as the same NaN.
bool same(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool same(const AgData &a, const AgData &b)
{
    return a.isEmpty() == b.isEmpty() && a.getSourceName() == b.getSourceName() &&
           a.getTimecode() == b.getTimecode() && a.getTimestamp() == b.getTimestamp() &&
           a.getProgramId() == b.getProgramId() && same(a.getTP(), b.getTP()) &&
           same(a.getTPMax(), b.getTPMax()) && same(a.getM100ms(), b.getM100ms()) &&
           same(a.getM400ms(), b.getM400ms()) && same(a.getMMax(), b.getMMax()) &&
           same(a.getS(), b.getS()) && same(a.getSMax(), b.getSMax()) && same(a.getI(), b.getI()) &&
           same(a.getLRA(), b.getLRA()) && same(a.getSPL(), b.getSPL()) &&
           a.getFlags() == b.getFlags() && a.getEvents() == b.getEvents();
}

// Names, statuses, counts and every sample.
bool sameValues(const AcquisitionResponse &a, const AcquisitionResponse &b)
{
    if (a.getCode() != b.getCode() || a.getReqId() != b.getReqId() ||
        a.getVersion() != b.getVersion() || a.getStatusText() != b.getStatusText() ||
        a.getConfid() != b.getConfid() || a.getAvailableCounts() != b.getAvailableCounts() ||
        a.getAgDataLists().keys() != b.getAgDataLists().keys())
        return false;
    for (auto it = a.getAgDataLists().cbegin(); it != a.getAgDataLists().cend(); ++it) {
        const AgDataVector &listA = *it.value();
        const AgDataVector &listB = *b.getAgDataLists().value(it.key());
        if (listA.getName() != listB.getName() || listA.size() != listB.size())
            return false;
        for (int i = 0; i < listA.size(); ++i) {
            if (!same(listA.at(i), listB.at(i)))
                return false;
        }
    }
    return true;
}

bool same(const AcquisitionResponse &a, const AcquisitionResponse &b)
{
    return a.isValid() == b.isValid() && sameValues(a, b);
}

// The handler's events from Qt's stream reader; false when the document is not well-formed
// or the handler stops it.
bool readWithStreamReader(const QString &document, AcquisitionResponse &reply)
{
    QXmlStreamReader xml(document);
    xml.setNamespaceProcessing(false);
    const QXmlAttributes none;
    reply.startDocument();
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (!reply.startElement(QString(), QString(), xml.qualifiedName().toString(), none))
                return false;
            break;
        case QXmlStreamReader::EndElement:
            reply.endElement(QString(), QString(), xml.qualifiedName().toString());
            break;
        case QXmlStreamReader::Characters:
            reply.characters(xml.text().toString());
            break;
        default:
            break;
        }
    }
    if (xml.hasError())
        return false;
    reply.endDocument();
    return true;
}

// The reading of the decoded text and Qt's stream reader find the same document well-formed,
// and then the same values in it.
bool agreesWithStreamReader(const QString &text, const AcquisitionResponse &fromText)
{
    AcquisitionResponse fromQt;
    const bool wellFormed = readWithStreamReader(replyDocumentText(text), fromQt);
    return wellFormed == fromText.getXmlError().isEmpty() &&
           (!wellFormed || sameValues(fromQt, fromText));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), int(size));
    AcquisitionResponse fromBytes;
    fromBytes.parseReplyBytes(body);
    const QString text = decodeReplyBody(body);
    AcquisitionResponse fromText;
    fromText.parseReply(text);
    if (!same(fromBytes, fromText))
        std::abort();
    if (!agreesWithStreamReader(text, fromText)) {
        // The simple reader's leniencies that have nothing to do with decoding character
        // references (a control character, a carriage return, an undeclared entity, "]]>"
        // right after a reference) are not this target's business: with each character
        // reference turned into text and a reference to "&" ("&#65;" into "#65;&amp;"), the
        // two must then still differ.
        static const QRegularExpression reference(QStringLiteral("&#(x?[0-9A-Za-z]*;)"));
        QString plain = text;
        plain.replace(reference, QStringLiteral("#\\1&amp;"));
        AcquisitionResponse plainText;
        plainText.parseReply(plain);
        if (agreesWithStreamReader(plain, plainText))
            std::abort();
    }
    return 0;
}
