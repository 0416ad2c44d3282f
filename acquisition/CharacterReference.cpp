#include "CharacterReference.h"

#include <algorithm>
#include <limits>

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
    if (p == end || p[0] != '&')
        return ref;
    if (end - p < 2 || p[1] != '#') {
        ref.unfinished = end - p < 2;
        return ref;
    }
    // XML 1.0, production 66: a lower-case "x" only.
    const int base = end - p > 2 && p[2] == 'x' ? 16 : 10;
    const Unit *digits = p + (base == 16 ? 3 : 2);
    const Unit *q = digits;
    // Leading zeros add nothing, and any longer number is beyond Unicode: the value stops
    // growing there, so a long string of digits cannot overflow it.
    char32_t value = 0;
    for (int d; q < end && (d = digitValue(uint(*q), base)) >= 0; ++q)
        value = value >= kBeyondUnicode ? value : value * char32_t(base) + char32_t(d);
    if (q == end) {
        ref.unfinished = true;
        return ref;
    }
    if (q == digits || *q != ';')
        return ref;
    ref.length = int(q - p) + 1;
    ref.character = isXmlCharacter(value) ? value : 0;
    return ref;
}

// Comments, CDATA sections and processing instructions: how each opens and closes.
const QLatin1String kSkipped[][2] = {
    {QLatin1String("<!--"), QLatin1String("-->")},
    {QLatin1String("<![CDATA["), QLatin1String("]]>")},
    {QLatin1String("<?"), QLatin1String("?>")},
};
constexpr int kSkippedKinds = 3;
constexpr int kLongestOpening = 9;

constexpr quint64 bit(char c)
{
    return quint64(1) << c;
}

// The characters that change what follows, all below 64: in text, in a tag, in a quoted
// value of a tag.
constexpr quint64 kTextStops = bit('<') | bit('&') | bit('\n');
constexpr quint64 kTagStops = bit('<') | bit('>') | bit('"') | bit('\'') | bit('\n');
constexpr quint64 kQuotedStops = bit('"') | bit('\'') | bit('&') | bit('\n');

// The kind of the one the text opens, -1 for none.
int openingKind(const QStringRef &opening)
{
    for (int kind = 0; kind < kSkippedKinds; ++kind) {
        if (opening.startsWith(kSkipped[kind][0]))
            return kind;
    }
    return -1;
}

// The text may be the start of one of them, cut by the piece's end.
bool mayOpenSkipped(const QStringRef &rest)
{
    for (const auto &kind : kSkipped) {
        if (rest.size() < kind[0].size() && kind[0].startsWith(rest))
            return true;
    }
    return false;
}

int clamped(qint64 value)
{
    return int(std::min<qint64>(value, std::numeric_limits<int>::max()));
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
    ReferenceSpelling whole;
    return spellOutCharacterReferences(document, &whole, true, error, line, column);
}

bool spellOutCharacterReferences(QString *piece, ReferenceSpelling *spelling, bool last,
                                 QString *error, int *line, int *column)
{
    ReferenceSpelling &state = *spelling;
    const QString text = state.held.isEmpty() ? *piece : state.held + *piece;
    state.held.clear();
    const int n = text.size();
    const ushort *p = text.utf16();
    // Comments, CDATA sections and processing instructions hold no references; in a tag or
    // a declaration only its quoted values do, elsewhere they are text.
    QString out;
    int copied = 0;
    // From here on the text waits for the next piece.
    int held = n;
    // The line breaks passed, and where the last line starts.
    int breaks = 0;
    int lineStart = 0;
    const auto passLines = [&](int from, int to) {
        for (int j = from; j < to; ++j) {
            if (p[j] == '\n') {
                ++breaks;
                lineStart = j + 1;
            }
        }
    };
    int i = 0;
    if (!state.cut.isEmpty()) {
        const int cut = state.cut.size();
        const QString probe = state.cut + text.left(kLongestOpening - 1);
        state.cut.clear();
        if (state.skipped >= 0) {
            const QLatin1String close = kSkipped[state.skipped][1];
            const int at = probe.indexOf(close);
            if (at >= 0) {
                state.skipped = -1;
                i = at + close.size() - cut;
            } else if (n < close.size() - 1) {
                if (!last)
                    state.cut = probe.right(close.size() - 1);
                i = n;
            }
        } else if (!last && probe.size() < kLongestOpening && mayOpenSkipped(&probe)) {
            state.cut = probe;
            i = n;
        } else {
            const int kind = openingKind(&probe);
            if (kind < 0) {
                state.inTag = true;
            } else {
                state.skipped = kind;
                i = kSkipped[kind][0].size() - cut;
            }
        }
        passLines(0, i);
    }
    while (i < n) {
        if (state.skipped >= 0) {
            const QLatin1String close = kSkipped[state.skipped][1];
            const int at = text.indexOf(close, i);
            if (at < 0) {
                // Its close may begin at the end. Not well-formed at the last: the reader
                // tells why.
                passLines(i, n);
                if (!last)
                    state.cut = text.mid(std::max(i, n - (close.size() - 1)));
                break;
            }
            passLines(i, at);
            state.skipped = -1;
            i = at + close.size();
            continue;
        }
        const quint64 stops = !state.inTag ? kTextStops : !state.quote ? kTagStops : kQuotedStops;
        while (i < n && (p[i] >= 64 || !((stops >> p[i]) & 1)))
            ++i;
        if (i == n)
            break;
        const ushort c = p[i];
        if (c == '\n') {
            ++breaks;
            lineStart = ++i;
            continue;
        }
        if (c == '<' && !state.quote) {
            if (i + 1 < n && p[i + 1] != '!' && p[i + 1] != '?') {
                state.inTag = true;
                ++i;
                continue;
            }
            const QStringRef opening = text.midRef(i, kLongestOpening);
            if (!last && opening.size() < kLongestOpening && mayOpenSkipped(opening)) {
                // Passed on: the next piece tells what it opens.
                state.cut = opening.toString();
                break;
            }
            const int kind = openingKind(opening);
            if (kind < 0) {
                state.inTag = true;
                ++i;
            } else {
                state.skipped = kind;
                i += kSkipped[kind][0].size();
            }
            continue;
        }
        if (state.inTag && (c == '"' || c == '\'')) {
            state.quote = state.quote == c ? 0 : state.quote ? state.quote : c;
        } else if (c == '>' && !state.quote) {
            state.inTag = false;
        } else if (c == '&' && (!state.inTag || state.quote)) {
            const CharacterReference ref = readCharacterReference(p + i, p + n);
            if (ref.unfinished && !last) {
                held = i;
                break;
            }
            if (ref.length > 0 && ref.character == 0) {
                *error = QStringLiteral("reference to a character not allowed in XML");
                *line = clamped(state.lines + breaks + 1);
                *column = clamped((breaks > 0 ? 0 : state.column) + i - lineStart + 1);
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
    // Only a piece to come needs the place.
    if (!last) {
        state.lines += breaks;
        state.column = breaks > 0 ? held - lineStart : state.column + held;
        state.held = text.mid(held);
    }
    if (copied > 0) {
        out.append(text.midRef(copied, held - copied));
        *piece = out;
    } else {
        *piece = text;
        piece->truncate(held);
    }
    return true;
}
