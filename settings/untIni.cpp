/*
 * Thin wrappers over IniFile. Each function builds an IniFile on the path for one read or write,
 * with defaults of false, 0 or an empty string. The exact and secret writers pass the value
 * through IniQuotedValue first.
 */
#include "settings/untIni.h"

#include "platform/IniFile.h"

bool IniReadBool(const QString &path, const QString &section, const QString &key)
{
    return IniFile(path).readBool(section, key, false);
}

int IniReadInteger(const QString &path, const QString &section, const QString &key)
{
    return IniFile(path).readInteger(section, key, 0);
}

QString IniReadString(const QString &path, const QString &section, const QString &key)
{
    return IniFile(path).readString(section, key, QString());
}

void IniWriteBool(const QString &path, const QString &section, const QString &key, bool value)
{
    IniFile(path).writeBool(section, key, value);
}

void IniWriteInteger(const QString &path, const QString &section, const QString &key, int value)
{
    IniFile(path).writeInteger(section, key, value);
}

void IniWriteString(const QString &path, const QString &section, const QString &key, const QString &value)
{
    IniFile(path).writeString(section, key, value);
}

namespace {

bool isBlank(QChar c)
{
    // Space, tab and vertical tab are the blanks that trigger quoting.
    return c == u' ' || c == u'\t' || c == u'\v';
}

} // namespace

QString IniQuotedValue(const QString &value)
{
    if (value.isEmpty())
        return value;
    const QChar first = value.front();
    const QChar last = value.back();
    // For example, " a" and "'x'" both come back wrapped in double quotes, while a lone quote
    // character (size 1) and "a b" are left as they are.
    const bool quoted = value.size() >= 2 && first == last && (first == u'"' || first == u'\'');
    if (isBlank(first) || isBlank(last) || quoted)
        return u'"' + value + u'"';
    return value;
}

void IniWriteExactString(const QString &path, const QString &section, const QString &key, const QString &value)
{
    IniFile(path).writeString(section, key, IniQuotedValue(value));
}

void IniWriteSecretString(const QString &path, const QString &section, const QString &key, const QString &value)
{
    IniFile file(path);
    // An empty value leaves the file's permissions unchanged.
    if (!value.isEmpty())
        file.restrictToOwner();
    file.writeString(section, key, IniQuotedValue(value));
}
