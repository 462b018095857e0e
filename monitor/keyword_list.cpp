/*
 * Keeps the keyword text and what Split makes of it behind a shared pointer; Snapshot hands out
 * the current set, which a reader uses without the lock while Set swaps in another.
 */
#include "monitor/keyword_list.h"

#include <utility>

#include "core/text_ops.h"

namespace lumora {

KeywordSet::KeywordSet(Text keywordText) : m_text(std::move(keywordText)), m_keywords(Split(m_text, "\r\n")) {}

KeywordList::KeywordList() : m_value(std::make_shared<const KeywordSet>()) {}

KeywordList::KeywordList(Text keywordText) : m_value(std::make_shared<const KeywordSet>(std::move(keywordText))) {}

void KeywordList::Set(Text keywordText) {
    // Split outside the lock; readers only ever wait for a pointer swap.
    auto value = std::make_shared<const KeywordSet>(std::move(keywordText));
    std::lock_guard lock(m_mutex);
    // The old set ends up in value, which is destroyed after the lock is released (locals end in
    // reverse order); snapshots still holding it keep it alive.
    m_value.swap(value);
}

std::shared_ptr<const KeywordSet> KeywordList::Snapshot() const {
    std::lock_guard lock(m_mutex);
    return m_value;
}

}  // namespace lumora
