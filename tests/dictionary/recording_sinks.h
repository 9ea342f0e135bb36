#pragma once

#include <string>
#include <utility>
#include <vector>

#include "dictionary/cmd_dictionary.h"
#include "dictionary/cmd_editor.h"

// Sinks that record the events of the command editor and of the dictionary.
//
// The editor's sink writes each event as one line of text, so a whole sequence of events
// compares in one piece: "Begin group 6 combo", "Next group F,I,L combo" (a run of entries of
// one field joined by commas), "End group F combo", "SetArg cmd GAIN combo", "Dirty true". A run
// of more than 16 entries keeps its first three and its last, with its size: "Next arg1
// -65,-64,-63..20 (86) spin".
namespace dict::test {

class TranscriptSink : public com::Object<com::DispatchImpl<_ICmdEditorEvents>> {
  public:
    HRESULT OnBeginPopulateCmdEditor(LONG argType, LONG count, LONG ctrlType) override;
    HRESULT OnNextPopulateCmdEditor(LONG argType, const BSTR& arg, LONG ctrlType) override;
    HRESULT OnEndPopulateCmdEditor(LONG argType, const BSTR& currentArg, LONG ctrlType) override;
    HRESULT OnSetArgCmdEditor(LONG argType, const BSTR& newArg, LONG ctrlType) override;
    HRESULT OnEditorDirty(VARIANT_BOOL dirtyFlag) override;

    // The lines so far, which are then forgotten.
    std::vector<std::string> Take();

  private:
    void Add(std::string line);

    std::vector<std::string> m_lines;
    bool m_inNextRun = false;
    std::string m_runSuffix;
};

// The dictionary's cache-change events as (argType, key).
class CacheEventSink : public com::Object<com::DispatchImpl<_ICmdDictionaryEvents>> {
  public:
    HRESULT OnCmdArgCacheChange(LONG argType, LONG newCacheID) override {
        events.emplace_back(argType, newCacheID);
        return S_OK;
    }

    std::vector<std::pair<LONG, LONG>> events;
};

// Connects a new sink to the object's events.
com::ComPtr<TranscriptSink> Listen(CCmdEditor& editor);
com::ComPtr<CacheEventSink> Listen(CCmdDictionary& dictionary);

}  // namespace dict::test
