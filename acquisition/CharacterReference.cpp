#include "CharacterReference.h"

namespace {

constexpr char32_t kBeyondUnicode = 0x110000;

// XML 1.0, production 2 (Char).
bool isXmlCharacter(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c < kBeyondUnicode);
}

int digitValue(uint c, int base)
{
    if (c >= '0' && c <= '9')
        return int(c - '0');
    if (base == 16 && c >= 'a' && c <= 'f')
        return int(c - 'a' + 10);
    if (base == 16 && c >= 'A' && c <= 'F')
        return int(c - 'A' + 10);
    return -1;
}

template<typename Unit>
CharacterReference read(const Unit *p, const Unit *end)
{
    CharacterReference ref;
    if (end - p < 4 || p[0] != '&' || p[1] != '#')
        return ref;
    // XML 1.0, production 66: a lower-case "x" only.
    const int base = p[2] == 'x' ? 16 : 10;
    const Unit *digits = p + (base == 16 ? 3 : 2);
    const Unit *q = digits;
    // Leading zeros add nothing, and any longer number is beyond Unicode: the value stops
    // growing there, so a long string of digits cannot overflow it.
    char32_t value = 0;
    for (int d; q < end && (d = digitValue(uint(*q), base)) >= 0; ++q)
        value = value >= kBeyondUnicode ? value : value * char32_t(base) + char32_t(d);
    if (q == digits || q == end || *q != ';')
        return ref;
    ref.length = int(q - p) + 1;
    ref.character = isXmlCharacter(value) ? value : 0;
    return ref;
}

} // namespace

CharacterReference readCharacterReference(const uchar *p, const uchar *end)
{
    return read(p, end);
}

CharacterReference readCharacterReference(const ushort *p, const ushort *end)
{
    return read(p, end);
}

bool spellOutCharacterReferences(QString *document, QString *error, int *line, int *column)
{
    const QString &text = *document;
    const int n = text.size();
    const ushort *p = text.utf16();
    // Comments, CDATA sections and processing instructions hold no references; in a tag or
    // a declaration only its quoted values do, elsewhere they are text.
    QString out;
    int copied = 0;
    bool inTag = false;
    ushort quote = 0;
    for (int i = 0; i < n;) {
        const ushort c = p[i];
        if (c == '<' && !quote) {
            static const QLatin1String kSkipped[][2] = {
                {QLatin1String("<!--"), QLatin1String("-->")},
                {QLatin1String("<![CDATA["), QLatin1String("]]>")},
                {QLatin1String("<?"), QLatin1String("?>")},
            };
            int skipped = 0;
            while (skipped < 3 &&
                   text.midRef(i, kSkipped[skipped][0].size()) != kSkipped[skipped][0])
                ++skipped;
            if (skipped == 3) {
                inTag = true;
                ++i;
                continue;
            }
            const QLatin1String close = kSkipped[skipped][1];
            const int at = text.indexOf(close, i + kSkipped[skipped][0].size());
            if (at < 0)
                break; // not well-formed: the reader tells why
            i = at + close.size();
            continue;
        }
        if (inTag && (c == '"' || c == '\'')) {
            quote = quote == c ? 0 : quote ? quote : c;
        } else if (c == '>' && !quote) {
            inTag = false;
        } else if (c == '&' && (!inTag || quote)) {
            const CharacterReference ref = readCharacterReference(p + i, p + n);
            if (ref.length > 0 && ref.character == 0) {
                *error = QStringLiteral("reference to a character not allowed in XML");
                const int lineStart = text.lastIndexOf(QLatin1Char('\n'), i) + 1;
                *line = text.leftRef(i).count(QLatin1Char('\n')) + 1;
                *column = i - lineStart + 1;
                return false;
            }
            if (ref.length > 0 && ref.character > 0xFFFF) {
                out.append(text.midRef(copied, i - copied));
                const uint character = ref.character;
                out.append(QString::fromUcs4(&character, 1));
                i += ref.length;
                copied = i;
                continue;
            }
        }
        ++i;
    }
    if (copied > 0) {
        out.append(text.midRef(copied));
        *document = out;
    }
    return true;
}
