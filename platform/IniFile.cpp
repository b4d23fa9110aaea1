/*
 * Reads and writes an INI file as raw bytes. load() reads the whole file once, and parse() splits
 * it into lines kept as byte offsets (sections, keys with values, comments). Lookups match section
 * and key names without regard to case. A write edits a copy of the bytes at the matching line's
 * offsets, replaces the file on disk, then keeps the new bytes and parses them again, so the
 * offsets always describe m_bytes. Lines a write does not touch, comments and odd spacing
 * included, are written back as they were.
 */
#include "platform/IniFile.h"

#include "platform/AppError.h"
#include "platform/AtomicFile.h"
#include "platform/IntegerText.h"
#include "platform/PlatformTexts.h"

#include <QFileInfo>

#include <cerrno>

namespace {

// The UTF-8 byte order mark: parse() starts the body after it, and a file holding only the mark
// gets a new section without a line break first.
constexpr char Bom[] = "\xEF\xBB\xBF";

// Only these are trimmed around names and values; CR and LF never reach here because parse() cuts
// lines at them.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v';
}

// The caller's names lose spaces only: a tab in a caller's name stays and
// then matches nothing.
QString trimSpaces(const QString &name)
{
    qsizetype begin = 0;
    qsizetype end = name.size();
    while (begin < end && name.at(begin) == u' ')
        ++begin;
    while (end > begin && name.at(end - 1) == u' ')
        --end;
    return name.mid(begin, end - begin);
}

QString cutValue(QString value)
{
    if (value.size() > IniFile::MaxValueLength) {
        qsizetype length = IniFile::MaxValueLength;
        if (value.at(length - 1).isHighSurrogate())
            --length; // never leave half a character behind
        value.truncate(length);
    }
    return value;
}

} // namespace

IniFile::IniFile(const QString &path) : m_path(path) {}

// The file is read once per object; every later read or write works from the parsed bytes.
void IniFile::load() const
{
    if (m_loaded)
        return;
    m_loaded = true;
    m_bytes.clear();
    // A file that cannot be read (missing, a folder, no permission) reads like
    // a missing one; a write refuses to replace it (see writeString).
    m_loadError = ReadFileBytes(m_path, m_bytes, MaxFileSize);
    // A missing file, or a missing folder on its path, counts as an empty file with no error, so
    // writes go ahead.
    if (m_loadError == ENOENT || m_loadError == ENOTDIR)
        m_loadError = 0;
    // Any other failure, EFBIG included, leaves no bytes, so reads give their defaults and the
    // kept error refuses writes.
    if (m_loadError != 0)
        m_bytes.clear();
    parse();
}

bool IniFile::isTooLarge() const
{
    load();
    return m_loadError == EFBIG;
}

QString IniFile::tooLargeMessage() const
{
    // The limit is shown in whole MiB, rounded down by the integer division.
    return Text(PlatformText::SettingsTooLarge)
        .arg(QFileInfo(m_path).absoluteFilePath(), QString::number(MaxFileSize / (1024 * 1024)));
}

void IniFile::parse() const
{
    m_lines.clear();
    const char *data = m_bytes.constData();
    const qsizetype size = m_bytes.size();
    m_bodyStart = m_bytes.startsWith(Bom) ? 3 : 0;

    qsizetype pos = m_bodyStart;
    while (pos < size) {
        Line line;
        line.begin = pos;
        qsizetype end = pos;
        // A line ends at CR, LF or CRLF, and next points past the break. For "a=1\r\nb", line a
        // has end 3 and next 5; line b has end 6 and next 6. next equal to end marks a last line
        // without a break.
        while (end < size && data[end] != '\r' && data[end] != '\n')
            ++end;
        line.end = end;
        if (end < size)
            line.next = (data[end] == '\r' && end + 1 < size && data[end + 1] == '\n') ? end + 2 : end + 1;
        else
            line.next = end;

        qsizetype first = pos;
        while (first < end && isBlank(data[first]))
            ++first;
        // A first non-blank '[' makes a section even without ']', whose name then runs to the line
        // end; blanks inside the brackets are trimmed.
        if (first < end && data[first] == '[') {
            line.kind = Line::Section;
            qsizetype nameBegin = first + 1;
            qsizetype nameEnd = nameBegin;
            while (nameEnd < end && data[nameEnd] != ']')
                ++nameEnd;
            while (nameBegin < nameEnd && isBlank(data[nameBegin]))
                ++nameBegin;
            while (nameEnd > nameBegin && isBlank(data[nameEnd - 1]))
                --nameEnd;
            line.nameBegin = nameBegin;
            line.nameEnd = nameEnd;
        } else if (first < end && data[first] == ';') {
            line.kind = Line::Comment;
        } else {
            // The first '=' splits key from value, so a value may hold '='. The key is trimmed
            // only at its end, since first already skipped leading blanks.
            qsizetype eq = first;
            while (eq < end && data[eq] != '=')
                ++eq;
            if (eq < end) {
                line.kind = Line::Key;
                qsizetype keyEnd = eq;
                while (keyEnd > first && isBlank(data[keyEnd - 1]))
                    --keyEnd;
                line.nameBegin = first;
                line.nameEnd = keyEnd;
                qsizetype valueBegin = eq + 1;
                qsizetype valueEnd = end;
                while (valueBegin < valueEnd && isBlank(data[valueBegin]))
                    ++valueBegin;
                while (valueEnd > valueBegin && isBlank(data[valueEnd - 1]))
                    --valueEnd;
                line.valueBegin = valueBegin;
                line.valueEnd = valueEnd;
            }
        }
        m_lines.push_back(line);
        pos = line.next;
    }
}

bool IniFile::nameMatches(const Line &line, const QString &name) const
{
    // Names are decoded from UTF-8 on each comparison, so "main" finds "[MAIN]".
    const QString fileName = QString::fromUtf8(m_bytes.constData() + line.nameBegin, line.nameEnd - line.nameBegin);
    return fileName.compare(name, Qt::CaseInsensitive) == 0;
}

qsizetype IniFile::findSection(const QString &section) const
{
    // The first matching section wins; a later section of the same name is never read or written.
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == Line::Section && nameMatches(m_lines[i], section))
            return qsizetype(i);
    }
    return -1;
}

qsizetype IniFile::findKey(qsizetype sectionLine, const QString &key) const
{
    // The search stops at the next header, so a key is found only in its own section; the first of
    // duplicate keys wins.
    for (size_t i = size_t(sectionLine) + 1; i < m_lines.size(); ++i) {
        const Line &line = m_lines[i];
        if (line.kind == Line::Section)
            break;
        if (line.kind == Line::Key && nameMatches(line, key))
            return qsizetype(i);
    }
    return -1;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    load();
    const qsizetype sectionLine = findSection(trimSpaces(section));
    if (sectionLine < 0)
        return defaultValue;
    const qsizetype keyLine = findKey(sectionLine, trimSpaces(key));
    if (keyLine < 0)
        return defaultValue;

    const Line &line = m_lines[size_t(keyLine)];
    qsizetype begin = line.valueBegin;
    qsizetype end = line.valueEnd;
    // A value wrapped in the same quote at both ends loses them: 'a b' reads as a b. A lone or
    // mismatched quote stays.
    if (end - begin >= 2) {
        const char quote = m_bytes.at(begin);
        if ((quote == '"' || quote == '\'') && m_bytes.at(end - 1) == quote) {
            ++begin;
            --end;
        }
    }
    return cutValue(QString::fromUtf8(m_bytes.constData() + begin, end - begin));
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    // A missing key and text that ParseInteger rejects both give the default.
    return ParseInteger(readString(section, key, QString())).value_or(defaultValue);
}

bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    // Any nonzero integer reads as true.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    load();
    // A file that exists but could not be read (or was too large to be read)
    // would be replaced by one that holds this key alone; a line break in the
    // value would add lines of its own (and so keys) to the file.
    if (m_loadError != 0 || value.contains(u'\r') || value.contains(u'\n'))
        throw AppError(Text(PlatformText::UnableToWrite).arg(QFileInfo(m_path).absoluteFilePath()));
    const QString sectionName = trimSpaces(section);
    const QString keyName = trimSpaces(key);
    const QByteArray valueBytes = value.toUtf8();

    // The edit works on a copy, so m_bytes and m_lines stay as they were if replaceFile throws.
    QByteArray content = m_bytes;
    const qsizetype sectionLine = findSection(sectionName);
    if (sectionLine < 0) {
        // A new section goes at the end, on a line of its own.
        if (content.size() > m_bodyStart && !content.endsWith('\r') && !content.endsWith('\n'))
            content += "\r\n";
        // Writing Lang=en under Main to a file ending in "x=1" without a break appends
        // "\r\n[Main]\r\nLang=en\r\n", with the section and key as the caller spelled them,
        // trimmed.
        content += '[' + sectionName.toUtf8() + "]\r\n" + keyName.toUtf8() + '=' + valueBytes + "\r\n";
    } else if (const qsizetype keyLine = findKey(sectionLine, keyName); keyLine >= 0) {
        // The existing line is replaced, keeping the key as the file spells it.
        const Line &line = m_lines[size_t(keyLine)];
        const QByteArray replacement =
            m_bytes.mid(line.nameBegin, line.nameEnd - line.nameBegin) + '=' + valueBytes + "\r\n";
        // The whole line and its break are replaced, so a last line that had no break gains CRLF.
        content.replace(line.begin, line.next - line.begin, replacement);
    } else {
        // A new key goes after the section's last key line, or after its header.
        qsizetype after = sectionLine;
        // after moves to each key line, passing comments and other lines, so the new key follows
        // the last key, not the section's last line.
        for (size_t i = size_t(sectionLine) + 1; i < m_lines.size(); ++i) {
            if (m_lines[i].kind == Line::Section)
                break;
            if (m_lines[i].kind == Line::Key)
                after = qsizetype(i);
        }
        const Line &line = m_lines[size_t(after)];
        QByteArray insertion = keyName.toUtf8() + '=' + valueBytes + "\r\n";
        // Inserting at next on an unterminated last line would join the key to that line, so a
        // break goes first.
        if (line.next == line.end) // the last line of the file, without a line break
            insertion.prepend("\r\n");
        content.insert(line.next, insertion);
    }

    // The file is replaced first; only after it succeeds does the object take the new bytes.
    replaceFile(content);
    m_bytes = content;
    parse();
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::replaceFile(const QByteArray &content)
{
    const unsigned flags = WriteInPlaceWhenNeeded | (m_ownerOnly ? WriteOwnerOnly : 0u);
    bool incomplete = false;
    if (WriteFileAtomically(m_path, content, m_newFileMode, flags, &incomplete) == 0)
        return;
    const QString path = QFileInfo(m_path).absoluteFilePath();
    // A failed write that reports itself incomplete gets its own message; both messages name the
    // absolute path.
    if (incomplete)
        throw AppError(Text(PlatformText::UnableToWriteIncomplete).arg(path));
    throw AppError(Text(PlatformText::UnableToWrite).arg(path));
}
