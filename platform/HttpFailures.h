#pragma once

// The failure texts HttpConnection throws (as AppError), named once for the
// client that produces them and for the readers that recognize them. A text is
// compared whole and exactly, so each is written here and nowhere else.
namespace HttpFailure {

// The request was ended by abort(), or abort() came before it started.
inline constexpr char Aborted[] = "Operation aborted.";
// The HTTP library could not give the connection its handles.
inline constexpr char NotStarted[] = "The HTTP library could not be started.";
// The peer closed the connection before the reply, its headers included, was complete.
inline constexpr char ConnectionClosed[] = "Connection Closed Gracefully.";
// A connection attempt, a stall or the total limit ran out.
inline constexpr char TimedOut[] = "Socket Error # 10060\r\nConnection timed out.";
// The name of the server or the proxy could not be looked up.
inline constexpr char HostNotFound[] = "Socket Error # 11001\r\nHost not found.";
// The reply headers went beyond the client's limit or the library's line limit.
inline constexpr char HeadersTooLarge[] = "Reply headers too large.";
// The reply body went beyond HttpSettings::maxReplyBytes.
inline constexpr char ReplyTooLarge[] = "Reply too large.";

// An error or redirect status fails with its status line as received, without
// its line end. These are the lines of the two refusals a service commonly
// answers with, as an HTTP/1.1 server sends them.
inline constexpr char StatusForbidden[] = "HTTP/1.1 403 Forbidden";
inline constexpr char StatusTooManyRequests[] = "HTTP/1.1 429 Too Many Requests";

} // namespace HttpFailure
