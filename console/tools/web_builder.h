#pragma once

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <array>
#include <memory>
#include <vector>

#include "console/cmdedit/command_editor_policy.h"
#include "console/cmdedit/single_command_editor.h"
#include "console/shell/form_bases.h"
#include "console/shell/kw_qvx_listener.h"
#include "console/tools/linked_editor_rules.h"
#include "console/tools/web_page_model.h"
#include "service/idl/site_interfaces.h"

namespace shell {
class ConsoleContext;
class TfrmMain;
}  // namespace shell

namespace tools {

struct WebControlView;

// The web builder: the two web pages of a site's units, a picture of each with one latching
// button per control, the control's name and its four commands in linked editors; Apply writes
// them to the site's web designer, which sends the pages to the units. Modal, freed when it
// closes. GUI thread; the context and the site outlive it.
class TfrmQVXWebBuilder : public shell::TfrmBasePopup {
  public:
    static constexpr int kHelpContext = 73;

    // Throws shell::ServiceError when the dictionary or the site's designer cannot be reached.
    TfrmQVXWebBuilder(shell::ConsoleContext& context,
                      IQVXSite& site,
                      LinkedEditorRules::NameLookup lookup,
                      QWidget* owner = nullptr);
    ~TfrmQVXWebBuilder() override;

    // Chooses control `index` of page `page` (0 dialer, 1 fader) as its button does: dialer
    // line 1, line 2, user key, volume down, volume up, mute; fader 3 (n - 1) + item for the
    // gain, mute and meter of group n, then 24 to 27 for user buttons 1 to 4.
    void SelectControl(int page, int index);
    void cmdApplyClick();
    void cmdClearClick();
    // Leaving the name box: writes the name at once.
    void edtControlNameExit();

    int CurrentPage() const { return m_page; }

    int ControlKind() const { return m_rules->ControlKind(); }

    const WebControl* SelectedControl() const { return m_control; }

    QTabWidget& Pages() { return *sPageWebBuilder; }

    cmdedit::TvnSingleCommandEditor& Editor(int slot) {
        return *m_editors.at(static_cast<std::size_t>(slot));
    }

    QLineEdit& NameBox() { return *edtControlName; }

    QLabel& NameLabel() { return *lblControlName; }

    QPushButton& ApplyButton() { return *cmdApply; }

    QComboBox& DialerCombo() { return *cmbDialer; }

    QComboBox& GroupCombo() { return *cmbGroupSelect; }

    QComboBox& ItemCombo() { return *cmbFaderItemSelect; }

    QPlainTextEdit& ArgumentDescription() { return *txtArgumentDescription; }

    QPlainTextEdit& CommandDescription() { return *txtCommandDescription; }

    QGroupBox& CommandGroup() { return *gbpCommandEdit; }

    QAbstractButton& ControlButton(int page, int index);

    IQVXPageModifier* PageModifier() const { return m_pageModifier.Get(); }

    bool AnyEditorDirty();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildDialerPage(QWidget& page);
    void BuildFaderPage(QWidget& page);
    void BuildCommandGroup();
    QAbstractButton* AddButton(
        QWidget& parent, QButtonGroup& group, int picture, const QRect& place, int page, int index);
    void OpenPage(int page);
    void AskSaveChanges();
    void SelectControlKind(int kind);
    void SetupEditorsForKind(int kind);
    void LoadControl();
    void ReadEditors();
    // Writes the selected control; false after the failure box.
    bool WriteControl();
    void MarkEditors(bool dirty);
    void UpdateApply();
    void DesignerChanged(ePropertyOrd propertyOrd);
    const WebControlView& View(int page, int index) const;

    shell::ConsoleContext& m_context;
    cmdedit::ConsoleCommandEditorPolicy m_policy;
    com::ComPtr<IQVXDictionary> m_dictionary;
    com::ComPtr<IQVXWebDesigner> m_designer;
    com::ComPtr<IQVXPageModifier> m_pageModifier;
    std::array<com::ComPtr<ICmdDictionary>, kSlotCount> m_editorDictionaries;
    std::unique_ptr<WebPageModel> m_model;
    std::array<cmdedit::TvnSingleCommandEditor*, kSlotCount> m_editors{};
    std::unique_ptr<LinkedEditorRules> m_rules;
    shell::TkwQVXListener m_listener;
    std::array<std::vector<QAbstractButton*>, 2> m_buttons;
    std::array<QButtonGroup*, 2> m_buttonGroups{};
    const WebControl* m_control = nullptr;
    int m_page = 0;
    int m_index = 0;
    bool m_updating = false;

    QTabWidget* sPageWebBuilder = nullptr;
    QComboBox* cmbDialer = nullptr;
    QComboBox* cmbGroupSelect = nullptr;
    QComboBox* cmbFaderItemSelect = nullptr;
    QGroupBox* gbpCommandEdit = nullptr;
    QLabel* lblHint = nullptr;
    QPlainTextEdit* txtCommandDescription = nullptr;
    QPlainTextEdit* txtArgumentDescription = nullptr;
    QLabel* lblControlName = nullptr;
    QLineEdit* edtControlName = nullptr;
    QPushButton* cmdApply = nullptr;
    QPushButton* cmdClear = nullptr;
    QPushButton* btnClose = nullptr;
};

// Fills the main window's "&Web Builder" entry point: a new web builder on the given site,
// shown modally; macro and preset names come from the site manager's selected site.
void InstallWebBuilder(shell::TfrmMain& window);

}  // namespace tools
