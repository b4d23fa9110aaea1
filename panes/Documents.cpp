#include "panes/Documents.h"

#include "panes/EightBitEncodings.h"
#include "panes/PaneTexts.h"
#include "panes/PaneWriter.h"
#include "panes/Panes.h"
#include "panes/RichStyle.h"
#include "platform/AppError.h"
#include "platform/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

QString decodeStrict(QStringConverter::Encoding encoding, const QByteArray &bytes, bool *ok)
{
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    *ok = !decoder.hasError();
    return text;
}

// The bytes as UTF-8; `ok` false when they are not valid UTF-8. The start of
// a large file is tried first: an 8-bit file is then known from its first
// bad sequences without decoding all of it (a decoder goes on to the end,
// slowly where every other byte is an error).
QString decodeUtf8(const QByteArray &bytes, bool *ok)
{
    constexpr qsizetype Start = 64 * 1024;
    if (bytes.size() > Start) {
        // The start ends before a byte that begins a character.
        qsizetype end = Start;
        while (end > Start - 4 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
            --end;
        (void)decodeStrict(QStringConverter::Utf8, QByteArray::fromRawData(bytes.constData(), end), ok);
        if (!*ok)
            return QString();
    }
    return decodeStrict(QStringConverter::Utf8, bytes, ok);
}

QString htmlEscaped(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case u'"':
            out += QLatin1String("&quot;");
            break;
        case u'\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString cssColor(const QColor &color)
{
    return color.isValid() ? color.name(QColor::HexRgb) : QStringLiteral("#000000");
}

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString DecodeTextFile(const QByteArray &bytes)
{
    QString text;
    bool ok = true;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        text = QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    else if (bytes.startsWith("\xFF\xFE"))
        text = QStringDecoder(QStringConverter::Utf16LE, QStringDecoder::Flag::Stateless).decode(bytes.mid(2));
    else if (bytes.startsWith("\xFE\xFF"))
        text = QStringDecoder(QStringConverter::Utf16BE, QStringDecoder::Flag::Stateless).decode(bytes.mid(2));
    else {
        text = decodeUtf8(bytes, &ok);
        if (!ok) {
            text.clear(); // a 2 MiB file's failed reading need not outlive it
            text = DecodeEightBit(bytes, GuessEightBitEncoding(bytes));
        }
    }
    text.replace(QChar(u'\0'), QChar(u'?'));
    return text;
}

void AppendFileText(QTextEdit *pane, const QString &text, const TRVStyle &style)
{
    if (text.isEmpty())
        return; // an empty file adds nothing
    const qsizetype n = text.size();
    QString lines(n, Qt::Uninitialized);
    const char16_t *in = reinterpret_cast<const char16_t *>(text.constData());
    char16_t *const out = reinterpret_cast<char16_t *>(lines.data());
    qsizetype length = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i];
        if (c == u'\r' || c == u'\n') {
            // CR LF and LF CR are one break; a lone CR or LF is one too.
            const char16_t other = c == u'\r' ? u'\n' : u'\r';
            if (i + 1 < n && in[i + 1] == other)
                ++i;
            out[length++] = QChar::LineSeparator;
        } else if (c == u'\f' || c == QChar::ParagraphSeparator) {
            out[length++] = QChar::LineSeparator;
        } else {
            out[length++] = c;
        }
    }
    lines.truncate(length);

    // A caret at the end follows the appended text, once it is laid out. A
    // file that went into an empty pane is shown from its start all the same;
    // one added after other text is shown where the caret goes.
    QTextCursor cursor(pane->document());
    cursor.movePosition(QTextCursor::End);
    PaneWrite write;
    write.text = std::move(lines);
    write.style = &style;
    write.newParagraph = true;
    write.caret = CaretPolicy::FollowFromEnd;
    // A large file goes in in steps, so that it never holds the window long.
    WriteIntoPaneInSteps(pane, cursor, std::move(write));
}

QByteArray DocumentAsText(const QTextDocument &document)
{
    CompletePaste(document);
    const QString text = PaneRangeText(document, 0, document.characterCount() - 1);
    QByteArray bytes("\xFF\xFE", 2);
    bytes += QStringEncoder(QStringConverter::Utf16LE).encode(text);
    return bytes;
}

QByteArray DocumentAsHtml(const QTextDocument &document, const QString &title, const TRVStyle &style)
{
    CompletePaste(document);
    QString html = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n"
                                  "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
                                  "<title>%1</title>\n</head>\n<body style=\"white-space: pre-wrap\">\n")
                       .arg(htmlEscaped(title));
    // A continued block adds its runs to the paragraph before it.
    bool empty = true;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block == document.begin() || !ContinuesParagraph(block)) {
            if (block != document.begin())
                html += empty ? QLatin1String("<br></p>\n") : QLatin1String("</p>\n");
            const int paraStyle =
                qBound(0, block.blockFormat().intProperty(TRVStyle::ParaStyleProperty), style.paraStyleCount() - 1);
            const bool centred = style.paraStyle(paraStyle).alignment & Qt::AlignHCenter;
            html += centred ? QStringLiteral("<p style=\"margin: 0; text-align: center\">")
                            : QStringLiteral("<p style=\"margin: 0\">");
            empty = true;
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString text = fragment.text();
            if (text.isEmpty())
                continue;
            empty = false;
            const int no =
                qBound(0, fragment.charFormat().intProperty(TRVStyle::TextStyleProperty), style.textStyleCount() - 1);
            const TRVStyle::TextStyle &s = style.textStyle(no);
            // A plain run may carry a colour and a weight of its own (a
            // dictionary entry's headings and quieter words).
            const QTextCharFormat format = fragment.charFormat();
            const bool ownColour = no == 0 && format.hasProperty(QTextFormat::ForegroundBrush)
                                   && format.foreground().style() != Qt::NoBrush;
            const bool ownBold =
                no == 0 && format.hasProperty(QTextFormat::FontWeight) && format.fontWeight() >= QFont::Bold;
            QString css = QStringLiteral("font-family: '%1'; font-size: %2pt; color: %3")
                              .arg(htmlEscaped(s.fontName))
                              .arg(s.size)
                              .arg(cssColor(ownColour ? format.foreground().color() : s.color));
            if (s.bold || ownBold)
                css += QLatin1String("; font-weight: bold");
            if (s.italic)
                css += QLatin1String("; font-style: italic");
            if (s.underline)
                css += QLatin1String("; text-decoration: underline");
            html += QStringLiteral("<span style=\"%1\">%2</span>")
                        .arg(css, htmlEscaped(text).replace(QChar::LineSeparator, QLatin1String("<br>")));
        }
    }
    html += empty ? QLatin1String("<br></p>\n") : QLatin1String("</p>\n");
    html += QLatin1String("</body>\n</html>\n");
    return html.toUtf8();
}

bool IsTextFileName(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 && name.mid(dot).compare(QLatin1String(".txt"), Qt::CaseInsensitive) == 0;
}

QString HtmlTitleFor(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 ? name.left(dot) : name;
}

QByteArray ReadWholeFile(const QString &path)
{
    return ReadWholeFile(QFile::encodeName(path));
}

QByteArray ReadWholeFile(const QByteArray &nativePath)
{
    const QString path = QFile::decodeName(nativePath);
    QByteArray bytes;
    const int error = ReadFileBytes(nativePath, bytes, MaxOpenFileSize);
    if (error == EINVAL)
        throw AppError(Text(FileText::CannotReadNotRegular).arg(path));
    if (error == EFBIG)
        throw AppError(Text(FileText::CannotReadTooLarge).arg(path, QString::number(MaxOpenFileSize / (1024 * 1024))));
    if (error != 0)
        throw AppError(Text(FileText::CannotRead).arg(path, reason(error)));
    return bytes;
}

void WriteWholeFile(const QString &path, const QByteArray &bytes)
{
    // A file the user may write in a folder that takes no new files is
    // rewritten where it stands.
    bool incomplete = false;
    const int error = WriteFileAtomically(path, bytes, DefaultNewFileMode(), WriteInPlaceWhenNeeded, &incomplete);
    if (error != 0 && incomplete)
        throw AppError(Text(FileText::CannotWriteIncomplete).arg(path, reason(error)));
    if (error != 0)
        throw AppError(Text(FileText::CannotWrite).arg(path, reason(error)));
}
