/*
 * Turns the command editor's callbacks into lines of text and attaches the recording sinks to the
 * objects they listen to. A callback builds its line and passes it to Add, except that a Next
 * entry continuing the current run is spliced into the last line. Take shortens long runs, hands
 * the lines over and leaves the sink empty for the next sequence. Between callbacks, m_inNextRun
 * and m_runSuffix tell whether the last line can still grow.
 */
#include "tests/dictionary/recording_sinks.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace dict::test {
namespace {

std::string KindName(LONG argType) {
    static constexpr std::array<const char*, 10> kNames = {
        "unit", "did", "cmd", "group", "channel", "arg0", "arg1", "arg2", "arg3", "arg4"};
    // A kind outside 0 to 9 keeps its number, so 12 reads "kind12" instead of indexing past the
    // table.
    return argType >= 0 && argType < 10 ? kNames[static_cast<std::size_t>(argType)]
                                        : "kind" + std::to_string(argType);
}

std::string CtrlName(LONG ctrlType) {
    static constexpr std::array<const char*, 5> kNames = {
        "none", "combo", "spin", "text", "static"};
    // Control types start at -1, so the index is shifted by one: -1 gives "none", 3 gives
    // "static", and 4 falls outside and gives "ctrl4".
    return ctrlType >= -1 && ctrlType <= 3 ? kNames[static_cast<std::size_t>(ctrlType + 1)]
                                           : "ctrl" + std::to_string(ctrlType);
}

// A run of more than kLongRun entries keeps its first three and its last: "-65,-64,-63..20
// (86)".
void Abridge(std::string& line) {
    constexpr std::size_t kLongRun = 16;
    if (!line.starts_with("Next ")) {
        return;
    }
    // Starting at 5 skips "Next " and finds the space after the kind. Together with the line's
    // last space it brackets the entries, so a space inside an entry does no harm, but a comma
    // inside one splits it.
    const std::size_t first = line.find(' ', 5) + 1;
    const std::size_t last = line.rfind(' ');
    std::vector<std::string> entries;
    std::size_t at = first;
    while (true) {
        const std::size_t comma = line.find(',', at);
        if (comma == std::string::npos || comma > last) {
            entries.push_back(line.substr(at, last - at));
            break;
        }
        entries.push_back(line.substr(at, comma - at));
        at = comma + 1;
    }
    if (entries.size() <= kLongRun) {
        return;
    }
    line = line.substr(0, first) + entries[0] + "," + entries[1] + "," + entries[2] + ".." +
           entries.back() + " (" + std::to_string(entries.size()) + ")" + line.substr(last);
}

}  // namespace

HRESULT TranscriptSink::OnBeginPopulateCmdEditor(LONG argType, LONG count, LONG ctrlType) {
    Add("Begin " + KindName(argType) + " " + std::to_string(count) + " " + CtrlName(ctrlType));
    return S_OK;
}

HRESULT TranscriptSink::OnNextPopulateCmdEditor(LONG argType, const BSTR& arg, LONG ctrlType) {
    const std::string prefix = "Next " + KindName(argType) + " ";
    const std::string suffix = " " + CtrlName(ctrlType);
    const std::string entry = com::Utf16ToUtf8Lossy(arg);
    std::string* last = m_lines.empty() ? nullptr : &m_lines.back();
    // The flag is tested first: it is set only once a line was added, and Take clears it, so the
    // pointer is not null when read.
    if (m_inNextRun && last->starts_with(prefix) && m_runSuffix == suffix) {
        last->insert(last->size() - suffix.size(), "," + entry);
        return S_OK;
    }
    Add(prefix + entry + suffix);
    // Must follow Add, which ends any run by clearing this flag.
    m_inNextRun = true;
    m_runSuffix = suffix;
    return S_OK;
}

HRESULT TranscriptSink::OnEndPopulateCmdEditor(LONG argType,
                                               const BSTR& currentArg,
                                               LONG ctrlType) {
    Add("End " + KindName(argType) + " " + com::Utf16ToUtf8Lossy(currentArg) + " " +
        CtrlName(ctrlType));
    return S_OK;
}

HRESULT TranscriptSink::OnSetArgCmdEditor(LONG argType, const BSTR& newArg, LONG ctrlType) {
    Add("SetArg " + KindName(argType) + " " + com::Utf16ToUtf8Lossy(newArg) + " " +
        CtrlName(ctrlType));
    return S_OK;
}

HRESULT TranscriptSink::OnEditorDirty(VARIANT_BOOL dirtyFlag) {
    Add(dirtyFlag != VARIANT_FALSE ? "Dirty true" : "Dirty false");
    return S_OK;
}

std::vector<std::string> TranscriptSink::Take() {
    m_inNextRun = false;
    // Runs are shortened here and not while recording, since later entries must still be appended
    // and counted.
    for (std::string& line : m_lines) {
        Abridge(line);
    }
    return std::exchange(m_lines, {});
}

void TranscriptSink::Add(std::string line) {
    m_lines.push_back(std::move(line));
    m_inNextRun = false;
}

namespace {

template <typename Events, typename Sink>
com::ComPtr<Sink> Connect(IConnectionPointContainer& source) {
    com::ComPtr<Sink> sink = com::Make<Sink>();
    com::ComPtr<IConnectionPoint> point;
    DWORD cookie = 0;
    // A null result means the connection point was not found or refused the sink; Advise is
    // reached only when the point was found.
    if (FAILED(source.FindConnectionPoint(Events::kIid, point.ReleaseAndGetAddressOf())) ||
        FAILED(point->Advise(static_cast<Events*>(sink.Get()), &cookie))) {
        return nullptr;
    }
    return sink;
}

}  // namespace

com::ComPtr<TranscriptSink> Listen(CCmdEditor& editor) {
    return Connect<_ICmdEditorEvents, TranscriptSink>(editor);
}

com::ComPtr<CacheEventSink> Listen(CCmdDictionary& dictionary) {
    return Connect<_ICmdDictionaryEvents, CacheEventSink>(dictionary);
}

}  // namespace dict::test
