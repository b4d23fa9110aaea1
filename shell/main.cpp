#include "platform/Application.h"
#include "platform/ErrorDisplay.h"
#include "platform/HttpClient.h"
#include "platform/QtTexts.h"
#include "platform/SingleInstance.h"
#include "settings/Params.h"
#include "shell/CommandLine.h"
#include "shell/ProxySettings.h"
#include "shell/StartRequest.h"
#include "shell/StartRequests.h"
#include "shell/frm_Main.h"
#include "translate/ServiceCheck.h"
#include "translate/ServiceClients.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

#ifndef LEXORVIA_VERSION
#error "LEXORVIA_VERSION must be defined by the build"
#endif

namespace {

// --check-service: the service as the program would reach it, with the
// settings file it would read; no window, no display needed.
int checkService(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // the modules are found beside the program
    // What the window would show in a box (a settings file too large to
    // read) goes to the error output.
    ErrorDisplay::setSink(
        [](const QString &text) { std::fprintf(stderr, "lexorvia: %s\n", text.toLocal8Bit().constData()); });
    const QString settingsFile = SettingsFileWithoutApplication();
    TParams params;
    ReadSettings(settingsFile, params);
    HttpClient http;
    try {
        ApplyProxySettings(params, http);
        const QString service = ReadServiceUrl(settingsFile);
        std::printf("Service: %s\n", service.toLocal8Bit().constData());
        std::fflush(stdout);
        QStringList ignored;
        const QStringList clients = ClientList(params.Client, &ignored);
        if (!ignored.isEmpty()) {
            // Named as far as a line holds them; the setting may be long.
            QString names = ignored.mid(0, 5).join(QStringLiteral(", "));
            if (ignored.size() > 5)
                names += QStringLiteral(" and %1 more").arg(ignored.size() - 5);
            std::printf("%s\n", QStringLiteral("Client: only the first %1 values are tried; ignored: %2")
                                    .arg(MaxClients)
                                    .arg(names)
                                    .toLocal8Bit()
                                    .constData());
        }
        const bool works = CheckService(service, http.settings(), clients, PieceIntervalMs(params.PieceInterval),
                                        [](const QString &line) {
                                            std::printf("%s\n", line.toLocal8Bit().constData());
                                            std::fflush(stdout);
                                        });
        return works ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "lexorvia: %s\n", e.what());
        return 1;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    const CommandLine line = ParseCommandLine(arguments);
    switch (line.action) {
    case CommandLine::Action::Help:
        std::fputs(HelpText(SettingsFileWithoutApplication()).toLocal8Bit().constData(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case CommandLine::Action::Version:
        std::fputs("Lexorvia " LEXORVIA_VERSION "\n", stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case CommandLine::Action::CheckService:
        return checkService(argc, argv);
    case CommandLine::Action::Error:
        std::fprintf(stderr, "lexorvia: %s\nTry 'lexorvia --help' for more information.\n",
                     line.error.toLocal8Bit().constData());
        return 2;
    case CommandLine::Action::Run:
        break;
    }

    StartRequest request;
    request.kind = line.kind;
    request.files = line.files;
    request.activationToken = qgetenv("XDG_ACTIVATION_TOKEN");
    request.startupId = qgetenv("DESKTOP_STARTUP_ID");
    // The socket takes only what reads as a request.
    SingleInstance instance([](const QByteArray &payload) { return StartRequest::decode(payload).has_value(); });
    QString message;
    switch (instance.start(request.encode(), &message)) {
    case SingleInstance::Outcome::HandedOver:
        return 0;
    case SingleInstance::Outcome::Failed:
        std::fprintf(stderr, "lexorvia: %s\n", message.toLocal8Bit().constData());
        return 1;
    case SingleInstance::Outcome::Alone:
        std::fprintf(stderr, "lexorvia: %s; later starts will open windows of their own\n",
                     message.toLocal8Bit().constData());
        break;
    case SingleInstance::Outcome::First:
        break;
    }

    // The toolkit gets no arguments of its own: they are all file names here
    // (its settings come from the QT_* environment variables instead).
    int toolkitArgc = 1;
    char *toolkitArgv[] = {argv[0], nullptr};
    Application app(toolkitArgc, toolkitArgv);
    QtTexts qtTexts; // Qt's own texts (edit menus, box buttons) in the interface language
    QCoreApplication::installTranslator(&qtTexts);
    // Later starts are answered from now on, also while a box of the window's
    // start is open (a settings file too large, a file that cannot be read);
    // their requests wait for their turn after this start's own.
    StartRequests requests;
    requests.add(request, true);
    QObject::connect(&instance, &SingleInstance::requested, &requests, [&requests](const QByteArray &payload) {
        if (const std::optional<StartRequest> later = StartRequest::decode(payload))
            requests.add(*later, false);
    });
    instance.serve();
    TfrmMain window;
    window.show();
    requests.setWindow(&window);
    return app.exec();
}
