#pragma once

#include "platform/ShownText.h"
#include "translate/TextCutting.h"

#include <QString>
#include <QStringList>

// A text that needs more requests than this asks the user first: the service
// refuses an address for a while after about a hundred requests in an hour.
inline constexpr int PiecesWithoutAsking = 20;

// The question asked before a text of `pieces` requests goes out, their
// starts `intervalMs` apart.
QString ManyRequestsQuestion(qsizetype pieces, int intervalMs);

// The paragraph after a text of several pieces that ended early: Translate
// goes on from the first piece not translated.
QString GoOnMessage(qsizetype piece, qsizetype pieces);

// The most characters of a message made from outside text (a failure's text,
// a file's name) that the result pane shows.
inline constexpr qsizetype MaxShownMessage = ShownText::lineLimit;
// What the result pane shows of such a message: the text itself up to
// MaxShownMessage characters, else its start and end with "…" between them
// (never cutting a character written as two code units); the whole text then
// goes to standard error.
QString ShownMessage(const QString &message);

// A text on its way through the service piece by piece: its cut and the
// translations of the pieces that have arrived, in order.
class PiecedText
{
public:
    PiecedText() = default;
    explicit PiecedText(TextCut cut) : m_cut(std::move(cut)) {}

    const TextCut &cut() const { return m_cut; }
    qsizetype pieceCount() const { return m_cut.pieces.size(); }
    qsizetype arrived() const { return m_translations.size(); }
    bool complete() const { return arrived() >= pieceCount(); }

    // The translation of the next piece.
    void add(const QString &translation) { m_translations.append(translation); }
    // What the translation of piece `index` (arrived) adds to those before
    // it: the text's leading blanks before the first, else the blanks that
    // were between the two pieces in the text.
    QString added(qsizetype index) const;

    // The wait message, followed for a text of several pieces by the piece
    // under way and their number: "Translation, please wait ... (3/12)".
    QString waitText() const;

    // The translations that have arrived, joined as their pieces are in the
    // text (with the text's leading blanks before them); empty when none
    // has.
    QString soFar() const;
    // What the result pane shows when the translation ends before its last
    // piece with `message`: the translations so far without the line breaks
    // and blanks at their end, then the message as a paragraph of its own
    // (CR LF between them); only the message when nothing has arrived. A text
    // of several pieces adds the paragraph that tells how to go on.
    QString endedEarly(const QString &message) const;

    // The whole translation, joined as the text was cut (complete() only).
    QString result() const { return m_cut.join(m_translations); }

private:
    TextCut m_cut;
    QStringList m_translations;
};
