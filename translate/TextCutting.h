#pragma once

#include <QString>
#include <QStringList>

// How many characters (UTF-16 code units) of source text one request carries
// at most, unless the settings file says otherwise. The public service takes
// about this much per request and answers longer texts with errors.
inline constexpr int DefaultMaxRequestChars = 5000;
inline constexpr int MinMaxRequestChars = 100;
inline constexpr int MaxMaxRequestChars = 100000;

// The limit in force for a value from the settings file: the value itself
// when it lies from MinMaxRequestChars to MaxMaxRequestChars, otherwise (no
// value, a word, a number out of that range) DefaultMaxRequestChars.
int RequestCharLimit(qint64 configured);

// A text cut into the pieces that go out one request each. Putting it back
// together: lead + pieces[0] + joins[0] + pieces[1] + ... + pieces[n-1] +
// trail gives the text again, character for character. The translations are
// joined the same way, so paragraphs stay paragraphs.
struct TextCut
{
    QString lead;       // blanks before the first piece (not sent)
    QStringList pieces; // never empty strings; empty list for a blank text
    QStringList joins;  // the blanks between piece i and i+1 (not sent)
    QString trail;      // blanks after the last piece (not sent)

    // lead + parts[0] + joins[0] + ... + trail; parts has one entry a piece.
    QString join(const QStringList &parts) const;
};

// Cuts a text into pieces of at most `limit` characters.
//
// A text of at most `limit` characters is one piece, exactly as it is (its
// blanks included), with no lead and no trail. A longer text loses its
// leading and trailing blanks to lead and trail, and is cut where a piece
// stays within the limit, preferring, from the piece's end backwards:
//   1. the last paragraph break (CR LF);
//   2. the last sentence end: ".", "!", "?", "…" or ";" followed by a blank;
//   3. the last blank;
//   4. a hard cut at the limit, moved back so that it never separates a
//      surrogate pair or a letter from the combining marks that follow it.
// The whole run of blanks at a cut becomes the join and is not sent.
// No-break spaces are not blanks here: U+00A0, and the figure space (U+2007)
// and narrow no-break space (U+202F) that hold a number's thousands together
// ("12 345"). A limit below 1 counts as 1.
TextCut CutText(const QString &text, int limit);
