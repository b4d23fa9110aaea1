// Resident memory while the main window's reply handling (DecodeReply, then
// ParseReply) reads the worst replies that fit in the reply size limit, and
// afterwards. Each case runs in a child process of its own, so that one case's
// peak does not hide another's.
//
//   bench_replymemory [--bytes N]   all cases, replies of N bytes (default: the
//                                   largest reply limit, the one in force at the
//                                   highest MaxRequestChars the settings take)
#include "common.h"
#include "platform/Application.h"
#include "translate/ReplyParser.h"
#include "translate/Request.h"
#include "translate/TextCutting.h"

#include <QFile>
#include <QProcess>

#include <cstring>
#include <memory>
#include <utility>

namespace {

const char *const Cases[] = {"segments", "huge string", "deep nesting", "escapes", "normal"};

// Fills a reply of about `size` bytes: `head`, then `unit` repeated with
// `separator` between, then `tail`.
QByteArray repeated(qint64 size, const QByteArray &head, const QByteArray &unit, const QByteArray &separator,
                    const QByteArray &tail)
{
    const qint64 room = size - head.size() - tail.size();
    const qint64 count = std::max<qint64>(1, (room + separator.size()) / (unit.size() + separator.size()));
    QByteArray reply;
    reply.reserve(head.size() + count * (unit.size() + separator.size()) + tail.size());
    reply += head;
    for (qint64 i = 0; i < count; ++i) {
        if (i > 0)
            reply += separator;
        reply += unit;
    }
    reply += tail;
    return reply;
}

QByteArray makeReply(const QByteArray &name, qint64 size)
{
    if (name == "segments") // 6.7 million [""] segments at 32 MiB
        return repeated(size, "[[", "[\"\"]", ",", "]]");
    if (name == "huge string")
        return repeated(size, "[[[\"", "x", "", "\"]]]");
    if (name == "deep nesting") // arrays 1,000 deep, one after the other
        return repeated(size, "[[", QByteArray(998, '[') + QByteArray(998, ']'), ",", "]]");
    if (name == "escapes")
        return repeated(size, "[[[\"", "\\u003c\\u00e0", "", "\"]]]");
    // A real reply to a text of 5,000 characters: 100 sentences.
    const QByteArray sentence = R"(["Con cáo nâu nhanh nhẹn nhảy qua con chó lười \u003cb\u003e. ",)"
                                R"("The quick brown fox jumps over the lazy dog \u003cb\u003e. ",null,null,10])";
    return repeated(std::min<qint64>(size, 100 * (sentence.size() + 1) + 40), "[[", sentence, ",",
                    R"(],null,"en",null,null,null,1,[],[["en"],null,[1],["en"]]])");
}

struct Memory
{
    double rss = 0;
    double peak = 0;
};

Memory memory()
{
    Memory m;
    residentMiB(m.rss, m.peak);
    return m;
}

// One case, in this process: the reply as the worker leaves it, then the
// main window's handling of it.
int runCase(const QByteArray &name, qint64 size)
{
    auto stream = std::make_shared<QByteArray>(makeReply(name, size));
    const qint64 bytes = stream->size();
    // The reply buffer counts as part of the handling: idle is before it.
    stream.reset();
    const Memory idle = memory();
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5"); // the peak starts again from the current figure
    clear.close();

    stream = std::make_shared<QByteArray>(makeReply(name, size));
    qsizetype translated = 0;
    bool understood = false;
    {
        QString text = DecodeReply(*std::exchange(stream, nullptr));
        const ParsedReply reply = ParseReply(std::exchange(text, QString()));
        translated = reply.translation.size();
        understood = reply.message.isEmpty();
    }
    const Memory after = memory();
    std::printf("%-13s %9.1f MiB  idle %6.1f MiB  peak %7.1f MiB (+%7.1f)  after %6.1f MiB (%+5.1f%%)  "
                "%s, %lld characters\n",
                name.constData(), double(bytes) / (1 << 20), idle.rss, after.peak, after.peak - idle.rss, after.rss,
                100.0 * (after.rss - idle.rss) / idle.rss, understood ? "understood" : "parse failure",
                static_cast<long long>(translated));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    Application app(argc, argv);
    qint64 size = ReplyLimitFor(MaxMaxRequestChars);
    QByteArray only;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--bytes") == 0)
            size = QByteArray(argv[i + 1]).toLongLong();
        else if (std::strcmp(argv[i], "--case") == 0)
            only = argv[i + 1];
    }
    if (!only.isEmpty())
        return runCase(only, size);

    std::printf("Reply handling (DecodeReply + ParseReply), resident memory per case, replies of %lld bytes:\n",
                static_cast<long long>(size));
    std::fflush(stdout);
    for (const char *name : Cases) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--bytes"), QString::number(size),
                                                              QStringLiteral("--case"), QString::fromLatin1(name)});
        if (!child.waitForFinished(-1) || child.exitCode() != 0)
            std::printf("%-13s failed\n", name);
    }
    return 0;
}
