/*
 * Measures how fast command text passes through dict::CCmdEditor, and what its events add to the
 * cost. Macro() builds the text, MacroEditor() readies an editor, and ParseAndCompose() puts each
 * line in and reads it back. The benchmarks take the same lines and report lines as items, so
 * their rates compare directly. Editor, dictionary and sink are made before the timed loop and
 * reused by every iteration.
 */
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "dictionary/cmd_dictionary.h"
#include "dictionary/cmd_editor.h"
#include "dictionary/command_line.h"
#include "dictionary/command_sets.h"
#include "dictionary/enums.h"

// A stored macro of 300 lines of mixed commands taken apart and composed back through one
// command editor, as the macro builder does each time a macro is selected: with no sink and
// with a sink that records every event, beside the same lines only split into words.
namespace {

// 300 lines are 15 full rounds of the 20 in kLines, so each command weighs the same; a count that
// is no multiple of 20 would favour the first ones.
constexpr std::size_t kMacroLines = 300;

constexpr std::array<std::u16string_view, 20> kLines = {
    u"#10 GAIN 1 I 10 A",
    u"#10 MUTE 3 M 1",
    u"#10 RAMP 2 O 5 -20",
    u"#10 REFSEL 1 A 2",
    u"#10 GPIOSTATUS 5 1 2",
    u"#10 MTRX 1 I 2 O 3",
    u"#10 MTRX 10 I 10 O 1",
    u"#10 MTRXLVL 1 M 2 O -10.0 A",
    u"#10 FILTER 1 M 1 6 1000.0 3.0 1.0",
    u"#10 FILTER A P 2 8 1000.0 12 2",
    u"#10 SIGGEN 1 I 3 -20.0 1000.0",
    u"#10 EREF 1 2 O",
    u"#10 MMAX 1 4",
    u"#10 LMO 1 *",
    u"#10 DFLTM 1 M G",
    u"#10 MACRO 5",
    u"#10 PRESET 3",
    u"#10 GAIN * F -6.5 R",
    u"#10 AGC 4 M 1",
    u"#10 COMPRESS A -20 4 10.0 100 6.0",
};

std::vector<BSTR> Macro() {
    std::vector<BSTR> macro;
    for (std::size_t i = 0; i < kMacroLines; ++i) {
        macro.emplace_back(kLines[i % kLines.size()]);
    }
    return macro;
}

// Keeps every event as a client's control would: its kind, field and text.
class RecordingSink : public com::Object<com::DispatchImpl<_ICmdEditorEvents>> {
  public:
    struct Event {
        // Tells the callbacks apart: 0 begin, 1 next, 2 end, 3 argument set, 4 dirty.
        int kind;
        LONG argType;
        BSTR text;
    };

    HRESULT OnBeginPopulateCmdEditor(LONG argType, LONG, LONG) override {
        return Add(0, argType, {});
    }

    HRESULT OnNextPopulateCmdEditor(LONG argType, const BSTR& arg, LONG) override {
        return Add(1, argType, arg);
    }

    HRESULT OnEndPopulateCmdEditor(LONG argType, const BSTR& currentArg, LONG) override {
        return Add(2, argType, currentArg);
    }

    HRESULT OnSetArgCmdEditor(LONG argType, const BSTR& newArg, LONG) override {
        return Add(3, argType, newArg);
    }

    // This event has neither field nor text, so 0 and an empty string stand in, and the flag
    // itself is not kept.
    HRESULT OnEditorDirty(VARIANT_BOOL) override { return Add(4, 0, {}); }

    std::vector<Event> events;

  private:
    HRESULT Add(int kind, LONG argType, const BSTR& text) {
        events.push_back({kind, argType, text});
        return S_OK;
    }
};

// The command set is loaded last, once the editor has its dictionary and product line. Callers
// declare the dictionary before the editor, so their reference to it is released after the
// editor's.
com::ComPtr<dict::CCmdEditor> MacroEditor(const com::ComPtr<dict::CCmdDictionary>& dictionary) {
    com::ComPtr<dict::CCmdEditor> editor = com::Make<dict::CCmdEditor>();
    editor->put_CEDictionary(dictionary.Get());
    editor->put_CurrentProductLine(prodLine_Dovrance);
    editor->LoadCmdSet(dict::cmdSetMB_ID);
    return editor;
}

// Each line is read back before the next put replaces it. DoNotOptimize keeps the composed text
// from being discarded as unused.
void ParseAndCompose(dict::CCmdEditor& editor, const std::vector<BSTR>& macro) {
    BSTR composed;
    for (const BSTR& line : macro) {
        editor.put_CmdString(line);
        editor.get_CmdString(&composed);
        benchmark::DoNotOptimize(composed);
    }
}

void BM_MacroThroughEditor(benchmark::State& state) {
    const std::vector<BSTR> macro = Macro();
    const auto dictionary = com::Make<dict::CCmdDictionary>();
    const auto editor = MacroEditor(dictionary);
    for (auto _ : state) {
        ParseAndCompose(*editor, macro);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(macro.size()));
}

BENCHMARK(BM_MacroThroughEditor)->Unit(benchmark::kMillisecond);

void BM_MacroThroughEditorRecorded(benchmark::State& state) {
    const std::vector<BSTR> macro = Macro();
    const auto dictionary = com::Make<dict::CCmdDictionary>();
    const auto editor = MacroEditor(dictionary);
    const auto sink = com::Make<RecordingSink>();
    com::ComPtr<IConnectionPoint> point;
    editor->FindConnectionPoint(_ICmdEditorEvents::kIid, point.ReleaseAndGetAddressOf());
    DWORD cookie = 0;
    // The sink is connected before the loop, so the recorded events come from the macro lines and
    // not from setting up the editor.
    point->Advise(static_cast<_ICmdEditorEvents*>(sink.Get()), &cookie);
    std::size_t events = 0;
    for (auto _ : state) {
        // Clearing keeps the vector's capacity, so later passes seldom need to grow it, and the
        // size added below covers one pass alone.
        sink->events.clear();
        ParseAndCompose(*editor, macro);
        events += sink->events.size();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(macro.size()));
    // Averages over all lines of all iterations: 6,000 events in two iterations would be 6,000 /
    // 600 = 10 per line.
    state.counters["events_per_line"] =
        static_cast<double>(events) / static_cast<double>(state.iterations() * macro.size());
}

BENCHMARK(BM_MacroThroughEditorRecorded)->Unit(benchmark::kMillisecond);

// Needs no editor or dictionary, so it shows how much of the editor's time splitting alone could
// account for.
void BM_MacroSplitIntoWords(benchmark::State& state) {
    const std::vector<BSTR> macro = Macro();
    for (auto _ : state) {
        for (const BSTR& line : macro) {
            benchmark::DoNotOptimize(dict::SplitCommandLine(line));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(macro.size()));
}

BENCHMARK(BM_MacroSplitIntoWords);

}  // namespace
