// A long text translated in pieces through the real window, against the local
// server answering at once: what the run adds to each piece beyond its
// request, and the longest time the window's event loop was held while the
// pieces went.
//
//   bench_longtexts [PIECES] [RUNS]     (100 pieces, 7 runs by default)
//
// The baseline is the same request sent on its own, over a kept-alive
// connection, without window, worker or hand-off. The overhead per piece is
// (run time - PIECES x baseline) / PIECES, the run time going from the
// Translate click to the joined translation shown.
#include "common.h"
#include "platform/Application.h"
#include "platform/ErrorDisplay.h"
#include "platform/HttpClient.h"
#include "platform/MessageBoxes.h"
#include "settings/Params.h"
#include "shell/frm_Main.h"
#include "support/TestServer.h"
#include "translate/Request.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

int main(int argc, char **argv)
{
    Application app(argc, argv);
    const int pieces = argc > 1 ? std::max(2, atoi(argv[1])) : 100;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 7;
    ErrorDisplay::setSink([](const QString &text) {
        std::fprintf(stderr, "failure: %s\n", qPrintable(text));
        std::exit(1);
    });
    MessageBoxes::setSink([](const QString &, int) { return int(MessageBoxes::Ok); }); // "Translate it anyway?"
    TestServer server;
    server.setDefaultReply(TestServer::Reply::text(R"([[["Một đoạn văn.","A paragraph."]],null,"en"])"));

    // Paragraphs of 4,000 characters: two do not fit in one request, so each
    // is a piece (a POST) of its own.
    const QString paragraph =
        bench::filled(QStringLiteral("The quick brown fox jumps over the lazy dog; xin chào thế giới. "), 4000);
    QStringList paragraphs;
    for (int i = 0; i < pieces; ++i)
        paragraphs << paragraph;
    const QString text = paragraphs.join(QStringLiteral("\r\n"));

    // The baseline: one piece's request alone, on a connection of its own.
    std::vector<double> alone;
    {
        HttpClient http;
        HttpSettings settings = http.settings();
        ConfigureRequest(settings, server.baseUrl());
        const TranslationRequest request =
            BuildTranslationRequest(server.baseUrl(), paragraph, QStringLiteral("en"), QStringLiteral("vi"));
        for (int i = 0; i < 20 + 200; ++i) {
            QByteArray out;
            QElapsedTimer timer;
            timer.start();
            http.connection()->post(settings, request.url, request.body, out);
            if (i >= 20) // the first ones open the connection and warm up
                alone.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        std::sort(alone.begin(), alone.end());
    }
    const double baseline = alone[alone.size() / 2];

    TfrmMain window;
    window.show();
    QCoreApplication::processEvents();
    SettingsFileName.clear();
    TranslateBaseUrl = server.baseUrl();
    Settings.PieceInterval = 0; // the pieces back to back: what the run itself costs
    window.SetPaneText(0, text);
    auto *translate = window.findChild<QPushButton *>(QStringLiteral("btnTrans"));

    // The event loop's longest hold: the largest gap between the ticks of a
    // timer that wants to run every millisecond.
    QElapsedTimer sinceTick;
    double longestHold = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestHold = std::max(longestHold, double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.start();
    });

    std::vector<double> totals, holds;
    for (int run = 0; run < runs + 1; ++run) {
        server.clear();
        longestHold = 0;
        ticker.start(1);
        sinceTick.start();
        QElapsedTimer timer;
        timer.start();
        translate->click();
        while (window.translating())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        const double total = double(timer.nsecsElapsed()) / 1e6;
        ticker.stop();
        if (int(server.requests().size()) != pieces || !window.GetPaneText(1).startsWith(QStringLiteral("Một"))) {
            std::fprintf(stderr, "the run did not translate %d pieces (%lld requests)\n", pieces,
                         static_cast<long long>(server.requests().size()));
            return 1;
        }
        if (run > 0) { // the first run warms up
            totals.push_back(total);
            holds.push_back(longestHold);
        }
    }
    std::sort(totals.begin(), totals.end());
    std::sort(holds.begin(), holds.end());
    const double total = totals[totals.size() / 2];
    std::printf("One piece's request alone (4,000 characters, POST): median %.3f ms\n", baseline);
    std::printf("%d-piece run, click to translation shown: median %.1f ms, min %.1f, max %.1f (%d runs)\n", pieces,
                total, totals.front(), totals.back(), runs);
    std::printf("Overhead per piece beyond its request: %.3f ms (median run)\n", (total - pieces * baseline) / pieces);
    std::printf("Longest event-loop hold during a run: median %.1f ms, max %.1f ms\n", holds[holds.size() / 2],
                holds.back());
    std::printf("Connections opened during the last run: %d (0: the kept-alive one served every piece)\n",
                server.connectionsAccepted());

    // A text of 12 pieces spaced as the service wants them (2 s): when the
    // first piece's translation shows, against the whole run.
    Settings.PieceInterval = 2000;
    window.SetPaneText(0, QStringList(paragraphs.mid(0, 12)).join(QStringLiteral("\r\n")));
    server.clear();
    QElapsedTimer timer;
    timer.start();
    translate->click();
    double firstShown = -1;
    while (window.translating()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        if (firstShown < 0 && window.GetPaneText(1).startsWith(QStringLiteral("Một")))
            firstShown = double(timer.nsecsElapsed()) / 1e6;
    }
    const double whole = double(timer.nsecsElapsed()) / 1e6;
    const QList<qint64> times = server.requestTimes();
    qint64 shortestGap = times.size() > 1 ? times[1] - times[0] : 0;
    for (qsizetype i = 2; i < times.size(); ++i)
        shortestGap = std::min(shortestGap, times[i] - times[i - 1]);
    std::printf("12 pieces 2,000 ms apart: first piece shown after %.0f ms, the whole after %.0f ms; shortest gap "
                "between two requests at the server %lld ms\n",
                firstShown, whole, static_cast<long long>(shortestGap));
    return 0;
}
