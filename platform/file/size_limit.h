#pragma once

namespace platform::file {

// Makes a write past the file-size limit of the process (ulimit -f) fail with EFBIG, which a
// save then tells as "File too large", instead of ending the program by SIGXFSZ; the file a save
// replaces stays whole either way. The signal is ignored rather than caught, so that no call
// waiting on another thread is cut short by it (EINTR). Once, at a program's start, before any
// save.
void FailWritesPastTheSizeLimit();

}  // namespace platform::file
