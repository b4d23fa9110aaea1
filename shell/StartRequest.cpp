/*
 * Encodes a start request as bytes and reads it back, refusing any payload that does not parse
 * exactly. The layout is one kind byte and a four-byte file count, then each file as a
 * length-prefixed field, then the activation token and the startup id as fields. Reader walks the
 * payload from the front and checks bounds on every call before it advances. decode requires the
 * whole payload to be used up.
 */
#include "shell/StartRequest.h"

namespace StartRequestPayload {

// A token or id longer than this is no token.
constexpr qsizetype MaxTokenBytes = 4096;

void appendNumber(QByteArray &out, quint32 value)
{
    // Most significant byte first: 258 is written 00 00 01 02, and a field "/a" as 00 00 00 02
    // followed by its two bytes.
    out.append(char(value >> 24)).append(char(value >> 16)).append(char(value >> 8)).append(char(value));
}

void appendField(QByteArray &out, const QByteArray &bytes)
{
    appendNumber(out, quint32(bytes.size()));
    out.append(bytes);
}

// Reads a payload from the front, refusing anything out of bounds.
class Reader
{
public:
    explicit Reader(const QByteArray &bytes) : m_bytes(bytes) {}

    bool number(quint32 &value)
    {
        if (m_bytes.size() - m_at < 4)
            return false;
        const auto byte = [&](qsizetype i) { return quint32(quint8(m_bytes[m_at + i])); };
        value = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
        m_at += 4;
        return true;
    }
    bool field(QByteArray &value, qsizetype limit)
    {
        quint32 size = 0;
        // The size is checked against the caller's limit and the bytes left before mid, so a huge
        // claimed length fails instead of reading past the end; a field holding a NUL byte is
        // refused.
        if (!number(size) || size > quint32(limit) || qsizetype(size) > m_bytes.size() - m_at)
            return false;
        value = m_bytes.mid(m_at, size);
        m_at += size;
        return !value.contains('\0');
    }
    bool byte(quint8 &value)
    {
        if (m_at >= m_bytes.size())
            return false;
        value = quint8(m_bytes[m_at++]);
        return true;
    }
    bool atEnd() const { return m_at == m_bytes.size(); }
    qsizetype remaining() const { return m_bytes.size() - m_at; }

private:
    // Held by reference, so the payload must outlive the reader, as it does inside decode.
    const QByteArray &m_bytes;
    qsizetype m_at = 0;
};

} // namespace StartRequestPayload

QByteArray StartRequest::encode() const
{
    using namespace StartRequestPayload;
    QByteArray payload;
    payload.append(char(kind));
    appendNumber(payload, quint32(files.size()));
    for (const QByteArray &file : files)
        appendField(payload, file);
    appendField(payload, activationToken);
    appendField(payload, startupId);
    return payload;
}

std::optional<StartRequest> StartRequest::decode(const QByteArray &payload)
{
    using namespace StartRequestPayload;
    Reader reader(payload);
    StartRequest request;
    quint8 kind = 0;
    quint32 count = 0;
    if (!reader.byte(kind) || kind > quint8(Kind::TranslateSelection) || !reader.number(count))
        return std::nullopt;
    request.kind = Kind(kind);
    // Each file takes at least its length and one byte.
    if (count > quint32(reader.remaining() / 5) || (count > 0 && request.kind != Kind::Show))
        return std::nullopt;
    // With 12 bytes left after the count, the check above admits at most 2 files. Files come only
    // with Show, each must start with '/', and none may be longer than the whole payload.
    for (quint32 i = 0; i < count; ++i) {
        QByteArray file;
        if (!reader.field(file, payload.size()) || !file.startsWith('/'))
            return std::nullopt;
        request.files.append(file);
    }
    // Bytes left over after the startup id make the whole payload invalid.
    if (!reader.field(request.activationToken, MaxTokenBytes) || !reader.field(request.startupId, MaxTokenBytes)
        || !reader.atEnd())
        return std::nullopt;
    return request;
}
