// Long runs of text without spaces, and a long text with spaces for
// comparison, reaching the panes the ways the program receives text: a reply
// from the (local) server, Open of a file, the automatic paste and a paste
// into the source pane. One case per run, so that the peak memory is the
// case's own:
//
//   bench_longruns <case>      cases: reply-x, reply-ab, reply-words, set-words, set-source-words,
//                              open-ab, autopaste-x, paste-x, paste-words
//
// and texts of many lines: reply-lines (400,000 line breaks), open-lines
// and paste-lines (a 1 MB file of 500,000 one-letter lines), set-lines (a
// result of 1,000,000 lines), paste-prose (50 MB of sentences, two to a
// line) and paste-paragraph (50 MB of sentences in one paragraph); paste-marks
// (2,000,000 combining marks, U+0300 to U+031B, with no letter); paste-owner
// (the 50 MB of paste-prose on the clipboard of another program, the X11
// owner of the desktop tests, pasted with Ctrl+V; needs an X display).
//
// prints the time from the command until the pane shows the whole text laid
// out (or as much as the panes show of a text taller than that, see
// MaxShownHeight, and how many lines they do not show), the longest time the
// event loop was held meanwhile and in the two seconds after (the caret
// blinking in the pane), the peak resident memory, the number of blocks the
// pane holds, and whether the pane gives back exactly the text.
//
//   bench_longruns blocks
//
// prints how long the layout takes for one block of 2K to 64K characters in
// the result pane's font and width, unbroken and in words (the basis of the
// block length the panes cut long paragraphs into).
#include "common.h"
#include "panes/Panes.h"
#include "platform/Application.h"
#include "platform/ErrorDisplay.h"
#include "platform/FileDialog.h"
#include "settings/Params.h"
#include "shell/frm_Main.h"
#include "support/TestServer.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>

#include <cstring>

namespace {

// A reply of the service with the text cut into segments.
QByteArray replyOf(const QString &text, qsizetype segment)
{
    QByteArray json = "[[";
    for (qsizetype at = 0; at < text.size(); at += segment) {
        if (at > 0)
            json += ',';
        json += "[\"" + text.mid(at, segment).toUtf8() + "\",\"x\"]";
    }
    return json + "],null,\"en\"]";
}

// The blocks at the end of the pane's document that are not shown (past
// the height the panes show, or not shown yet).
QTextBlock firstHiddenAtEnd(QTextEdit *pane)
{
    QTextBlock first;
    for (QTextBlock block = pane->document()->lastBlock(); block.isValid() && !block.isVisible();
         block = block.previous())
        first = block;
    return first;
}

// Whether the pane's document is laid out to its end, or to the greatest
// height the panes show.
bool laidOut(QTextEdit *pane)
{
    const QTextBlock hidden = firstHiddenAtEnd(pane);
    const QTextBlock last = hidden.isValid() ? hidden.previous() : pane->document()->lastBlock();
    if (!last.layout() || last.layout()->lineCount() == 0)
        return false;
    return !hidden.isValid() || pane->document()->documentLayout()->blockBoundingRect(last).bottom() > MaxShownHeight;
}

// The lines of the text in the blocks not shown at the end of the pane.
qsizetype linesNotShown(QTextEdit *pane)
{
    qsizetype lines = 0;
    for (QTextBlock block = firstHiddenAtEnd(pane); block.isValid(); block = block.next())
        lines += 1 + block.text().count(QChar::LineSeparator);
    return lines;
}

// Lays out single blocks of growing length in a pane like the result pane and
// prints the time each takes (the best of three, and the worst).
int blockLayoutTimes()
{
    TfrmMain window;
    window.show();
    QCoreApplication::processEvents();
    auto *pane = window.findChild<QTextEdit *>(QStringLiteral("E2"));
    const qreal width = pane->viewport()->width();
    for (const bool words : {false, true}) {
        for (qsizetype size = 2048; size <= 65536; size *= 2) {
            const QString text =
                words ? bench::filled(QStringLiteral("lorem ipsum dolor "), size) : QString(size, u'x');
            double best = 1e9, worst = 0;
            for (int round = 0; round < 3; ++round) {
                QTextLayout layout(text, pane->document()->defaultFont());
                QTextOption option = pane->document()->defaultTextOption();
                option.setWrapMode(words ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::WrapAnywhere);
                layout.setTextOption(option);
                QElapsedTimer clock;
                clock.start();
                layout.beginLayout();
                for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
                    line.setLineWidth(width);
                layout.endLayout();
                const double ms = double(clock.nsecsElapsed()) / 1e6;
                best = std::min(best, ms);
                worst = std::max(worst, ms);
            }
            std::printf("block of %6lld chars, %-8s  laid out in %7.1f ms (worst of 3: %7.1f ms)\n",
                        static_cast<long long>(size), words ? "words" : "unbroken", best, worst);
        }
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr,
                     "usage: %s reply-x|reply-ab|reply-words|reply-lines|set-words|set-source-words|set-lines|open-ab"
                     "|open-lines|autopaste-x|paste-x|paste-words|paste-lines|paste-prose|paste-paragraph|paste-marks"
                     "|paste-owner|blocks\n",
                     argv[0]);
        return 2;
    }
    const QByteArray which = argv[1];
    Application app(argc, argv);
    if (which == "blocks")
        return blockLayoutTimes();
    ErrorDisplay::setSink([](const QString &text) {
        std::fprintf(stderr, "failure: %s\n", qPrintable(text));
        std::exit(1);
    });
    TestServer server;
    QTemporaryDir dir;
    TfrmMain window;
    window.show();
    QCoreApplication::processEvents();
    SettingsFileName.clear();
    TranslateBaseUrl = server.baseUrl();
    auto *source = window.findChild<QTextEdit *>(QStringLiteral("E1"));
    auto *result = window.findChild<QTextEdit *>(QStringLiteral("E2"));

    QString text;
    QTextEdit *pane = result;
    QProcess owner; // another program that owns the clipboard
    std::function<void()> command;
    const QString oneLetterLines = bench::filled(QStringLiteral("a\n"), 1000000);
    if (which.startsWith("reply-")) {
        if (which == "reply-x")
            text = QString(629146, u'x');
        else if (which == "reply-ab")
            text = bench::filled(QStringLiteral("ab"), 2000000);
        else if (which == "reply-lines")
            text = "a" + QString(400000, u'\n') + "b";
        else
            text = bench::filled(QStringLiteral("The quick brown fox jumps over the lazy dog. "), 3000000);
        server.setDefaultReply(TestServer::Reply::text(replyOf(text, which == "reply-x" ? text.size() : 1000)));
        window.SetPaneText(0, QStringLiteral("hello"));
        auto *translate = window.findChild<QAbstractButton *>(QStringLiteral("btnTrans"));
        command = [translate] { translate->click(); };
    } else if (which == "set-lines") {
        text = bench::filled(QStringLiteral("a\n"), 2000000);
        command = [&window, &text] { window.SetPaneText(1, text); };
    } else if (which == "set-words" || which == "set-source-words") {
        // The pane alone: the text of a reply shown without the request.
        text = bench::filled(QStringLiteral("The quick brown fox jumps over the lazy dog. "), 3000000);
        if (which == "set-source-words")
            pane = source;
        command = [&window, &text, pane, source] { window.SetPaneText(pane == source ? 0 : 1, text); };
    } else if (which == "open-ab" || which == "open-lines") {
        text = which == "open-lines" ? oneLetterLines : bench::filled(QStringLiteral("ab"), 1800000);
        const QString path = dir.filePath(QStringLiteral("ab.txt"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toLatin1()) != text.size())
            return 1;
        file.close();
        FileDialog::setAnswer([path](const FileDialog &) { return path; });
        pane = source;
        auto *open = window.findChild<QAbstractButton *>(QStringLiteral("btnOpen"));
        command = [open] { open->click(); };
    } else if (which == "autopaste-x" || which.startsWith("paste-")) {
        if (which == "paste-words")
            text = bench::filled(QStringLiteral("The quick brown fox jumps over the lazy dog. "), 3000000);
        else if (which == "paste-lines")
            text = oneLetterLines;
        else if (which == "paste-paragraph")
            text = bench::filled(QStringLiteral("The quick brown fox jumps over the lazy dog. "), 50000000);
        else if (which == "paste-prose" || which == "paste-owner")
            text = bench::filled(QStringLiteral("The quick brown fox jumps over the lazy dog. A wizard's job is to "
                                                "vex chumps quickly in fog.\n"),
                                 50000000);
        else if (which == "paste-marks")
            for (char16_t c = 0x0300; text.size() < 2000000; c = c == 0x031B ? 0x0300 : c + 1)
                text += QChar(c);
        else
            text = QString(300000, u'x');
        pane = source;
        if (which == "paste-owner") {
#ifdef LEXORVIA_X11PEER
            const QString path = dir.filePath(QStringLiteral("clipboard.txt"));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) != text.size())
                return 1;
            file.close();
            owner.start(QStringLiteral(LEXORVIA_X11PEER), {QStringLiteral("clipboard"), path});
            if (!owner.waitForReadyRead(10000) || owner.readLine().trimmed() != "ready") {
                std::fprintf(stderr, "the clipboard's owner did not start (needs an X display)\n");
                return 1;
            }
            while (QGuiApplication::clipboard()->ownsClipboard())
                QCoreApplication::processEvents();
#else
            std::fprintf(stderr, "built without the desktop tests' clipboard owner\n");
            return 2;
#endif
        } else {
            QGuiApplication::clipboard()->setText(text);
        }
        if (which == "autopaste-x")
            command = [&window] { window.PasteFromClipboard(0, true); };
        else if (which == "paste-owner")
            command = [source] {
                source->setFocus();
                QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
                QCoreApplication::sendEvent(source, &press);
            };
        else
            command = [source] {
                source->setFocus();
                source->paste();
            };
    } else {
        std::fprintf(stderr, "unknown case %s\n", which.constData());
        return 2;
    }

    // The event loop ticks every 5 ms; the longest gap between two ticks is
    // the longest time it was held.
    QElapsedTimer clock;
    qint64 lastTick = 0, longest = 0;
    double longestAt = 0, commandMs = 0; // when the longest hold ended; the command's own event
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (now - lastTick > longest) {
            longest = now - lastTick;
            longestAt = double(now) / 1e6;
        }
        lastTick = now;
    });
    double shown = -1, stableSince = -1;
    qint64 longestBefore = 0; // the longest hold until shown, and when it ended
    double longestBeforeAt = 0;
    QSizeF lastSize;
    int steady = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // Shown: the pane holds the text (plus what it held; a final line
        // break ends the last line instead of adding one), laid out to its
        // end, and its size has stopped changing (no layout left to do).
        if (pane->document()->characterCount() < text.size() || !laidOut(pane))
            return;
        const QSizeF size = pane->document()->documentLayout()->documentSize();
        if (size != lastSize || stableSince < 0) {
            stableSince = double(clock.nsecsElapsed()) / 1e6;
            steady = 0;
        }
        lastSize = size;
        if (++steady == 4 && shown < 0) {
            shown = stableSince;
            // The holds from now on are the caret's, blinking in the pane.
            longestBefore = longest;
            longestBeforeAt = longestAt;
            longest = 0;
            pane->setFocus();
            QTimer::singleShot(2000, [] { QCoreApplication::quit(); });
        }
    });
    clock.start();
    ticker.start(5);
    watch.start(10);
    QTimer::singleShot(0, [&] {
        clock.restart();
        lastTick = 0;
        command();
        commandMs = double(clock.nsecsElapsed()) / 1e6;
    });
    QCoreApplication::exec();
    ticker.stop();

    // The pane gives line breaks as CR LF and trims the ends.
    const QString back = window.GetPaneText(pane == source ? 0 : 1);
    const bool exact = back == TrimPaneEnds(QString(text).replace(u'\n', QLatin1String("\r\n")));
    double now = 0, peak = 0;
    residentMiB(now, peak);
    std::printf("%-12s %8lld chars  shown after %8.0f ms  event loop held at most %7.0f ms (until %.0f ms; the "
                "command %.0f ms), then %5.0f ms  peak RSS %6.1f MiB  wrap %s  %5d blocks  %lld lines not shown  "
                "text %s\n",
                which.constData(), static_cast<long long>(text.size()), shown, double(longestBefore) / 1e6,
                longestBeforeAt, commandMs, double(longest) / 1e6, peak,
                pane->wordWrapMode() == QTextOption::WrapAnywhere ? "anywhere" : "word", pane->document()->blockCount(),
                static_cast<long long>(linesNotShown(pane)), exact ? "exact" : "CHANGED");
    return exact ? 0 : 1;
}
