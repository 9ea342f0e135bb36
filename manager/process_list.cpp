/*
 * Finds out which programs run by walking the process folders of /proc, and builds a name check
 * and a timed wait on top of that. The check and the wait know only the ProcessList interface, and
 * the wait takes its time from the clock it is given. Each check takes a new snapshot, so a
 * process that ends between two polls is noticed at the next one.
 */
#include "manager/process_list.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/text/ascii.h"

namespace manager {

namespace fs = std::filesystem;

using platform::sync::Tick;

namespace {

bool IsProcessFolderName(const std::string& name) {
    return !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
}

// The first word of a command line as /proc keeps it: arguments each ended by a NUL.
std::string FirstWord(const fs::path& cmdline) {
    // A file that cannot be opened leaves the word empty, which the caller takes as no process.
    std::ifstream in(cmdline, std::ios::binary);
    std::string word;
    std::getline(in, word, '\0');
    return word;
}

std::string ExecutableText(const fs::path& processFolder) {
    // A program replaced on disk while it runs (a release installed again) keeps running; its
    // link then names the old path with this mark behind it.
    constexpr std::string_view kDeletedMark = " (deleted)";
    std::error_code ec;
    std::string exe = fs::read_symlink(processFolder / "exe", ec).string();
    // The link cannot be read for kernel threads, nor without the permission to do so. The command
    // line is then tried; a kernel thread's is empty, so it drops out of the list.
    if (ec || exe.empty()) {
        return FirstWord(processFolder / "cmdline");
    }
    if (exe.ends_with(kDeletedMark)) {
        exe.resize(exe.size() - kDeletedMark.size());
    }
    return exe;
}

}  // namespace

ProcFsProcessList::ProcFsProcessList(fs::path procRoot) : m_procRoot(std::move(procRoot)) {}

std::vector<std::string> ProcFsProcessList::ExecutableTexts() const {
    std::vector<std::string> texts;
    std::error_code ec;
    // The error_code forms keep a failing walk from throwing; it ends the loop, and the texts
    // gathered so far are returned.
    for (fs::directory_iterator it(m_procRoot, ec), end; !ec && it != end; it.increment(ec)) {
        if (!IsProcessFolderName(it->path().filename().string())) {
            continue;
        }
        if (std::string text = ExecutableText(it->path()); !text.empty()) {
            texts.push_back(std::move(text));
        }
    }
    return texts;
}

bool IsProcessRunning(const ProcessList& processes, std::string_view name) {
    using platform::text::EqualsIgnoringAsciiCase;
    for (const std::string& text : processes.ExecutableTexts()) {
        const std::size_t slash = text.rfind('/');
        const std::string_view fileName = slash == std::string::npos
                                              ? std::string_view(text)
                                              : std::string_view(text).substr(slash + 1);
        // Comparing the whole text as well lets a caller pass a full path: "/opt/a/dormane"
        // matches both "dormane" and itself.
        if (EqualsIgnoringAsciiCase(fileName, name) || EqualsIgnoringAsciiCase(text, name)) {
            return true;
        }
    }
    return false;
}

void WaitWhileRunning(const ProcessList& processes,
                      platform::sync::Clock& clock,
                      const MessagePump& pump,
                      std::string_view name) {
    const Tick start = clock.Now();
    // The limit is checked between polls, so the wait can overrun it by one walk, one pump and one
    // pause.
    while (IsProcessRunning(processes, name) && clock.Now() - start < kLongestWaitMs) {
        if (pump) {
            pump();
        }
        clock.SleepFor(kProcessPollMs);
    }
    // If the process is gone after 300 ms, the remaining 700 ms are slept in one piece, without
    // the pump.
    if (const Tick waited = clock.Now() - start; waited < kShortestWaitMs) {
        clock.SleepFor(kShortestWaitMs - waited);
    }
}

}  // namespace manager
