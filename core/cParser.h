#pragma once
// Cursors that cut tokens out of a text in place. The text is not owned and
// must outlive the parser. A set of characters (skip, terminators, stops) is
// a zero-terminated text; a null set is empty.

class cParser {
public:
    bool m_bIgnoreCase; // Next folds case while matching
    char const* m_pPos; // the next unread character

    // A cursor at the start of pText (a null text reads as empty).
    explicit cParser(char const* pText, bool bIgnoreCase = false);

    // Skips characters of pSkip, then looks for pText: anchored, only at the
    // position; otherwise anywhere further on. On a match the position moves
    // just past it and the result is true; otherwise it stays just after the
    // skipped characters.
    bool Next(char const* pText, char const* pSkip, bool bAnchored);
    // Skips characters of pSkip, then copies characters into pBuffer (nSize
    // characters with the terminator; later ones are passed over) up to a
    // character of pTerminators or the end. The position is left on the
    // terminator, which is returned (0 at the end of the text).
    char ValueAny(char* pBuffer, int nSize, char const* pTerminators, char const* pSkip);
};

class cParserW {
public:
    bool m_bIgnoreCase;     // kept for the narrow parser's shape; unused
    char16_t const* m_pPos; // the next unread character

    // A cursor at the start of pText (a null text reads as empty).
    explicit cParserW(char16_t const* pText, bool bIgnoreCase = false);

    // Skips characters of pSkip, then moves just past the first character of
    // pStops and returns it; at the end of the text returns 0 and leaves the
    // position just after the skipped characters.
    char16_t NextAny(char16_t const* pStops, char16_t const* pSkip);
    // As cParser::ValueAny.
    char16_t ValueAny(char16_t* pBuffer, int nSize, char16_t const* pTerminators, char16_t const* pSkip);
};
