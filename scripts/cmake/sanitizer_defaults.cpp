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
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
