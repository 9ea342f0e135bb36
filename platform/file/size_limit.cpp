/*
 * Ignores SIGXFSZ for the whole process, with no handler flags set.
 */
#include "platform/file/size_limit.h"

#include <signal.h>

namespace platform::file {

void FailWritesPastTheSizeLimit() {
    struct sigaction ignore {};

    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace platform::file
