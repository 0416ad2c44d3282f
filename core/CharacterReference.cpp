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

// One piece's pass: the piece, behind what the last one held back, and what of it is passed
// on. Comments, CDATA sections and processing instructions hold no references; in a tag or
// a declaration only its quoted values do, elsewhere they are text.
class PiecePass
{
public:
    PiecePass(const QString &piece, ReferenceSpelling &state, bool last)
        : m_state(state), m_last(last), m_heldSize(state.held.size()), m_heldZeros(state.heldZeros),
          m_text(state.held.isEmpty() ? piece : state.held + piece), m_n(m_text.size()),
          m_p(m_text.utf16()), m_held(m_n)
    {
        state.held.clear();
        state.heldZeros = 0;
    }

    // False, with the reason and the place, at a reference to a code point XML does not allow.
    bool run(QString *error, int *line, int *column)
    {
        int i = resumeAfterCut();
        while (i < m_n) {
            if (m_state.skipped >= 0) {
                if (!passSkipped(&i))
                    break;
                continue;
            }
            i = nextStop(i);
            if (i == m_n)
                break;
            const ushort c = m_p[i];
            // The only stops below ' '.
            if (c < ' ') {
                lineBreak(i++);
                continue;
            }
            if (c == '<' && !m_state.quote) {
                if (!open(&i))
                    break;
                continue;
            }
            if (m_state.inTag && (c == '"' || c == '\'')) {
                const ushort quote = m_state.quote;
                m_state.quote = quote == c ? 0 : quote ? quote : c;
            } else if (c == '>' && !m_state.quote) {
                m_state.inTag = false;
            } else if (c == '&' && (!m_state.inTag || m_state.quote)) {
                const Reference reference = writeReference(&i);
                if (reference == Reference::Held)
                    break;
                if (reference == Reference::Refused) {
                    *error = QStringLiteral("reference to a character not allowed in XML");
                    *line = clamped(m_state.lines + m_breaks + 1);
                    *column = clamped(columnOf(i) + 1);
                    return false;
                }
                if (reference == Reference::Written)
                    continue;
            }
            ++i;
        }
        // Only a piece to come needs the place.
        if (!m_last)
            holdForNextPiece();
        return true;
    }

    // What the piece passes on, up to what it holds back.
    QString passOn()
    {
        if (m_copied == 0)
            return m_text.left(m_held);
        m_out.append(m_text.midRef(m_copied, m_held - m_copied));
        return m_out;
    }

private:
    enum class Reference { Kept, Written, Held, Refused };

    // A line ends at "\n", "\r\n" or a "\r" alone (XML 1.0 2.11), as Qt's reader counts them.
    void lineBreak(int j)
    {
        if (m_p[j] == '\r' || !(j > 0 ? m_p[j - 1] == '\r' : m_state.afterCr))
            ++m_breaks;
        m_lineStart = j + 1;
    }

    void passLines(int from, int to)
    {
        for (int j = from; j < to; ++j) {
            if (m_p[j] == '\n' || m_p[j] == '\r')
                lineBreak(j);
        }
    }

    // The column in the document, from 0, of text[j]: the held reference's text stands for
    // more zeros than it keeps.
    qint64 columnOf(int j) const
    {
        const qint64 before =
            m_breaks > 0 ? 0 : m_state.column + (j >= m_heldSize ? m_heldZeros : 0);
        return before + j - m_lineStart;
    }

    // Where the piece starts to be read after what the last piece's end cut: the close of the
    // comment, CDATA section or processing instruction it is in, or an opening of one.
    int resumeAfterCut()
    {
        if (m_state.cut.isEmpty())
            return 0;
        const int cut = m_state.cut.size();
        const QString probe = m_state.cut + m_text.left(kLongestOpening - 1);
        m_state.cut.clear();
        const int i = m_state.skipped >= 0 ? closeAfterCut(probe, cut) : openAfterCut(probe, cut);
        passLines(0, i);
        return i;
    }

    int closeAfterCut(const QString &probe, int cut)
    {
        const QLatin1String close = kSkipped[m_state.skipped][1];
        const int at = probe.indexOf(close);
        if (at >= 0) {
            m_state.skipped = -1;
            return at + close.size() - cut;
        }
        if (m_n < close.size() - 1) {
            if (!m_last)
                m_state.cut = probe.right(close.size() - 1);
            return m_n;
        }
        return 0;
    }

    int openAfterCut(const QString &probe, int cut)
    {
        if (!m_last && probe.size() < kLongestOpening && mayOpenSkipped(&probe)) {
            m_state.cut = probe;
            return m_n;
        }
        const int kind = openingKind(&probe);
        if (kind < 0) {
            m_state.inTag = true;
            return 0;
        }
        m_state.skipped = kind;
        return kSkipped[kind][0].size() - cut;
    }

    // Past the close of the comment, CDATA section or processing instruction the text is in;
    // false when the piece ends before it.
    bool passSkipped(int *i)
    {
        const QLatin1String close = kSkipped[m_state.skipped][1];
        const int at = m_text.indexOf(close, *i);
        if (at < 0) {
            // Its close may begin at the end. Not well-formed at the last: the reader tells
            // why.
            passLines(*i, m_n);
            if (!m_last)
                m_state.cut = m_text.mid(std::max(*i, m_n - (close.size() - 1)));
            return false;
        }
        passLines(*i, at);
        m_state.skipped = -1;
        *i = at + close.size();
        return true;
    }

    // The next character that changes what follows, from text[i]; the piece's end for none.
    int nextStop(int i) const
    {
        const quint64 stops = !m_state.inTag   ? kTextStops
                              : !m_state.quote ? kTagStops
                                               : kQuotedStops;
        while (i < m_n && (m_p[i] >= 64 || !((stops >> m_p[i]) & 1)))
            ++i;
        return i;
    }

    // Past the "<" at text[*i]: into a tag, or past the opening of a comment, CDATA section or
    // processing instruction; false when the piece's end cuts what it opens.
    bool open(int *i)
    {
        if (*i + 1 < m_n && m_p[*i + 1] != '!' && m_p[*i + 1] != '?') {
            m_state.inTag = true;
            ++*i;
            return true;
        }
        const QStringRef opening = m_text.midRef(*i, kLongestOpening);
        if (!m_last && opening.size() < kLongestOpening && mayOpenSkipped(opening)) {
            // Passed on: the next piece tells what it opens.
            m_state.cut = opening.toString();
            return false;
        }
        const int kind = openingKind(opening);
        if (kind < 0) {
            m_state.inTag = true;
            ++*i;
        } else {
            m_state.skipped = kind;
            *i += kSkipped[kind][0].size();
        }
        return true;
    }

    // The reference at text[*i] == '&': written out as its character beyond the Basic
    // Multilingual Plane, its leading zeros after the first dropped, kept as it is otherwise
    // (a malformed one is the reader's to refuse); held back when the next piece may finish
    // it. Past it when written.
    Reference writeReference(int *i)
    {
        const CharacterReference ref = readCharacterReference(m_p + *i, m_p + m_n);
        if (ref.unfinished && !m_last) {
            m_held = *i;
            return Reference::Held;
        }
        if (ref.length > 0 && ref.character == 0)
            return Reference::Refused;
        int digits = 0;
        const int zeros = ref.length > 0 ? extraZeros(m_p + *i, m_p + m_n, &digits) : 0;
        if (ref.character > 0xFFFF) {
            m_out.append(m_text.midRef(m_copied, *i - m_copied));
            const uint character = ref.character;
            m_out.append(QString::fromUcs4(&character, 1));
            *i += ref.length;
            m_copied = *i;
            return Reference::Written;
        }
        if (zeros > 0) {
            // Passed on as a held one is, whatever the pieces.
            m_out.append(m_text.midRef(m_copied, *i + digits - m_copied));
            m_copied = *i + digits + zeros;
            *i += ref.length;
            return Reference::Written;
        }
        return Reference::Kept;
    }

    // The place the next piece goes on from, and the reference it may finish: only what
    // decides it, so that what is held stays a few characters however many zeros it begins
    // with.
    void holdForNextPiece()
    {
        m_state.lines += m_breaks;
        m_state.column = columnOf(m_held);
        if (m_held > 0)
            m_state.afterCr = m_p[m_held - 1] == '\r';
        int digits = 0;
        const int zeros = extraZeros(m_p + m_held, m_p + m_n, &digits);
        m_state.held = m_text.mid(m_held);
        m_state.held.remove(digits, zeros);
        m_state.heldZeros = (m_held == 0 ? m_heldZeros : 0) + zeros;
    }

    ReferenceSpelling &m_state;
    const bool m_last;
    const int m_heldSize;
    const qint64 m_heldZeros;
    const QString m_text;
    const int m_n;
    const ushort *const m_p;
    // What is passed on before text[m_copied], where it differs from the text.
    QString m_out;
    int m_copied = 0;
    // From here on the text waits for the next piece.
    int m_held;
    // The line breaks passed, and where the last line starts.
    int m_breaks = 0;
    int m_lineStart = 0;
};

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
    PiecePass pass(*piece, *spelling, last);
    if (!pass.run(error, line, column))
        return false;
    *piece = pass.passOn();
    return true;
}
