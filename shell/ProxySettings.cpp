#include "shell/ProxySettings.h"

#include "platform/AppError.h"
#include "platform/HttpClient.h"
#include "platform/IntegerText.h"
#include "settings/Params.h"
#include "shell/ShellTexts.h"

#include <optional>

void ApplyProxySettings(const TParams &params, HttpClient &http)
{
    if (params.NoProxy) {
        http.setProxyServer(QString());
        http.setProxyPort(0);
        http.setProxyUserName(QString());
        http.setProxyPassword(QString());
        return;
    }
    // The fields come back from the settings file as typed; blanks around a
    // host name or a port mean nothing.
    const QString address = params.Address.trimmed();
    http.setProxyServer(address);
    const std::optional<int> port = ParseInteger(params.Port.trimmed());
    if (!port)
        throw AppError(Text(ShellText::NotInteger).arg(params.Port));
    // Without an address no proxy is used and the port is never looked at;
    // with one, a port out of range would leave the connection on the port
    // set before.
    if (!address.isEmpty() && (*port < 1 || *port > 65535))
        throw AppError(Text(ShellText::NotPort).arg(params.Port));
    http.setProxyPort(*port);
    http.setProxyUserName(params.UserName);
    http.setProxyPassword(params.Password);
}
