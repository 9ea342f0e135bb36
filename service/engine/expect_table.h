#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Text conventions of the units' text service, used by the login and discovery phases.

// How a reply is written to the units.
enum class ReplyForm {
    Translated,  // through TranslateText: '|' CR, '^' LF, '~' a pause
    Verbatim,    // byte for byte (credentials), followed by CR LF
};

// The prompts a phase waits for, each with the reply to send when it is seen. Not thread-safe:
// it belongs to the thread that runs the phase.
class ExpectTable {
  public:
    static constexpr std::size_t kMaxEntries = 10;

    struct Match {
        std::size_t number = 0;  // position of the prompt + 1; 0 when nothing matched
        std::string reply;       // empty and translated: nothing to send
        ReplyForm form = ReplyForm::Translated;
    };

    // Appends a pair; false (nothing added) when the table is full.
    bool Add(std::string prompt, std::string reply = {}, ReplyForm form = ReplyForm::Translated);

    void Clear() { m_entries.clear(); }

    std::size_t Count() const { return m_entries.size(); }

    // Finds the prompt that occurs first in `text`, wherever it is (the one added first when two
    // start at the same place), removes `text` up to the end of that occurrence and returns the
    // pair. Prompts are taken in the order they arrived, so a level line is never lost behind a
    // later prompt of the same read. Returns number 0 and leaves `text` when none occurs.
    Match MatchAndConsume(std::string& text) const;

  private:
    struct Entry {
        std::string prompt;
        std::string reply;
        ReplyForm form;
    };

    std::vector<Entry> m_entries;
};

// One write of a translated text, and whether a pause follows it.
struct TextPiece {
    std::string bytes;
    bool pauseAfter = false;
};

// The writes a text becomes: '|' becomes CR, '^' becomes LF, '~' ends a write and asks for a
// pause; only the first kMaxTextLength characters count. A write holds at most kMaxGathered
// bytes; a longer run is split into several writes without pauses. Pieces may be empty when '~'
// follows '~'.
inline constexpr std::size_t kMaxTextLength = 255;
inline constexpr std::size_t kMaxGathered = 128;
std::vector<TextPiece> TranslateText(std::string_view text);

// Longest user name or password the login sends, in characters.
inline constexpr std::size_t kMaxCredentialLength = 64;

// Whether a user name or password may be sent: at most kMaxCredentialLength characters and no
// control character (C0 or DEL), so that it can never end the line it is typed on or start
// another command in the unit's session.
bool IsAcceptableCredential(std::u16string_view text);
