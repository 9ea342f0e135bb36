#pragma once

#include <stdexcept>

namespace shell {

// A step of the console's start-up that cannot go on ("Cannot create ...", "Cannot find ...");
// the program shows its text and ends.
class StartupError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace shell
