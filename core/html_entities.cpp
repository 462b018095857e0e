/*
 * Turns HTML character references in GBK text into the characters a browser would show.
 * DecodeCharacterReferences walks the text one character at a time. At each "&" it tries
 * NumericReference or NamedReferenceAt, which each return a code point and the number of bytes
 * taken; a length of zero means no reference, and the "&" is kept. AppendCodePoint writes the
 * decoded code point as ASCII, as a plain space, or as GBK converted from UTF-16.
 */
#include "core/html_entities.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/charset.h"

namespace lumora {
namespace {

struct NamedReference {
    std::string_view name;
    char32_t codePoint;
};

// The named references the watched sites' templates and editors write; sorted
// by name for the lookup. Not the whole HTML table: a page that uses another
// name shows it as written.
constexpr std::array<NamedReference, 44> kNamed = {{
    {"AMP", U'&'},         {"GT", U'>'},          {"LT", U'<'},         {"QUOT", U'"'},        {"amp", U'&'},
    {"apos", U'\''},       {"bull", U'\u2022'},   {"cent", U'\u00A2'},  {"copy", U'\u00A9'},   {"darr", U'\u2193'},
    {"deg", U'\u00B0'},    {"divide", U'\u00F7'}, {"emsp", U'\u2003'},  {"ensp", U'\u2002'},   {"euro", U'\u20AC'},
    {"gt", U'>'},          {"hellip", U'\u2026'}, {"laquo", U'\u00AB'}, {"larr", U'\u2190'},   {"ldquo", U'\u201C'},
    {"lsaquo", U'\u2039'}, {"lsquo", U'\u2018'},  {"lt", U'<'},         {"mdash", U'\u2014'},  {"middot", U'\u00B7'},
    {"nbsp", U'\u00A0'},   {"ndash", U'\u2013'},  {"para", U'\u00B6'},  {"plusmn", U'\u00B1'}, {"pound", U'\u00A3'},
    {"quot", U'"'},        {"raquo", U'\u00BB'},  {"rarr", U'\u2192'},  {"rdquo", U'\u201D'},  {"reg", U'\u00AE'},
    {"rsaquo", U'\u203A'}, {"rsquo", U'\u2019'},  {"sect", U'\u00A7'},  {"star", U'\u2606'},   {"thinsp", U'\u2009'},
    {"times", U'\u00D7'},  {"trade", U'\u2122'},  {"uarr", U'\u2191'},  {"yen", U'\u00A5'},
}};

// The lookup in NamedReferenceAt uses lower_bound, so the table must stay sorted by byte order,
// with upper-case names before lower-case ones; an entry added out of order stops the build.
static_assert(std::is_sorted(kNamed.begin(), kNamed.end(),
                             [](const NamedReference& a, const NamedReference& b) { return a.name < b.name; }));

constexpr char32_t kReplacement = U'\uFFFD';
// Used to bound the name scan in NamedReferenceAt, so a long word after "&" is not read to its
// end.
constexpr std::size_t kLongestName = 6;

bool IsDigit(char c, bool hex) {
    return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
}

bool IsAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    // Only reached for hex digits, which IsDigit has already checked. Setting bit 5 folds 'A'-'F'
    // to lower case: 'B' becomes 'b', which gives 11.
    return (c | 0x20) - 'a' + 10;
}

// The code point of the numeric reference that starts at text[at] ("&#"), and
// the bytes it takes; nothing when no digit follows.
std::pair<char32_t, std::size_t> NumericReference(std::string_view text, std::size_t at) {
    std::size_t i = at + 2;
    const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex) ++i;
    const std::size_t digits = i;
    char32_t value = 0;
    // Clamping at 0x110000 keeps long digit runs from overflowing. For example, "&#99999999;"
    // clamps, then fails the range check below and becomes U+FFFD.
    for (; i < text.size() && IsDigit(text[i], hex); ++i)
        value = std::min<char32_t>(value * (hex ? 16 : 10) + static_cast<char32_t>(DigitValue(text[i])), 0x110000);
    // "&#;" and "&#x;" have no digits, so they return length zero and the caller copies the "&" as
    // written.
    if (i == digits) return {0, 0};
    if (i < text.size() && text[i] == ';') ++i;
    // As browsers read them: no character, a surrogate or beyond Unicode shows the replacement.
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) value = kReplacement;
    return {value, i - at};
}

// The named reference that starts at text[at] ("&"), and the bytes it takes.
std::pair<char32_t, std::size_t> NamedReferenceAt(std::string_view text, std::size_t at) {
    std::size_t end = at + 1;
    while (end < text.size() && end - at - 1 <= kLongestName && IsAsciiAlnum(text[end])) ++end;
    // Unlike numeric references, a name needs its ";". So "&amp" with nothing after it stays as
    // written, as does any name longer than the scan allows.
    if (end >= text.size() || text[end] != ';') return {0, 0};
    const std::string_view name = text.substr(at + 1, end - at - 1);
    const auto it = std::lower_bound(kNamed.begin(), kNamed.end(), name,
                                     [](const NamedReference& entry, std::string_view n) { return entry.name < n; });
    if (it == kNamed.end() || it->name != name) return {0, 0};
    return {it->codePoint, end + 1 - at};
}

void AppendCodePoint(Text& out, char32_t codePoint) {
    // The no-break space is written as a plain ASCII space, both for the name and for "&#160;".
    if (codePoint == U'\u00A0') {
        out += ' ';
    } else if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else {
        Utf16 units;
        // Worked example: U+1F9E7 minus 0x10000 is 0xF9E7. Shifting right by 10 gives 0x3E, so the
        // high unit is 0xD83E. The low 10 bits are 0x1E7, so the low unit is 0xDDE7.
        if (codePoint >= 0x10000) {
            units += static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
        } else {
            units += static_cast<char16_t>(codePoint);
        }
        out += Utf16ToGbk(units);
    }
}

}  // namespace

Text DecodeCharacterReferences(std::string_view text) {
    // When there is no "&", nothing can change, so the text is returned as it is.
    if (text.find('&') == std::string_view::npos) return Text(text);
    Text out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // A lead byte and the byte after it are copied together, so a trail byte equal to '&' is
        // never read as a reference. A lead byte in the last position is copied alone.
        if (IsLeadByte(static_cast<unsigned char>(c)) && i + 1 < text.size()) {
            out.append(text, i, 2);
            i += 2;
            continue;
        }
        if (c == '&') {
            const auto [codePoint, length] =
                (i + 1 < text.size() && text[i + 1] == '#') ? NumericReference(text, i) : NamedReferenceAt(text, i);
            if (length > 0) {
                AppendCodePoint(out, codePoint);
                i += length;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

}  // namespace lumora
