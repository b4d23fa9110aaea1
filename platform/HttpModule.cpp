#include "platform/HttpModule.h"

#include "platform/AppError.h"
#include "platform/HttpClient.h"
#include "platform/Seam.h"

#include <QCoreApplication>
#include <QFile>

#include <mutex>
#include <utility>

#include <dlfcn.h>

namespace {

using EntryPoint = HttpConnection *(*)();

// What has been loaded: the module's path and its entry point. The module
// stays loaded for the rest of the run, since its connections live that long.
struct Loaded
{
    std::mutex lock; // guards every member and the path set by a test
    Seam<QString> pathOverride;
    QString path;
    EntryPoint entry = nullptr;
};

Loaded &loaded()
{
    static Loaded instance;
    return instance;
}

QString pathLocked(const Loaded &state)
{
    if (!state.pathOverride.get().isEmpty())
        return state.pathOverride.get();
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(HttpModule::fileName);
}

AppError cannotLoad(const QString &path, QString reason)
{
    // The loader names the file first; it is named once.
    const QString prefix = path + QLatin1String(": ");
    if (reason.startsWith(prefix))
        reason.remove(0, prefix.size());
    return AppError(QStringLiteral("Cannot load %1: %2").arg(path, reason));
}

EntryPoint loadEntryPoint()
{
    Loaded &state = loaded();
    std::lock_guard<std::mutex> guard(state.lock);
    const QString path = pathLocked(state);
    if (state.entry && state.path == path)
        return state.entry;
    const QByteArray file = QFile::encodeName(path);
    void *handle = ::dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw cannotLoad(path, QString::fromLocal8Bit(::dlerror()));
    auto entry = reinterpret_cast<EntryPoint>(::dlsym(handle, HttpModule::entryPoint));
    if (!entry) {
        ::dlclose(handle);
        throw cannotLoad(path, QStringLiteral("it has no function %1").arg(QLatin1String(HttpModule::entryPoint)));
    }
    state.path = path;
    state.entry = entry;
    return entry;
}

// The connection HttpClient hands out. It opens the module's connection at
// its first request and passes every call on to it; an abort that came
// before is passed on when the connection opens, so it is not lost.
class DeferredConnection final : public HttpConnection
{
public:
    void get(const HttpSettings &settings, const QByteArray &url, QByteArray &out) override
    {
        opened().get(settings, url, out);
    }
    void post(const HttpSettings &settings, const QByteArray &url, const QByteArray &body, QByteArray &out) override
    {
        opened().post(settings, url, body, out);
    }
    void abort() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_aborted = true;
        if (m_connection)
            m_connection->abort();
    }

private:
    HttpConnection &opened()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_connection) {
            m_connection = HttpModule::connect();
            if (m_aborted)
                m_connection->abort();
        }
        return *m_connection;
    }

    std::mutex m_lock; // guards m_connection (set once) and m_aborted
    std::unique_ptr<HttpConnection> m_connection;
    bool m_aborted = false;
};

} // namespace

namespace HttpModule {

QString path()
{
    Loaded &state = loaded();
    std::lock_guard<std::mutex> guard(state.lock);
    return pathLocked(state);
}

QString setPath(QString path)
{
    Loaded &state = loaded();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.pathOverride.set(std::move(path));
}

void load()
{
    loadEntryPoint();
}

std::unique_ptr<HttpConnection> connect()
{
    return std::unique_ptr<HttpConnection>(loadEntryPoint()());
}

} // namespace HttpModule

HttpClient::HttpClient() : m_connection(std::make_shared<DeferredConnection>()) {}

HttpClient::~HttpClient()
{
    m_connection->abort();
}
