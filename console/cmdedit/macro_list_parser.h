#pragma once

#include <QString>
#include <functional>

#include "dictionary/cmd_editor_interfaces.h"
#include "platform/com/com_ptr.h"
#include "platform/com/connection_point.h"

namespace cmdedit {

class MacroListParserSink;

// The macro builder's line parser: a bare Cantorel CmdEditor with a dictionary of its own,
// set to the macro command set, that splits a stored line into its fields. Each field arrives
// through OnSetArg inside Parse. GUI thread; failed calls throw CommandEditorError.
class MacroListParser {
  public:
    MacroListParser();
    ~MacroListParser();
    MacroListParser(const MacroListParser&) = delete;
    MacroListParser& operator=(const MacroListParser&) = delete;

    // Makes the editor and its dictionary on first use, then: product line, local use, the
    // line reset, `localUnitType` and the command set. False without a dictionary.
    bool Setup(long localUnitType, int cmdSet);
    // Splits `line`, its fields arriving through OnSetArg; false when the parser cannot take
    // it (no dictionary, or a command its set does not offer, which leaves it at "<NONE>").
    bool Parse(const QString& line);
    // The dictionary's answers for the command the parser holds now.
    bool HasConstGroup();
    bool HasChannel();

    std::function<void(long argType, const QString& newArg)> OnSetArg;

  private:
    friend class MacroListParserSink;

    void Connect();

    com::ComPtr<ICmdEditor> m_editor;
    com::ComPtr<ICmdDictionary> m_dictionary;
    com::ComPtr<MacroListParserSink> m_sink;
    com::ComPtr<IConnectionPoint> m_point;
    DWORD m_cookie = 0;
};

}  // namespace cmdedit
