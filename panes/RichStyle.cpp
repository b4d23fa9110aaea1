/*
 * Builds the shared style sheet of seven text styles and two paragraph styles, and turns a style
 * number into a font, a character format or a block format. It also keeps a list of attached panes
 * so that font changes reach them. Every format carries its style number in a user property. The
 * reformat passes walk each fragment of a document, read that number and merge the style's current
 * format over the fragment inside one edit block. Plain style 0 only sets the pane's font, so
 * changing it needs no walk over the text.
 */
#include "panes/RichStyle.h"

#include "panes/LongText.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

TRVStyle::TRVStyle(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("RVStyle1"));
    const QColor blue(0, 0, 255), navy(0, 0, 128), maroon(128, 0, 0), green(0, 128, 0);
    // Fields follow TextStyle's order: name, font family, size, bold, italic, underline, colour,
    // hover colour, jump, unicode; an empty colour leaves the window-text colour.
    m_text = {
        {QStringLiteral("Normal text"), QStringLiteral("Tahoma"), 14, false, false, false, {}, {}, false, true},
        {QStringLiteral("Heading"), QStringLiteral("Arial"), 10, true, false, false, blue, {}, false, false},
        {QStringLiteral("Subheading"), QStringLiteral("Arial"), 10, true, false, false, navy, {}, false, false},
        {QStringLiteral("Keywords"), QStringLiteral("Arial"), 10, false, true, false, maroon, {}, false, false},
        {QStringLiteral("Jump 1"), QStringLiteral("Tahoma"), 14, false, false, true, QColor(0, 0, 179), blue, true,
         false},
        {QStringLiteral("Jump 2"), QStringLiteral("Arial"), 10, false, false, true, green, {}, true, false},
        {QStringLiteral("NoUnicode"), QStringLiteral("Tahoma"), 14, false, false, false, {}, {}, false, false},
    };
    m_para = {
        {QStringLiteral("Paragraph Style"), Qt::AlignLeft},
        {QStringLiteral("Centered"), Qt::AlignHCenter},
    };
}

QFont TRVStyle::font(int no) const
{
    const TextStyle &style = textStyle(no);
    QFont font(style.fontName);
    int size = style.size;
    if (m_shownSize != 0) {
        const int plain = qMax(1, textStyle(0).size);
        // Other styles scale by shown/plain, rounded to the nearest point by adding half the
        // divisor: with plain 14 shown at 28, a 10-point style gives (10*28+7)/14 = 20. The
        // qMax(1, …) calls keep the divisor and the plain size at least 1.
        size = no == 0 ? m_shownSize : qMax(1, (style.size * m_shownSize + plain / 2) / plain);
    }
    font.setPointSize(size);
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    return font;
}

QTextCharFormat TRVStyle::charFormat(int no) const
{
    QTextCharFormat format;
    format.setProperty(TextStyleProperty, no);
    if (no == 0)
        return format; // the pane's own font and colour
    // FontPropertiesAll sets family, size and every other font property, so a later merge replaces
    // the run's whole font.
    format.setFont(font(no), QTextCharFormat::FontPropertiesAll);
    const TextStyle &style = textStyle(no);
    if (style.color.isValid())
        format.setForeground(style.color);
    if (style.jump)
        format.setAnchor(true);
    return format;
}

QTextBlockFormat TRVStyle::blockFormat(int no) const
{
    QTextBlockFormat format;
    format.setProperty(ParaStyleProperty, no);
    format.setAlignment(paraStyle(no).alignment);
    return format;
}

void TRVStyle::attach(QTextEdit *pane)
{
    m_panes.push_back(pane);
    pane->setFont(font(0));
    // Forgets the pane when it is destroyed, so later style changes never reach a deleted widget.
    connect(pane, &QObject::destroyed, this, [this, pane] { std::erase(m_panes, pane); });
}

void TRVStyle::setTextStyleFont(int no, const QString &family, int pointSize)
{
    // at() throws std::out_of_range for a style number outside the table.
    TextStyle &style = m_text.at(size_t(no));
    style.fontName = family;
    style.size = pointSize;
    for (QTextEdit *pane : m_panes) {
        if (no == 0)
            pane->setFont(font(0)); // re-lays out the whole pane
        else
            reformat(pane->document(), no);
    }
}

void TRVStyle::setPaneFontSize(int points)
{
    if (points == m_shownSize)
        return;
    m_shownSize = points;
    for (QTextEdit *pane : m_panes) {
        // A large text is laid out anew in steps from the top, as a large
        // change is, the window answering meanwhile.
        QTextDocument *document = pane->document();
        // The scope is given the document's size; when it reports itself active, ShowInSteps lays
        // the text out afresh from position 0 to the end.
        const LazyLayoutScope lazy(document, document->characterCount());
        pane->setFont(font(0)); // the plain runs carry no font of their own
        reformatStyled(document);
        if (lazy.active())
            ShowInSteps(document, 0, document->characterCount());
    }
}

void TRVStyle::reformatStyled(QTextDocument *document) const
{
    std::vector<QTextCharFormat> formats;
    formats.reserve(size_t(textStyleCount()));
    for (int no = 0; no < textStyleCount(); ++no)
        formats.push_back(charFormat(no));
    QTextCursor cursor(document);
    bool editing = false;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int no = fragment.charFormat().intProperty(TextStyleProperty);
            // Skips plain runs, runs with no number (intProperty gives 0 for an absent property)
            // and numbers outside the table.
            if (no <= 0 || no >= textStyleCount())
                continue;
            // The edit block opens only once a run needs changing, so all merges become one undo
            // step and pure plain text opens none.
            if (!editing) {
                cursor.beginEditBlock();
                editing = true;
            }
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            // Merging keeps whatever the style format does not set, such as the stored style
            // number's neighbours in the run.
            cursor.mergeCharFormat(formats[size_t(no)]);
        }
    }
    if (editing)
        cursor.endEditBlock();
}

void TRVStyle::reformat(QTextDocument *document, int no) const
{
    const QTextCharFormat format = charFormat(no);
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Exact match on the stored number; for no 0 this would also catch runs that carry no
            // number at all.
            if (fragment.charFormat().intProperty(TextStyleProperty) != no)
                continue;
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(format);
        }
    }
    cursor.endEditBlock();
}
