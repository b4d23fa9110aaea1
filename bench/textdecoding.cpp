// Reading old 8-bit files: how long the guess of the encoding and the
// decoding of a file near the largest Open takes (2 MiB), for Windows-1252
// text, for Vietnamese text in each of the older encodings and for random
// bytes; and how long choosing the direction from a request's 5,000
// characters and from a 2 MB text takes.
#include "common.h"
#include "panes/Documents.h"
#include "panes/EightBitEncodings.h"
#include "translate/TextLanguage.h"

#include <QString>
#include <QStringEncoder>

#include <cstdio>
#include <iconv.h>

namespace {

// Turns UTF-8 text into the named charset through iconv and returns an empty array when iconv has
// no such converter or cannot convert the whole input; main then reports the charset and skips it.
QByteArray encoded(const QString &text, const char *charset)
{
    iconv_t cd = iconv_open(charset, "UTF-8");
    if (cd == iconv_t(-1))
        return QByteArray();
    QByteArray input = text.toUtf8();
    QByteArray output(input.size() * 2 + 16, '\0');
    char *in = input.data();
    size_t inLeft = size_t(input.size());
    char *out = output.data();
    size_t outLeft = size_t(output.size());
    // iconv returns size_t(-1) on any failure, including a character the charset lacks or an
    // output buffer that runs out, so ok is false and the bytes written so far are thrown away.
    const bool ok = iconv(cd, &in, &inLeft, &out, &outLeft) != size_t(-1);
    iconv_close(cd);
    // outLeft is the room iconv left unused, so this keeps only the bytes it wrote.
    output.truncate(output.size() - qsizetype(outLeft));
    return ok ? output : QByteArray();
}

const char Vietnamese[] = "Sau nhiều năm làm việc ở nước ngoài, anh quyết định trở về quê hương để mở một quán cà "
                          "phê nhỏ bên bờ sông, nơi anh đã lớn lên cùng gia đình và bạn bè.\r\n";
const char Western[] = "The café on the corner serves the best crème brûlée in town; à bientôt, schöne Grüße.\r\n";

} // namespace

int main()
{
    // The file stays 4,096 bytes under MaxOpenFileSize, so it is near the largest size Open takes
    // without reaching it.
    const qsizetype size = MaxOpenFileSize - 4096;
    double startNow = 0, startPeak = 0;
    residentMiB(startNow, startPeak);
    std::printf("resident at start %.1f MiB\n", startNow);
    const struct
    {
        const char *name;
        const char *text;
        const char *charset;
    } files[] = {
        {"Windows-1252, Western text", Western, "CP1252"},
        {"TCVN 5712, Vietnamese text", Vietnamese, "TCVN5712-1"},
        {"VISCII, Vietnamese text", Vietnamese, "VISCII"},
        {"Windows-1258, Vietnamese text", Vietnamese, "CP1258"},
    };
    for (const auto &f : files) {
        QByteArray bytes = encoded(QString::fromUtf8(f.text), f.charset);
        if (bytes.isEmpty()) {
            std::printf("%s: iconv cannot write it\n", f.name);
            continue;
        }
        QByteArray file;
        // Only whole copies of the encoded line are appended while they fit, so the file never
        // exceeds size and always ends on a line break.
        while (file.size() + bytes.size() <= size)
            file += bytes;
        // The first timed guess overwrites this value, so the decode below uses the guessed
        // encoding, not f.charset; a wrong guess shows up as a different decode time.
        EightBitEncoding guessed = EightBitEncoding::Windows1252;
        const double guess = bench::medianMs(9, [&] { guessed = GuessEightBitEncoding(file); });
        QString text;
        const double decode = bench::medianMs(9, [&] { text = DecodeEightBit(file, guessed); });
        // DecodeTextFile is timed on the same bytes, to set beside the separate guess and decode
        // timings.
        const double whole = bench::medianMs(9, [&] { text = DecodeTextFile(file); });
        double now = 0, peak = 0;
        // The peak covers the process so far, so each row's figure includes every earlier file's
        // work.
        residentMiB(now, peak);
        std::printf("%-32s %.2f MiB: guess %6.2f ms, decode %6.2f ms, DecodeTextFile %6.2f ms (medians of 9), "
                    "peak resident so far %.1f MiB\n",
                    f.name, file.size() / 1048576.0, guess, decode, whole, peak);
    }
    {
        // Random bytes: no encoding reads them well, and every tone mark byte
        // of one that is tried needs composing.
        QByteArray file(size, Qt::Uninitialized);
        // A xorshift generator from a fixed nonzero seed gives the same bytes on every run; each
        // byte is the state's top eight bits.
        quint32 state = 2463534242u;
        for (char &byte : file) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            byte = char(state >> 24);
        }
        QString text;
        const double whole = bench::medianMs(9, [&] { text = DecodeTextFile(file); });
        std::printf("%-32s %.2f MiB: DecodeTextFile %6.2f ms (median of 9)\n", "Random bytes", file.size() / 1048576.0,
                    whole);
    }

    const struct
    {
        const char *name;
        const char *unit;
    } texts[] = {
        {"Vietnamese", Vietnamese},
        {"English", "The weather is lovely today, so let us go for a long walk along the river.\r\n"},
    };
    for (const auto &t : texts) {
        // 5,000 characters is a request's size, and 2,000,000 is a text near the largest file.
        for (const qsizetype length : {qsizetype(5000), qsizetype(2000000)}) {
            const QString text = bench::filled(QString::fromUtf8(t.unit), length);
            TextLanguage language = TextLanguage::Undecided;
            // 101 runs, because one guess on the short text takes too little time to measure well
            // on its own.
            const double ms = bench::medianMs(101, [&] { language = GuessTextLanguage(text); });
            std::printf("GuessTextLanguage, %9lld characters of %-10s %.3f ms (median of 101), %s\n",
                        static_cast<long long>(length), t.name, ms,
                        language == TextLanguage::Vietnamese ? "Vietnamese"
                        : language == TextLanguage::English  ? "English"
                                                             : "undecided");
        }
    }
    return 0;
}
