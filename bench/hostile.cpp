// How long a request lasts against servers that drip their reply, with the
// client's built-in limits. Each case runs on a thread of its own, all at
// once; a case still running after the cap (seconds, first argument, 400 by
// default) is ended and reported as such.
#include "platform/AppError.h"
#include "platform/HttpClient.h"
#include "support/TestServer.h"
#include "translate/Request.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

// Each case pairs the printed name with the scripted reply the test server gives to its one
// request.
struct Case
{
    const char *name;
    TestServer::Reply reply;
};

std::vector<Case> cases()
{
    using Reply = TestServer::Reply;
    std::vector<Case> all;
    // 40 body bytes at one byte each 20 s would take 40 × 20 = 800 s, twice the default cap of 400
    // s.
    Reply body = Reply::text(QByteArray(40, 'x'));
    body.trickleBytes = 1;
    body.trickleIntervalMs = 20000;
    all.push_back({"one body byte every 20 s", body});
    Reply head;
    // The head is a status line, then 40 lines "a:" of 4 bytes each, then the blank line; at 4
    // bytes each 15 s that is one line each 15 s, so 600 s for all 40.
    head.raw = "HTTP/1.1 200 OK\r\n" + QByteArray("a:\r\n").repeated(40) + "\r\n";
    head.closeConnection = true;
    head.trickleBytes = 4;
    head.trickleIntervalMs = 15000;
    all.push_back({"one header line every 15 s", head});
    // 64,000 bytes at 64 a second is 1,000 s.
    Reply steady = Reply::text(QByteArray(64 * 1000, 'y'));
    steady.trickleBytes = 64;
    steady.trickleIntervalMs = 1000;
    all.push_back({"64 body bytes a second", steady});
    return all;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int capSeconds = argc > 1 ? std::atoi(argv[1]) : 400;
    const std::vector<Case> all = cases();
    // Each run owns its own server, client and settings, so the threads share nothing; the thread
    // sets outcome and elapsedMs before done.
    struct Run
    {
        std::unique_ptr<TestServer> server;
        HttpClient http;
        HttpSettings settings;
        std::atomic<bool> done{false};
        qint64 elapsedMs = 0;
        QString outcome;
        std::thread thread;
    };
    std::vector<std::unique_ptr<Run>> runs;
    for (const Case &c : all) {
        auto run = std::make_unique<Run>();
        run->server = std::make_unique<TestServer>();
        run->server->enqueue(c.reply);
        // The client's settings are copied, then pointed at this run's local server.
        run->settings = run->http.settings();
        ConfigureRequest(run->settings, run->server->baseUrl());
        // The thread keeps a plain pointer because the Run stays on the heap under its unique_ptr
        // after that is moved into runs.
        Run *r = run.get();
        r->thread = std::thread([r] {
            QElapsedTimer timer;
            timer.start();
            QByteArray out;
            try {
                r->http.connection()->get(r->settings, r->server->url("/translate_a/single?q=x").toLatin1(), out);
                r->outcome = QStringLiteral("success, %1 bytes").arg(out.size());
            } catch (const AppError &e) {
                // Line breaks in the error text become " / " so that each outcome prints on one
                // line.
                r->outcome = QString(e.text()).replace(QLatin1String("\r\n"), QLatin1String(" / "));
            }
            r->elapsedMs = timer.elapsed();
            r->done = true;
        });
        runs.push_back(std::move(run));
    }
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        bool allDone = true;
        for (const auto &run : runs)
            allDone = allDone && run->done;
        // The cap in milliseconds, e.g. 400 × 1000LL = 400,000; the long literal keeps the product
        // out of int.
        if (allDone || clock.elapsed() > capSeconds * 1000LL)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        Run &run = *runs[i];
        // done is read before the abort, so a run cut off here is reported as still running, not
        // by what the abort made of it.
        const bool ended = run.done;
        if (!ended)
            run.http.connection()->abort();
        run.thread.join();
        if (ended)
            std::printf("%-28s ended after %6.1f s: %s\n", all[i].name, run.elapsedMs / 1000.0,
                        qPrintable(run.outcome));
        else
            std::printf("%-28s still running after %d s\n", all[i].name, capSeconds);
    }
    return 0;
}
