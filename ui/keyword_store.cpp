/*
 * Reads the keyword file into a capped text and keeps the two keyword texts of one run: the
 * offered ones held here, and the in-force ones held in the shared KeywordList. ReadFileIfPending
 * acts once per pending flag and merges the file into whatever a restore left. Accept and Restore
 * both replace the two texts whole, but only Accept calls the accept callback.
 */
#include "ui/keyword_store.h"

#include <algorithm>
#include <fstream>
#include <set>

#include "core/text_ops.h"

namespace lumora {

Text ReadKeywordFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    Text text;
    char chunk[1 << 16];
    // Reads in 64 KiB chunks, each shortened so the total never passes kMaxKeywordFileBytes; a
    // short read at the end of the file fails the stream and ends the loop.
    while (text.size() < kMaxKeywordFileBytes && in) {
        const std::size_t want = std::min(sizeof chunk, kMaxKeywordFileBytes - text.size());
        in.read(chunk, static_cast<std::streamsize>(want));
        text.append(chunk, static_cast<std::size_t>(in.gcount()));
    }
    // The text stops at the first NUL or Ctrl-Z byte: "a\r\nb\x1Ac" keeps "a\r\nb".
    const std::size_t end = text.find_first_of(std::string_view("\0\x1A", 2));
    if (end != Text::npos) text.resize(end);
    return text;
}

KeywordStore::KeywordStore(KeywordList& inForce, std::filesystem::path file)
    : m_inForce(inForce), m_file(std::move(file)) {}

void KeywordStore::ReadFileIfPending() {
    if (!m_filePending) return;
    m_filePending = false;
    Text file = ReadKeywordFile(m_file);
    const Text inForce = KeywordText();
    // With nothing offered or in force yet, the file's text is taken as it stands, repeated words
    // included.
    if (m_available.empty() && inForce.empty()) {
        m_available = std::move(file);
        return;
    }
    // Otherwise each file word not already offered or in force is appended once, with its own
    // CRLF.
    std::set<Text> listed;
    for (Text& word : Split(m_available, "\r\n")) listed.insert(std::move(word));
    for (Text& word : Split(inForce, "\r\n")) listed.insert(std::move(word));
    for (Text& word : Split(file, "\r\n"))
        if (listed.insert(word).second) m_available += word + "\r\n";
}

void KeywordStore::Accept(Text available, Text keywordText) {
    m_available = std::move(available);
    m_inForce.Set(std::move(keywordText));
    if (m_onAccept) m_onAccept();
}

void KeywordStore::Restore(Text available, Text keywordText) {
    m_available = std::move(available);
    m_inForce.Set(std::move(keywordText));
}

}  // namespace lumora
