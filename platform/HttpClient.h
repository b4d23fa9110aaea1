#pragma once

#include "platform/HttpConnection.h"

#include <memory>

// The translation service connection of the main window. It lives as long as
// the window; its connection (cookies, open connections) serves one request
// at a time, on whatever thread runs that request. Creating the client loads
// nothing: the connection's code comes with its first request.
class HttpClient
{
public:
    HttpClient();
    ~HttpClient(); // ends a request still under way

    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    const HttpSettings &settings() const { return m_settings; }

    void setProxyServer(const QString &server) { m_settings.proxyServer = server; }
    void setProxyPort(int port) { m_settings.proxyPort = port; }
    void setProxyUserName(const QString &userName) { m_settings.proxyUserName = userName; }
    void setProxyPassword(const QString &password) { m_settings.proxyPassword = password; }

    void setCaFile(const QString &path) { m_settings.caFile = path; }
    void setTimeouts(int connectMs, int idleMs)
    {
        m_settings.connectTimeoutMs = connectMs;
        m_settings.idleTimeoutMs = idleMs;
    }
    void setTotalTimeout(int totalMs) { m_settings.totalTimeoutMs = totalMs; }

    const std::shared_ptr<HttpConnection> &connection() const { return m_connection; }

private:
    HttpSettings m_settings;
    std::shared_ptr<HttpConnection> m_connection;
};
