#pragma once

#include <array>
#include <functional>
#include <streambuf>
#include <string>
#include <string_view>

namespace Settings {

// A wide stream buffer that hands what is written to it, as UTF-8, to a byte sink in chunks of
// a few kilobytes, so memory does not grow with the document. A character that is no Unicode
// scalar value becomes U+FFFD. The last LF written is held back until something follows it:
// Finish drops it, because the archive ends with one line feed more than the document has.
class CUtf8StreamBuf : public std::wstreambuf {
  public:
    // Takes the next bytes; false when they could not be written.
    using Sink = std::function<bool(std::string_view bytes)>;

    explicit CUtf8StreamBuf(Sink sink);

    // Drops a held-back LF, writes tail and hands everything to the sink. False when any write
    // failed.
    bool Finish(std::string_view tail);

  protected:
    int_type overflow(int_type c) override;
    int sync() override;

  private:
    bool Drain();

    Sink m_sink;
    std::array<wchar_t, 4096> m_chars{};
    std::string m_bytes;
    bool m_heldLineFeed = false;
    bool m_failed = false;
};

}  // namespace Settings
