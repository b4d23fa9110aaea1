/*
 * Holds the fixed English wordings of the translation feature as one X-macro list. Each X(Name,
 * "text") entry pairs a name with its words; %1 and %2 mark values the caller fills in, such as a
 * count of requests or a duration. Among these are the result pane's wait and stop lines, the
 * question asked before a long text, and the network failure messages. Adding a wording takes one
 * X line, with a trailing backslash on every line of the list but the last.
 */
#pragma once

#include "platform/Wording.h"

// The texts the translation shows: in the result pane, in its question before
// a long text, in its messages.
#define LEXORVIA_TRANSLATE_TEXTS(X)                                                                                    \
    X(Wait, "Translation, please wait ...")                                                                            \
    X(Stopped, "Translation stopped.")                                                                                 \
    X(GoOn, "Press Translate to go on from piece %1 of %2.")                                                           \
    X(ManyRequests, "This text needs %1 requests. The service may refuse further requests from this computer for a "   \
                    "while after about a hundred.")                                                                    \
    X(RequestsTake, "Sent %1 apart, they take at least %2.")                                                           \
    X(TranslateAnyway, "Translate it anyway?")                                                                         \
    X(OneSecond, "1 second")                                                                                           \
    X(Seconds, "%1 seconds")                                                                                           \
    X(Minutes, "%1 minutes")                                                                                           \
    X(ConnectionClosed, "Internet Connection Closed.")                                                                 \
    X(TimedOut, "Connection timed out. ( Blocked? )")                                                                  \
    X(EngineDisabled, "Translate Engine disabled, Please try again later.")                                            \
    X(TooManyRequests, "Too many requests, Please try again later.")                                                   \
    X(ParseFailure, "ERROR: Failed to parse translation results.")                                                     \
    X(SocketError, "Socket Error # %1")                                                                                \
    X(Aborted, "Operation aborted.")                                                                                   \
    X(NotStarted, "The HTTP library could not be started.")                                                            \
    X(ClosedGracefully, "Connection Closed Gracefully.")                                                               \
    X(ConnectionTimedOut, "Connection timed out.")                                                                     \
    X(HostNotFound, "Host not found.")                                                                                 \
    X(HeadersTooLarge, "Reply headers too large.")                                                                     \
    X(ReplyTooLarge, "Reply too large.")                                                                               \
    X(ConnectionRefused, "Connection refused.")                                                                        \
    X(ConnectionReset, "Connection reset by peer.")                                                                    \
    X(NoRoute, "No route to host.")                                                                                    \
    X(NetworkUnreachable, "Network is unreachable.")                                                                   \
    X(NetworkDown, "Network is down.")                                                                                 \
    X(HostDown, "Host is down.")                                                                                       \
    X(ConnectionAborted, "Software caused connection abort.")

// The list is expanded here under the name TranslateText, and each entry's first argument becomes
// a name that code elsewhere reads through Text(), as TranslationJob does with
// Text(TranslateText::Stopped). Renaming or removing an entry therefore breaks every such use at
// compile time.
LEXORVIA_WORDINGS(TranslateText, LEXORVIA_TRANSLATE_TEXTS)
