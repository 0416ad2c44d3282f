#pragma once

#include <QString>

// Character references ("&#" decimal digits ";" or "&#x" hexadecimal digits ";") as XML 1.0
// reads them: a reference stands for one character of any plane; one to a code point that
// XML does not allow (U+0000, most control characters, a surrogate, U+FFFE, U+FFFF, beyond
// U+10FFFF) makes the document not well-formed. The meter replies' readers and the import of
// meter XML exports decode them so.

struct CharacterReference
{
    // From "&" to ";"; 0 when the text holds no reference of that form (a malformed one is
    // the reader's to refuse). One refused for a value past U+10FFFF ends at the digit that
    // takes it there, whatever follows.
    int length = 0;
    // 0, which XML never allows, for a reference to a code point it does not allow.
    char32_t character = 0;
    // The text ends where the reference could still go on: a later piece may finish it.
    bool unfinished = false;
};

// The reference at p[0] == '&', reading no further than end.
CharacterReference readCharacterReference(const uchar *p, const uchar *end);
CharacterReference readCharacterReference(const ushort *p, const ushort *end);

// Qt's simple XML reader keeps only the low 16 bits of a character reference and takes any
// code point: before it reads the document, each reference beyond the Basic Multilingual
// Plane in text or in a quoted value is written as the character itself, and a reference to
// a code point XML does not allow is refused; leading zeros after a reference's first one are
// dropped. False, with the reason and the place (lines ended as XML ends them), for such a
// document.
bool spellOutCharacterReferences(QString *document, QString *error, int *line, int *column);

// Where the writing out stands in a document handed over in pieces.
struct ReferenceSpelling
{
    // The start of a reference at the end of the last piece, which the next one may finish:
    // not yet passed on. Its leading zeros after the first are dropped, as they are from any
    // reference passed on, so it stays a few characters however long the reference is;
    // heldZeros counts them for the place.
    QString held;
    qint64 heldZeros = 0;
    // The end of the last piece, passed on, that may begin a comment, CDATA section or
    // processing instruction ("<!-") or, inside one, its close ("--"): the next one tells.
    QString cut;
    bool inTag = false;
    ushort quote = 0;
    // Inside a comment, CDATA section or processing instruction: which one; -1 elsewhere.
    int skipped = -1;
    // In the document so far: its line breaks and the characters after the last one, and
    // whether it ends with "\r" (a "\n" next is the same line break).
    qint64 lines = 0;
    qint64 column = 0;
    bool afterCr = false;
};

// The same for a document read in pieces, each written out as it comes: a reference that the
// piece's end cuts is held back and goes on with the next piece, so that it reads as one; the
// last piece holds nothing back. The place of a refused reference is counted in the document.
bool spellOutCharacterReferences(QString *piece, ReferenceSpelling *spelling, bool last,
                                 QString *error, int *line, int *column);
