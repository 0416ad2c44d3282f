#include "ReplyText.h"

#include "core/XMLTag.h"

#include <QTextCodec>

namespace {

constexpr int kUtf8Mib = 106;

} // namespace

QString decodeReplyBody(const QByteArray &body)
{
    // Kept as U+FEFF: the header is not the codec's to drop.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    static QTextCodec *const utf8 = QTextCodec::codecForMib(kUtf8Mib);
    const QString text = utf8->toUnicode(body.constData(), body.size(), &state);
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return text;
    // Meters that write Latin-1 send names that are no UTF-8: every reply read so alike, a
    // name matches from the configuration to the data replies.
    return QString::fromLatin1(body);
}

QString replyDocumentText(const QString &body)
{
    return QLatin1String(kXmlDeclaration) + body.midRef(replyDocumentStart(body));
}

int replyDocumentStart(const QString &body)
{
    int pos = 0;
    const int n = body.size();
    if (pos < n && body.at(pos) == QChar(0xFEFF))
        ++pos;
    int start = pos;
    while (start < n && (body.at(start) == QLatin1Char(' ') || body.at(start) == QLatin1Char('\t') ||
                         body.at(start) == QLatin1Char('\r') || body.at(start) == QLatin1Char('\n')))
        ++start;
    // "<?xml" followed by white space; "<?xml-stylesheet" and the like are other
    // processing instructions and stay.
    if (body.midRef(start, 5) == QLatin1String("<?xml") && start + 5 < n &&
        body.at(start + 5).isSpace()) {
        const int end = body.indexOf(QLatin1String("?>"), start + 5);
        if (end >= 0)
            pos = end + 2;
    }
    return pos;
}
