#include <cstddef>

// Options that every AddressSanitizer-built program of the suite starts with, however it is
// started. The runtime reads them before ASAN_OPTIONS, which overrides only what it names, so a
// caller that sets ASAN_OPTIONS for another reason keeps them.
//
// intercept_tls_get_addr=0: the runtime of GCC 13 and older, watching __tls_get_addr, takes the
// words before a dynamic thread-local block for an old C library's block header whenever the
// block starts at one particular offset in its page. The leak check at exit then walks a
// made-up range and dies ("Tracer caught signal 11"). Whether a program meets it depends only on
// its layout, so any change may bring it to any binary that loads a library with thread-local
// storage through dlopen. The leak check itself stays whole. This can go once the suite is built
// with a compiler whose runtime no longer guesses that header.
namespace {

constexpr char kSuiteOptions[] = "intercept_tls_get_addr=0";

}  // namespace

// A program that needs options of its own defines this, answering them as one text ("a=1:b=2");
// a null is taken as none. They follow the suite's, and the runtime keeps the last value of an
// option named twice: a program's options add to the suite's, and one that names a suite
// option again replaces its value (ASAN_OPTIONS, read after both, overrides either). It is called
// as the runtime starts, before its shadow memory is mapped, so it must only return a constant
// text, a string literal: an instrumented function that builds its text (a write, an
// allocation, a call into instrumented code) crashes every start of its program. Both texts
// together are cut at 511 characters.
extern "C" __attribute__((weak)) const char* tessaryn_asan_options();

// Asked for as the runtime starts, before its shadow memory is mapped: the function is left
// uninstrumented, and the text put together by hand in a fixed buffer.
extern "C" __attribute__((visibility("default"), no_sanitize("address", "undefined"))) const char*
__asan_default_options() {
    static char options[512];
    const char* own = tessaryn_asan_options != nullptr ? tessaryn_asan_options() : nullptr;
    if (own == nullptr) {
        own = "";
    }
    std::size_t size = 0;
    for (const char* letter = kSuiteOptions; *letter != '\0' && size + 1 < sizeof options;) {
        options[size++] = *letter++;
    }
    if (*own != '\0' && size + 1 < sizeof options) {
        options[size++] = ':';
    }
    for (const char* letter = own; *letter != '\0' && size + 1 < sizeof options;) {
        options[size++] = *letter++;
    }
    options[size] = '\0';
    return options;
}
