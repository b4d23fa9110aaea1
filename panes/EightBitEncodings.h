#pragma once

#include <QByteArray>
#include <QString>

// The 8-bit encodings a text file without a byte-order mark that is not
// UTF-8 may be written in: Windows-1252 (English and Western European text)
// and the three Vietnamese encodings still common in older documents.
enum class EightBitEncoding {
    Windows1252,
    Tcvn3,       // TCVN 5712 ("ABC"), with the capitals of its first part
    Viscii,      // VISCII, which gives six control bytes to capitals
    Windows1258, // Windows-1258: tone marks as separate bytes after the letter
};

// The bytes as text in that encoding. Windows-1252 and Windows-1258 keep the
// bytes they leave undefined as the code points of the same number, as
// Windows reads them. Text with separate tone marks (Windows-1258, and
// TCVN 5712's five tone mark bytes) is given back composed (NFC).
QString DecodeEightBit(const QByteArray &bytes, EightBitEncoding encoding);

// The encoding an 8-bit text reads best in. Each Vietnamese encoding is tried
// on the text (on samples spread over it when it is large, each cut between
// words): the words that hold a letter outside A to Z count for it when they
// are well-formed Vietnamese syllables with their marks, and against it when
// they are not (a capital after a small letter inside a word is a misread
// byte). A Vietnamese encoding is taken only when it wins clearly: its good
// words are at least twice its bad ones, and it reads more good words, and a
// better balance, than Windows-1252 does, or as many with letters only
// Vietnamese writes where Windows-1252 finds accented Latin-1 letters ("cơm"
// against "cõm"). Of the encodings that win so, the one with the best balance,
// then the fewest bad words, then the most of the syllables Vietnamese uses
// most, then Windows-1258, TCVN 5712, VISCII in that order. Otherwise, and
// always for English, French or German text, Windows-1252.
EightBitEncoding GuessEightBitEncoding(const QByteArray &bytes);
