#pragma once

#include <QString>

#include <sqlite3.h>

// The SQLite functions the history uses, taken from libsqlite3.so.0 when the
// history is first opened rather than linked: a program that neither records
// nor looks never maps the library (nor pays for its relocations at start).
// The header gives the types and the constants.
#define LEXORVIA_SQLITE_FUNCTIONS(X)                                                                                   \
    X(bind_blob)                                                                                                       \
    X(bind_int)                                                                                                        \
    X(bind_int64)                                                                                                      \
    X(bind_null)                                                                                                       \
    X(bind_text)                                                                                                       \
    X(busy_timeout)                                                                                                    \
    X(changes)                                                                                                         \
    X(clear_bindings)                                                                                                  \
    X(close_v2)                                                                                                        \
    X(column_blob)                                                                                                     \
    X(column_bytes)                                                                                                    \
    X(column_int)                                                                                                      \
    X(column_int64)                                                                                                    \
    X(column_text)                                                                                                     \
    X(column_type)                                                                                                     \
    X(db_release_memory)                                                                                               \
    X(errcode)                                                                                                         \
    X(errmsg)                                                                                                          \
    X(errstr)                                                                                                          \
    X(exec)                                                                                                            \
    X(extended_errcode)                                                                                                \
    X(extended_result_codes)                                                                                           \
    X(finalize)                                                                                                        \
    X(get_autocommit)                                                                                                  \
    X(interrupt)                                                                                                       \
    X(last_insert_rowid)                                                                                               \
    X(open_v2)                                                                                                         \
    X(prepare_v2)                                                                                                      \
    X(reset)                                                                                                           \
    X(step)                                                                                                            \
    X(system_errno)

struct SqliteLibrary
{
#define LEXORVIA_SQLITE_POINTER(name) decltype(&::sqlite3_##name) name = nullptr;
    LEXORVIA_SQLITE_FUNCTIONS(LEXORVIA_SQLITE_POINTER)
#undef LEXORVIA_SQLITE_POINTER

    // The library's file name, as the dynamic loader looks it up.
    static const char *const FileName;
    // The Debian package that carries it.
    static const char *const Package;

    // Loads the library and finds every function, once per process (a
    // failure is tried again at the next call: the user may have installed
    // the package meanwhile). Empty when Sqlite() may be used, else what went
    // wrong, for the user: the file, the loader's reason and the package.
    // Safe from any thread.
    static QString load();

    // Tests: another file tried first at each load() while set (a missing
    // one, one that is no library, a library without SQLite's functions):
    // what goes wrong with it is load()'s answer, even with SQLite already
    // loaded. Empty: the library's own alone.
    static QString setFileName(QString fileName);
};

// The functions, once load() has answered empty.
const SqliteLibrary &Sqlite();
