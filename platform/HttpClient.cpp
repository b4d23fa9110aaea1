#include "platform/HttpClient.h"

#include "platform/HttpModule.h"

#include <mutex>

namespace {

// The connection HttpClient hands out. It opens the module's connection at
// its first request and passes every call on to it; an abort that came
// before is passed on when the connection opens, so it is not lost.
class DeferredConnection final : public HttpConnection
{
public:
    void get(const HttpSettings &settings, const QByteArray &url, QByteArray &out,
             const std::atomic<bool> *stop) override
    {
        opened().get(settings, url, out, stop);
    }
    void post(const HttpSettings &settings, const QByteArray &url, const QByteArray &body, QByteArray &out,
              const std::atomic<bool> *stop) override
    {
        opened().post(settings, url, body, out, stop);
    }
    std::chrono::steady_clock::time_point lastRequestSent() const override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_connection ? m_connection->lastRequestSent() : std::chrono::steady_clock::time_point();
    }
    void abort() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_aborted = true;
        if (m_connection)
            m_connection->abort();
    }
    void wake() override
    {
        // Before the connection opens there is no transfer to wake: the
        // request looks at its stop flag when it starts.
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_connection)
            m_connection->wake();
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

    mutable std::mutex m_lock; // guards m_connection (set once) and m_aborted
    std::unique_ptr<HttpConnection> m_connection;
    bool m_aborted = false;
};

} // namespace

HttpClient::HttpClient() : m_connection(std::make_shared<DeferredConnection>()) {}

HttpClient::~HttpClient()
{
    m_connection->abort();
}
