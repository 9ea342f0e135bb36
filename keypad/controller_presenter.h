#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/shell/controls/prompter.h"
#include "dictionary/cmd_dictionary_interfaces.h"
#include "keypad/key_coordinator.h"
#include "keypad/key_editor.h"
#include "keypad/keys.h"
#include "platform/com/com_ptr.h"
#include "platform/log/logger.h"
#include "serial/image_interfaces.h"

namespace keypad {

// The main window's state and rules, without a display: views and keys, the loading of a key's
// four records and two LCD texts into the editors, the LCD texts, the dial settings and the
// keypad files. Every value is read from the image object and every change written straight
// back into it. The window shows what the getters say after each `onChanged`. GUI thread.
class ControllerPresenter final : private KeyCoordinatorHost {
  public:
    // The editors of a key by context: press, release, active, inactive.
    enum Editor { kPress = 0, kRelease = 1, kActive = 2, kInactive = 3 };

    using Editors = std::array<KeyEditor*, 4>;

    struct KeyListEntry {
        QString text;
        std::int32_t tag;
    };

    // `packet`: the document; `editors`: not owned, outliving the presenter; `dial`: the dial
    // dictionary; `postRefresh`: queues a call of WmRefresh; `onChanged`: the window re-reads.
    ControllerPresenter(com::ComPtr<IQVXControllerPacket> packet,
                        Editors editors,
                        com::ComPtr<ICmdDictionary> dial,
                        controls::Prompter& prompter,
                        const platform::log::Logger& trace,
                        std::function<void()> postRefresh,
                        std::function<void()> onChanged);
    ~ControllerPresenter() override;
    ControllerPresenter(const ControllerPresenter&) = delete;
    ControllerPresenter& operator=(const ControllerPresenter&) = delete;

    // The start: document folder, each editor bound to its dictionary (none: left unbound),
    // the dial dictionary loaded, view 0, the dial unit types.
    void Start(QString documentFolder, const std::array<ICmdDictionary*, 4>& dictionaries);

    void SelectView(int view);
    // The tab control: stores the LCD texts, empties them, then selects the view.
    void ChangeViewTab(int view);
    void SelectKeyByTag(std::int32_t tag);
    // A click on a key outline: stores the LCD texts first.
    void ClickKeyShape(std::int32_t tag);
    void SelectKey(int key);
    // The queued refresh: caption, Refresh, then the key is loaded.
    void WmRefresh();
    void Refresh();
    void LoadFromPacket();

    // The LCD edits: the text as typed (at most 16 characters; '#' never reaches here), a key
    // typed, and losing the focus.
    void SetLCDEditText(Editor context, const QString& text);
    void LCDKeyTyped();
    void StoreActiveLCDText();
    void StoreInactiveLCDText();
    void StoreLCDTexts();

    // The dial boxes.
    void DialUnitTypeChosen(const QString& entry);
    void DialDeviceIdChosen(const QString& deviceId);

    // The documents. Each false when the user cancelled or it failed.
    bool NewDocument();
    bool OpenDocument();
    bool SaveDocument();
    bool SaveDocumentAs();
    // FormCloseQuery: true when the window may close.
    bool CanClose();

    // The connection's state as the transfer code sets it.
    // Before a connect or an upload: "Save the current file?" whatever the modified flag says;
    // false on Cancel or a failed save. Otherwise the document is named "default.qcf".
    bool PrepareForKeypad();
    // An image the keypad sent becomes the document: modified, "default.qcf", refreshed.
    void TakeKeypadImage(const std::vector<std::uint8_t>& bytes);

    void SetConnected(bool connected);
    void SetInSync(bool inSync);

    int View() const { return m_view; }

    int CurrentKey() const { return m_currentKey; }

    std::int32_t RoomAudioKeyTag() const { return m_roomAudioKeyTag; }

    std::int32_t UserKeyTag() const { return m_userKeyTag; }

    bool ChangingKey() const { return m_changingKey; }

    bool Modified() const { return m_modified; }

    bool InSync() const { return m_inSync; }

    bool Connected() const { return m_connected; }

    const QString& DocumentName() const { return m_documentName; }

    const QString& DocumentFolder() const { return m_documentFolder; }

    // Application title + " - " + the document's file name.
    QString Caption() const;

    bool ApplyEnabled() const { return m_connected && !m_inSync; }

    bool ShapeVisible(int key) const;
    // The remembered key of the view: drawn white, the other visible outlines yellow.
    bool ShapeSelected(int key) const;

    bool DialPictureVisible() const { return m_view == 0; }

    std::vector<KeyListEntry> KeyList() const;
    std::int32_t SelectedListTag() const;

    bool KeyListEnabled() const { return m_view == 1 || m_view == 2; }

    bool DialBoxesEnabled() const { return m_view == 0; }

    const QString& LCDText(Editor context) const;

    bool LCDTextEnabled(Editor context) const { return m_lcdEnabled[context]; }

    bool LCDTextsEnabled() const { return m_lcdEnabled[kActive] && m_lcdEnabled[kInactive]; }

    const QString& CommandDescription() const { return m_commandDescription; }

    const QString& ArgumentDescription() const { return m_argumentDescription; }

    const QStringList& DialUnitTypes() const { return m_dialUnitTypes; }

    int DialUnitTypeIndex() const { return m_dialUnitTypeIndex; }

    const QStringList& DialDeviceIds() const { return m_dialDeviceIds; }

    int DialDeviceIdIndex() const { return m_dialDeviceIdIndex; }

    int DialUnitType() const { return m_dialUnitType; }

    const QString& DialDeviceId() const { return m_dialDeviceId; }

    IQVXControllerPacket& Packet() { return *m_packet; }

    KeyEditor& EditorAt(Editor context) { return *m_editors[context]; }

    static constexpr const char* kDefaultDocument = "default.qcf";

  private:
    int CurrentKeyIndex() const override { return m_currentKey; }

    bool ChangingKeyFlag() const override { return m_changingKey; }

    int CurrentView() const override { return m_view; }

    void RecordWritten() override;
    void SetLCDTextEnabled(KeyContext context, bool enabled) override;

    void BindEditor(Editor context, ICmdDictionary* dictionary);
    void SetEditorCommandSet(Editor context, int cmdSet);
    // Queues WmRefresh; the editors' reports are not written until it has loaded them.
    void PostRefresh();
    void LoadKeyRecord(Editor context);
    void StoreLCDText(Editor context);
    void FillDialUnitTypes();
    void FillDialDeviceIds(int unitType);
    void LoadDial();
    void SetDialUnitType(int unitType);
    void SetDialDeviceId(const QString& deviceId);
    QString ValidDeviceId(int unitType, const QString& deviceId);
    // After a change of the document while connected: not in sync.
    void ChangedWhileConnected();
    void MarkModified();
    // The save question: false when the user cancelled (or the save failed).
    bool AskToSave(bool always = false);
    bool SaveTo(const QString& fileName);
    void Changed();

    com::ComPtr<IQVXControllerPacket> m_packet;
    Editors m_editors;
    com::ComPtr<ICmdDictionary> m_dial;
    controls::Prompter& m_prompter;
    const platform::log::Logger& m_trace;
    std::function<void()> m_postRefresh;
    std::function<void()> m_onChanged;

    int m_view = 255;
    int m_productLine = 0;
    int m_dialUnitType = 0;
    QString m_dialDeviceId;
    std::int32_t m_roomAudioKeyTag = MakeKeyTag(1, 0);
    std::int32_t m_userKeyTag = MakeKeyTag(2, 3);
    int m_currentKey = kNoKey;
    bool m_changingKey = false;
    bool m_modified = false;
    bool m_inSync = true;
    bool m_connected = false;
    QString m_documentName = QString::fromLatin1(kDefaultDocument);
    QString m_documentFolder;

    std::array<QString, 4> m_lcdTexts;
    std::array<bool, 4> m_lcdEnabled{};
    QString m_commandDescription;
    QString m_argumentDescription;
    QStringList m_dialUnitTypes;
    int m_dialUnitTypeIndex = -1;
    QStringList m_dialDeviceIds;
    int m_dialDeviceIdIndex = -1;
    // Last: it is wired to the editors' events and reads this state.
    std::unique_ptr<KeyCoordinator> m_coordinator;
};

}  // namespace keypad
