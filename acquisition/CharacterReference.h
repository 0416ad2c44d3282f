#pragma once

#include <QString>

// Character references ("&#" decimal digits ";" or "&#x" hexadecimal digits ";") as XML 1.0
// reads them: a reference stands for one character of any plane; one to a code point that
// XML does not allow (U+0000, most control characters, a surrogate, U+FFFE, U+FFFF, beyond
// U+10FFFF) makes the document not well-formed. Every reader of meter replies decodes them so.

struct CharacterReference
{
    // From "&" to ";"; 0 when the text holds no reference of that form (a malformed one is
    // the reader's to refuse).
    int length = 0;
    // 0, which XML never allows, for a reference to a code point it does not allow.
    char32_t character = 0;
};

// The reference at p[0] == '&', reading no further than end.
CharacterReference readCharacterReference(const uchar *p, const uchar *end);
CharacterReference readCharacterReference(const ushort *p, const ushort *end);

// Qt's simple XML reader keeps only the low 16 bits of a character reference and takes any
// code point: before it reads the document, each reference beyond the Basic Multilingual
// Plane in text or in a quoted value is written as the character itself, and a reference to
// a code point XML does not allow is refused. False, with the reason and the place, for
// such a document.
bool spellOutCharacterReferences(QString *document, QString *error, int *line, int *column);
