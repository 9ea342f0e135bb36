// The suite's sanitizer options in a program whose own options are a null: it starts with the
// suite's alone. The test SanitizerDefaults starts it as it starts every test binary.

#include <gtest/gtest.h>

extern "C" const char* __asan_default_options();

extern "C" const char* tessaryn_asan_options() {
    return nullptr;
}

namespace {

TEST(SanitizerDefaultsTest, OwnOptionsNull_TheSuitesAlone) {
    EXPECT_STREQ(__asan_default_options(), "intercept_tls_get_addr=0");
}

}  // namespace
