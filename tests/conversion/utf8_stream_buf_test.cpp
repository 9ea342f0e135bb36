/*
 * Wide text goes through a CUtf8StreamBuf behind a std::wostream, and the bytes its sink receives
 * are compared with the expected UTF-8. Captured collects the bytes and counts the sink calls;
 * Finish closes a run and adds a tail. A refusing sink checks the error path.
 */
#include "conversion/settings/utf8_stream_buf.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

namespace {

using Settings::CUtf8StreamBuf;

struct Captured {
    std::string bytes;
    std::size_t writes = 0;
};

CUtf8StreamBuf::Sink Into(Captured& captured) {
    return [&captured](std::string_view bytes) {
        captured.bytes += bytes;
        ++captured.writes;
        return true;
    };
}

TEST(Utf8StreamBuf_Encode, CodePoints_Utf8AndReplacementForNonScalars) {
    Captured captured;
    CUtf8StreamBuf buffer(Into(captured));
    std::wostream stream(&buffer);
    stream << L"a" << wchar_t(0xE9) << wchar_t(0x20AC) << wchar_t(0x1F600) << wchar_t(0xD800)
           << wchar_t(0x110000) << wchar_t(-1);
    ASSERT_TRUE(buffer.Finish(""));
    EXPECT_EQ(captured.bytes,
              "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Utf8StreamBuf_LineFeed, OnlyTheLastIsDropped) {
    Captured captured;
    CUtf8StreamBuf buffer(Into(captured));
    std::wostream stream(&buffer);
    // A line feed that ends a full buffer, then more; then two at the very end.
    stream << std::wstring(4095, L'x') << L'\n' << L"y\n" << std::flush << L"\n" << std::flush;
    // Two line feeds stand after y. One stays, the last gives way to the tail, whose own line feed
    // is kept.
    ASSERT_TRUE(buffer.Finish("end\n"));
    EXPECT_EQ(captured.bytes, std::string(4095, 'x') + "\ny\nend\n");
    EXPECT_GE(captured.writes, 2u);
}

TEST(Utf8StreamBuf_Failure, SinkRefuses_StreamGoesBadAndFinishFails) {
    CUtf8StreamBuf buffer([](std::string_view) { return false; });
    std::wostream stream(&buffer);
    // 5000 characters make the buffer call its sink before Finish, so the refusal shows on the
    // stream first.
    stream << std::wstring(5000, L'x');
    EXPECT_TRUE(stream.bad());
    EXPECT_FALSE(buffer.Finish("tail"));
}

}  // namespace
