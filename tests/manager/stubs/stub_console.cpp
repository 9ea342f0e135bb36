// A stand-in for a release's console and Pannora: its file and its version note matter, and
// each start appends "<own path> run" to the file MANAGER_STUB_LOG names, so tests see that it
// was started.
#include <cstdlib>
#include <filesystem>
#include <fstream>

int main() {
    if (const char* log = std::getenv("MANAGER_STUB_LOG")) {
        std::ofstream(log, std::ios::app)
            << std::filesystem::read_symlink("/proc/self/exe").string() << " run\n";
    }
    return 0;
}
