/*
 * Percent-encodes UTF-8 bytes for a query or form field. A 256-entry table, built at compile time,
 * sorts each byte into one of four kinds: kept as it is, a space written as '+', escaped as '%'
 * and two uppercase hex digits, or a zero byte that ends the text. EncodeQueryText walks the bytes
 * once through that table into a buffer sized for the worst case.
 */
#include "translate/QueryEncoding.h"

#include <array>

namespace {

enum : unsigned char { Escape, Keep, Plus, Stop };

constexpr std::array<unsigned char, 256> makeTable()
{
    std::array<unsigned char, 256> table{};
    for (auto &entry : table)
        entry = Escape;
    for (int c = '0'; c <= '9'; ++c)
        table[size_t(c)] = Keep;
    for (int c = 'A'; c <= 'Z'; ++c)
        table[size_t(c)] = Keep;
    for (int c = 'a'; c <= 'z'; ++c)
        table[size_t(c)] = Keep;
    for (const unsigned char c : {'!', '$', '\'', '(', ')', '*', '-', '.', '@', '_'})
        table[c] = Keep;
    table[' '] = Plus;
    // Set last, so the zero byte ends the text rather than being escaped as "%00".
    table[0] = Stop;
    return table;
}

constexpr std::array<unsigned char, 256> Table = makeTable();
constexpr char Hex[] = "0123456789ABCDEF";

} // namespace

QByteArray EncodeQueryText(const QByteArray &utf8)
{
    // Three output bytes per input byte (%XX) is the most any byte can take, so the writes never
    // run past the buffer; the truncate at the end drops what was not used.
    QByteArray out(utf8.size() * 3, Qt::Uninitialized);
    char *write = out.data();
    const auto *read = reinterpret_cast<const unsigned char *>(utf8.constData());
    const auto *end = read + utf8.size();
    for (; read != end; ++read) {
        const unsigned char byte = *read;
        switch (Table[byte]) {
        case Keep:
            *write++ = char(byte);
            break;
        case Plus:
            *write++ = '+';
            break;
        case Escape:
            write[0] = '%';
            // For example, '/' (0x2F) becomes "%2F": the high four bits pick '2' and the low four
            // pick 'F'.
            write[1] = Hex[byte >> 4];
            write[2] = Hex[byte & 0x0F];
            write += 3;
            break;
        default: // a zero byte ends the text
            // This points one byte before the end, so the loop's ++read lands on end and stops;
            // bytes after a zero are never written.
            read = end - 1;
            break;
        }
    }
    out.truncate(write - out.constData());
    return out;
}
