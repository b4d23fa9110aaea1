#pragma once

#include <QByteArray>
#include <QString>

#include <curl/curl.h>

// How a transfer of HttpConnection ended: what the library and the client's
// own callbacks recorded, and nothing more.
struct HttpOutcome
{
    bool aborted = false;         // abort() was called by the time the transfer ended
    bool finished = false;        // the library reported the transfer done (else the client stopped waiting)
    bool idleTimedOut = false;    // nothing moved either way for the idle time
    CURLcode result = CURLE_OK;   // the library's result; CURLE_OK when not finished
    long status = 0;              // the status code of the last reply
    long connectStatus = 0;       // the proxy's status code for the tunnel, 0 without one
    long osErrno = 0;             // the system's error number of the failed socket call, 0 for none
    long requestSize = 0;         // bytes of the request that went out
    bool headersComplete = false; // the blank line after the last reply's headers came
    bool headersTooLarge = false; // the reply headers went beyond the client's limit
    bool replyTooLarge = false;   // the body went beyond the reply limit
    QByteArray statusLine;        // of the last reply, as received, without its line end
    QByteArray errorText;         // the library's own description of the failure, when it gave one
};

// What the request comes to: no failure (an empty text), or the failure text
// HttpConnection throws, and whether the body bytes received so far are
// dropped (they are kept only when the connection failed on its way).
struct HttpFailureText
{
    QString text;
    bool dropBody = false;
    long status = 0; // the server's error or redirect status that the text is the line of; 0 for other failures
};

// The failure text for an outcome, the first rule that applies:
//  - aborted: HttpFailure::Aborted;
//  - the idle time-out, or not finished: HttpFailure::TimedOut;
//  - headers beyond the limit, or the library's "out of memory" after the
//    request went out and before the headers were complete (its limit on
//    one header line): HttpFailure::HeadersTooLarge, the body dropped;
//  - finished without a complete reply: HttpFailure::ConnectionClosed; with a
//    status of 300 or more: the status line and the status, the body dropped;
//  - the body beyond the reply limit: HttpFailure::ReplyTooLarge;
//  - a name that could not be looked up: HttpFailure::HostNotFound; the
//    library's time-out: HttpFailure::TimedOut; nothing or part of a reply:
//    HttpFailure::ConnectionClosed;
//  - a failed connect, send or receive: the proxy's status line when it
//    refused the tunnel (the body dropped), else the socket error of the
//    system's error number ("Socket Error # N" CR LF description, in the
//    numbering of Windows sockets), else for a receive without an error
//    number HttpFailure::ConnectionClosed;
//  - any other failure of the library: its description (errorText, or the
//    library's text for the result when that is empty).
HttpFailureText HttpFailureFor(const HttpOutcome &outcome);
