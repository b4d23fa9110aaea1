/*
 * Keeps the loaded language's run-time texts in one locked table: set builds a new table outside
 * the lock and swaps it in, and Text looks names up there, falling back to the English wording.
 */
#include "platform/Wording.h"

#include <QHash>

#include <mutex>

namespace {

// The loaded language's texts by name; read from the worker threads too.
std::mutex WordingsLock;
QHash<QString, QString> LoadedTexts;

} // namespace

QString Text(const Wording &wording)
{
    {
        const std::scoped_lock lock(WordingsLock);
        if (const auto found = LoadedTexts.constFind(QLatin1String(wording.name)); found != LoadedTexts.constEnd())
            return *found;
    }
    return QString::fromUtf8(wording.english);
}

void Wordings::set(const QList<std::pair<QString, QString>> &texts)
{
    QHash<QString, QString> loaded;
    loaded.reserve(texts.size());
    // A name given twice keeps its last text, since insert replaces the earlier one.
    for (const auto &[name, text] : texts)
        loaded.insert(name, text);
    const std::scoped_lock lock(WordingsLock);
    LoadedTexts.swap(loaded);
}
