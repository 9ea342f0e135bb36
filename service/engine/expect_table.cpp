/*
 * Supports a prompt-and-reply dialogue: finds the earliest known prompt in received text, splits a
 * reply text into separate writes, and checks credentials. MatchAndConsume shortens the caller's
 * text but leaves the table alone, so the same prompt can match again later.
 */
#include "service/engine/expect_table.h"

#include <algorithm>
#include <utility>

bool ExpectTable::Add(std::string prompt, std::string reply, ReplyForm form) {
    if (m_entries.size() >= kMaxEntries) {
        return false;
    }
    m_entries.push_back({std::move(prompt), std::move(reply), form});
    return true;
}

ExpectTable::Match ExpectTable::MatchAndConsume(std::string& text) const {
    const Entry* best = nullptr;
    std::size_t bestAt = std::string::npos;
    std::size_t bestNumber = 0;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& entry = m_entries[i];
        if (entry.prompt.empty()) {
            continue;
        }
        const std::size_t at = text.find(entry.prompt);
        // find gives npos, the largest value, for a missing prompt, so that never passes this
        // test; the strict comparison keeps the earlier entry on a tie.
        if (at < bestAt) {
            best = &entry;
            bestAt = at;
            bestNumber = i + 1;
        }
    }
    if (best == nullptr) {
        return {};
    }
    text.erase(0, bestAt + best->prompt.size());
    return {bestNumber, best->reply, best->form};
}

std::vector<TextPiece> TranslateText(std::string_view text) {
    std::vector<TextPiece> pieces(1);
    for (const char c : text.substr(0, std::min(text.size(), kMaxTextLength))) {
        if (c == '~') {
            pieces.back().pauseAfter = true;
            pieces.emplace_back();
            continue;
        }
        if (pieces.back().bytes.size() == kMaxGathered) {
            pieces.emplace_back();
        }
        pieces.back().bytes.push_back(c == '|' ? '\r' : c == '^' ? '\n' : c);
    }
    // So "ab~" gives one piece with a pause after it, while an empty text still gives one empty
    // piece.
    if (pieces.size() > 1 && pieces.back().bytes.empty()) {
        pieces.pop_back();
    }
    return pieces;
}

bool IsAcceptableCredential(std::u16string_view text) {
    if (text.size() > kMaxCredentialLength) {
        return false;
    }
    return std::none_of(text.begin(), text.end(), [](char16_t c) { return c < 0x20 || c == 0x7F; });
}
