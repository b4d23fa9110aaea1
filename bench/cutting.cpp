// Cutting long texts into the pieces of one request each: 2 MiB of several
// kinds of text, at the default limit.
#include "common.h"
#include "translate/TextCutting.h"

#include <QString>

#include <ctime>

namespace {

// CPU time of this thread, in milliseconds: unlike the wall clock, it does
// not grow when other programs share the processor.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

} // namespace

int main()
{
    const qsizetype size = qsizetype(2) << 20; // 2 Mi characters
    const struct
    {
        const char *name;
        QString text;
    } cases[] = {
        {"paragraphs of prose",
         bench::filled(QStringLiteral("The quick brown fox jumps over the lazy dog. It was not amused at all!\r\n"),
                       size)},
        {"one paragraph of sentences", bench::filled(QStringLiteral("Xin chào thế giới; đây là một câu dài. "), size)},
        {"words without sentence ends", bench::filled(QStringLiteral("lorem ipsum dolor sit amet "), size)},
        {"no blanks at all", bench::filled(QStringLiteral("abcdefghij"), size)},
        {"decomposed letters, no blanks", bench::filled(QStringLiteral("e\u0302\u0301o\u031Ba\u0300"), size)},
    };
    for (const auto &c : cases) {
        TextCut cut;
        std::vector<double> cpu;
        const double ms = bench::medianMs(9, [&] {
            const double start = threadCpuMs();
            cut = CutText(c.text, DefaultMaxRequestChars);
            cpu.push_back(threadCpuMs() - start);
        });
        std::sort(cpu.begin(), cpu.end());
        std::printf("CutText, 2 MiB, %-30s %7.2f ms wall, %7.2f ms CPU (medians of 9), %lld pieces\n", c.name, ms,
                    cpu[cpu.size() / 2], static_cast<long long>(cut.pieces.size()));
    }
    return 0;
}
