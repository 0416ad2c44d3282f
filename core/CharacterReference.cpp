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
    // Leading zeros add nothing. A value past U+10FFFF is refused at once, whatever follows:
    // more digits only make it larger, and a document read in pieces need not hold them.
    char32_t value = 0;
    for (int d; q < end && (d = digitValue(uint(*q), base)) >= 0; ++q) {
        value = value * char32_t(base) + char32_t(d);
        if (value >= kBeyondUnicode) {
            ref.length = int(q - p) + 1;
            return ref;
        }
    }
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

// The leading zeros after the first of the reference at p[0] == '&' (its digits begin at
// p[*digits]): they add nothing to its value.
int extraZeros(const ushort *p, const ushort *end, int *digits)
{
    if (end - p < 3 || p[1] != '#')
        return 0;
    *digits = p[2] == 'x' ? 3 : 2;
    const ushort *q = p + *digits;
    while (q < end && *q == '0')
        ++q;
    return std::max(0, int(q - p) - *digits - 1);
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
constexpr quint64 kLineEnds = bit('\n') | bit('\r');
constexpr quint64 kTextStops = bit('<') | bit('&') | kLineEnds;
constexpr quint64 kTagStops = bit('<') | bit('>') | bit('"') | bit('\'') | kLineEnds;
constexpr quint64 kQuotedStops = bit('"') | bit('\'') | bit('&') | kLineEnds;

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
    const int heldSize = state.held.size();
    const qint64 heldZeros = state.heldZeros;
    const QString text = state.held.isEmpty() ? *piece : state.held + *piece;
    state.held.clear();
    state.heldZeros = 0;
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
    // A line ends at "\n", "\r\n" or a "\r" alone (XML 1.0 2.11), as Qt's reader counts them.
    const auto lineBreak = [&](int j) {
        if (p[j] == '\r' || !(j > 0 ? p[j - 1] == '\r' : state.afterCr))
            ++breaks;
        lineStart = j + 1;
    };
    const auto passLines = [&](int from, int to) {
        for (int j = from; j < to; ++j) {
            if (p[j] == '\n' || p[j] == '\r')
                lineBreak(j);
        }
    };
    // The column in the document, from 0, of text[j]: the held reference's text stands for
    // more zeros than it keeps.
    const auto columnOf = [&](int j) {
        const qint64 before = breaks > 0 ? 0 : state.column + (j >= heldSize ? heldZeros : 0);
        return before + j - lineStart;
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
        // The only stops below ' '.
        if (c < ' ') {
            lineBreak(i++);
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
                *column = clamped(columnOf(i) + 1);
                return false;
            }
            int digits = 0;
            const int zeros = ref.length > 0 ? extraZeros(p + i, p + n, &digits) : 0;
            if (ref.character > 0xFFFF) {
                out.append(text.midRef(copied, i - copied));
                const uint character = ref.character;
                out.append(QString::fromUcs4(&character, 1));
                i += ref.length;
                copied = i;
                continue;
            }
            if (zeros > 0) {
                // Passed on as a held one is, whatever the pieces.
                out.append(text.midRef(copied, i + digits - copied));
                copied = i + digits + zeros;
                i += ref.length;
                continue;
            }
        }
        ++i;
    }
    // Only a piece to come needs the place.
    if (!last) {
        state.lines += breaks;
        state.column = columnOf(held);
        if (held > 0)
            state.afterCr = p[held - 1] == '\r';
        // Only what decides the reference: however many zeros it begins with, what is held
        // stays a few characters.
        int digits = 0;
        const int zeros = extraZeros(p + held, p + n, &digits);
        state.held = text.mid(held);
        state.held.remove(digits, zeros);
        state.heldZeros = (held == 0 ? heldZeros : 0) + zeros;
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
