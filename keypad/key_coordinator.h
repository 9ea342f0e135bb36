#pragma once

#include <array>
#include <string>

#include "keypad/key_editor.h"
#include "keypad/key_rules.h"
#include "platform/com/com_ptr.h"
#include "platform/log/logger.h"
#include "serial/image_interfaces.h"

namespace keypad {

// What the coordinator reads from and tells the main window.
class KeyCoordinatorHost {
  public:
    virtual ~KeyCoordinatorHost() = default;

    virtual int CurrentKeyIndex() const = 0;
    // True while a key is being loaded into the editors.
    virtual bool ChangingKeyFlag() const = 0;
    virtual int CurrentView() const = 0;
    // A field was written into the image: the document is modified, and while connected it
    // is no longer in sync.
    virtual void RecordWritten() = 0;
    // The active or inactive LCD edit enabled or disabled (disabling also empties it).
    virtual void SetLCDTextEnabled(KeyContext context, bool enabled) = 0;
};

// Field kind of an argument type: which record field a reported argument writes. 0 none,
// 1 unit type, 2 device id, 3 command, 4 channel, 5 group, 6 to 8 value words 0 to 2.
int FieldKindOfArgType(int argType);

// Keeps the four editors of the selected key consistent with one another and writes each
// argument they report into the key's records in the image. It is wired to the editors'
// populate-end and set-argument events when made, and unwires them when destroyed. Qt-free;
// main thread.
class KeyCoordinator {
  public:
    KeyCoordinator(std::array<KeyEditor*, 4> editors,
                   com::ComPtr<IQVXControllerPacket> packet,
                   KeyCoordinatorHost& host,
                   const platform::log::Logger& trace);
    ~KeyCoordinator();
    KeyCoordinator(const KeyCoordinator&) = delete;
    KeyCoordinator& operator=(const KeyCoordinator&) = delete;

    void OnPressPopulateEnd(int argType, const std::string& value, int ctrlType);
    void OnReleasePopulateEnd(int argType, const std::string& value, int ctrlType);
    void OnActivePopulateEnd(int argType, const std::string& value, int ctrlType);
    void OnInactivePopulateEnd(int argType, const std::string& value, int ctrlType);

  private:
    KeyGroup GroupOfCurrentKey() const;

    KeyEditor& Ed(KeyContext context) const { return *m_editors[context]; }

    std::string P() const { return Ed(kPressEditor).CurrentCmd(); }

    bool Loading() const { return m_host.ChangingKeyFlag(); }

    // True when the editor's unit type is Cantorel's 9 or 10.
    bool AmpOnly(KeyContext context) const;
    void SetCommandSet(KeyContext context, int cmdSet);
    void SetEditorValues(KeyContext context, const std::string& text);
    void TraceEvent(const char* handler, int argType, const std::string& value, int ctrlType);

    void WriteBack(KeyContext context, int argType, const std::string& value);
    // Runs the rows of `rules` that match; `self` is the editor whose event runs them.
    void ApplyRules(std::span<const KeyRule> rules,
                    KeyContext self,
                    KeyGroup group,
                    int argType,
                    const std::string& value);
    void RunStep(const RuleStep& step, const std::string& value);
    bool IsOn(When when, KeyContext editor, const std::string& value) const;

    std::array<KeyEditor*, 4> m_editors;
    com::ComPtr<IQVXControllerPacket> m_packet;
    KeyCoordinatorHost& m_host;
    const platform::log::Logger& m_trace;
};

}  // namespace keypad
