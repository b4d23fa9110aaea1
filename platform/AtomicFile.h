#pragma once

#include <QByteArray>
#include <QString>

enum AtomicWriteFlag : unsigned {
    // A writable file in a folder that takes no new files is rewritten where
    // it stands (after reserving the room the new content needs).
    WriteInPlaceWhenNeeded = 1,
    // The file ends readable and writable by its owner only (0600), also when
    // it existed with wider permissions. A file whose permissions the process
    // may not change (someone else's, rewritten in place) is not written.
    WriteOwnerOnly = 2,
};

// Replaces the file at `path` with `content` without ever leaving a broken
// file: the content goes to a temporary file in the same folder, is flushed,
// and is renamed over the old one. A symbolic link is followed, so the file it
// names is replaced and the link stays. An existing file keeps its permissions
// (and, when root writes it, its owner); a new one gets `newFileMode`; both
// unless WriteOwnerOnly says otherwise. A file the process may not write is
// left alone (EACCES). `flags` combines AtomicWriteFlag values.
// Returns 0, or the errno of the failure; the file is then as it was, except
// in one case: an in-place rewrite that failed half-way and could not put the
// former bytes back either, when `*incomplete` (if given) is set: the file may
// then hold part of the new content.
int WriteFileAtomically(const QString &path, const QByteArray &content, unsigned newFileMode, unsigned flags,
                        bool *incomplete = nullptr);

// Permissions for a new document: read and write for everyone the process's
// umask lets have them.
unsigned DefaultNewFileMode();

// Reads the whole file into `out`; returns 0, or the errno of the failure:
// EISDIR for a folder, EINVAL for anything else that is not a regular file (a
// pipe, a device), EFBIG for a file of more than `limit` bytes (when `limit`
// is not negative). At most `limit` + 1 bytes are read, whatever size the file
// says it has (the system's files in /proc say 0).
int ReadFileBytes(const QString &path, QByteArray &out, qint64 limit = -1);
// The same for a path as the system has it (any bytes, not necessarily valid
// in the locale's encoding).
int ReadFileBytes(const QByteArray &nativePath, QByteArray &out, qint64 limit = -1);
