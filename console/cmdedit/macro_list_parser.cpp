/*
 * Uses a CmdEditor as a line splitter: Setup brings it to a known state, Parse puts a line into
 * it, and the fields come back as events that the sink forwards to OnSetArg. HasConstGroup and
 * HasChannel then ask the dictionary about the command the CmdEditor holds, so they need an
 * earlier Setup.
 */
#include "console/cmdedit/macro_list_parser.h"

#include <string_view>

#include "console/cmdedit/cantorel_activation.h"
#include "console/cmdedit/command_editor_error.h"
#include "dictionary/enums.h"
#include "platform/com/dispatch.h"
#include "platform/com/object.h"

namespace cmdedit {

// Holds a plain pointer to the parser, which the parser clears before it goes away. The populate
// events are answered with S_OK and ignored, since a parser has no lists to fill.
class MacroListParserSink final : public com::BasicObject<com::ModuleLocking::NotCounted,
                                                          com::DispatchImpl<_ICmdEditorEvents>> {
  public:
    explicit MacroListParserSink(MacroListParser& parser) : m_parser(&parser) {}

    void Detach() { m_parser = nullptr; }

    HRESULT OnBeginPopulateCmdEditor(LONG, LONG, LONG) override { return S_OK; }

    HRESULT OnNextPopulateCmdEditor(LONG, const BSTR&, LONG) override { return S_OK; }

    HRESULT OnEndPopulateCmdEditor(LONG, const BSTR&, LONG) override { return S_OK; }

    HRESULT OnSetArgCmdEditor(LONG argType, const BSTR& arg, LONG) override {
        if (m_parser && m_parser->OnSetArg) {
            m_parser->OnSetArg(argType, QString::fromStdU16String(arg));
        }
        return S_OK;
    }

    HRESULT OnEditorDirty(VARIANT_BOOL) override { return S_OK; }

  private:
    MacroListParser* m_parser;
};

namespace {

constexpr long kUnitTypeLocal = 12;
constexpr std::u16string_view kNoCommand = u"<NONE>";

}  // namespace

MacroListParser::MacroListParser() = default;

// Detaching comes first, so an event that arrives during or after the disconnect finds no parser
// to call. Both pointers are null if Connect never got through.
MacroListParser::~MacroListParser() {
    if (m_sink) {
        m_sink->Detach();
    }
    if (m_point) {
        m_point->Unadvise(m_cookie);
    }
}

// Works on locals and fills the members only after Advise has succeeded, so a throw up to that
// point leaves m_editor null and the next Setup connects afresh.
void MacroListParser::Connect() {
    com::ComPtr<ICmdEditor> editor = CreateCmdEditor();
    auto container = com::QueryAs<IConnectionPointContainer>(editor.Get());
    if (!container) {
        Check(E_NOINTERFACE);
    }
    com::ComPtr<IConnectionPoint> point;
    Check(container->FindConnectionPoint(_ICmdEditorEvents::kIid, point.ReleaseAndGetAddressOf()));
    auto sink = com::Make<MacroListParserSink>(*this);
    DWORD cookie = 0;
    Check(point->Advise(static_cast<_ICmdEditorEvents*>(sink.Get()), &cookie));
    m_editor = std::move(editor);
    m_sink = std::move(sink);
    m_point = std::move(point);
    m_cookie = cookie;
    m_dictionary = CreateCmdDictionary();
}

bool MacroListParser::Setup(long localUnitType, int cmdSet) {
    if (!m_editor) {
        Connect();
    }
    Check(m_editor->put_CEDictionary(m_dictionary.Get()));
    com::ComPtr<ICmdDictionary> held;
    // Reading the dictionary back shows whether the CmdEditor took it; without one the remaining
    // puts are skipped.
    Check(m_editor->get_CEDictionary(held.ReleaseAndGetAddressOf()));
    if (!held) {
        return false;
    }
    Check(m_editor->put_CurrentProductLine(prodLine_Dovrance));
    Check(m_editor->put_UseLocal(VARIANT_TRUE));
    Check(m_editor->put_CurrentUnitType(kUnitTypeLocal));
    Check(m_editor->put_CurrentCmd(com::Bstr(kNoCommand)));
    Check(m_editor->put_Tag(0));
    Check(m_editor->put_LocalUnitType(localUnitType));
    Check(m_editor->LoadCmdSet(cmdSet));
    return true;
}

// The fields reach OnSetArg before the put returns, so the command read afterwards already belongs
// to this line.
bool MacroListParser::Parse(const QString& line) {
    if (!m_editor) {
        return false;
    }
    Check(m_editor->put_CmdString(line.toStdU16String()));
    com::Bstr command;
    Check(m_editor->get_CurrentCmd(&command));
    return !command.empty() && command != kNoCommand;
}

bool MacroListParser::HasConstGroup() {
    com::Bstr command;
    Check(m_editor->get_CurrentCmd(&command));
    VARIANT_BOOL result = VARIANT_FALSE;
    Check(m_dictionary->HasConstGroup(command, &result));
    return result != VARIANT_FALSE;
}

bool MacroListParser::HasChannel() {
    com::Bstr command;
    Check(m_editor->get_CurrentCmd(&command));
    VARIANT_BOOL result = VARIANT_FALSE;
    Check(m_dictionary->HasChannel(command, &result));
    return result != VARIANT_FALSE;
}

}  // namespace cmdedit
