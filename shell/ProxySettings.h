#pragma once

class HttpClient;
struct TParams;

// Gives the client the proxy of the settings: none when NoProxy is set or no
// address is given; else the address and port (blanks around them mean
// nothing), the user name and the password. Throws AppError "'PORT' is not
// a valid integer value" or "'PORT' is not a valid port number (1 to 65535)"
// for a port that cannot be used, leaving the client's port as it was.
void ApplyProxySettings(const TParams &params, HttpClient &http);
