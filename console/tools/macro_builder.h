#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <memory>
#include <optional>

#include "console/cmdedit/command_editor_policy.h"
#include "console/cmdedit/macro_list_parser.h"
#include "console/cmdedit/single_command_editor.h"
#include "console/shell/qvx_view.h"
#include "console/shell/veto_tab_widget.h"
#include "console/tools/macro_builder_presenter.h"
#include "service/idl/control_interfaces.h"

namespace shell {
class ConsoleContext;
class TQVXUnitItem;
struct TUserInterface;
}  // namespace shell

namespace tools {

// View 4, "Macro": the bound unit's 255 macros. One macro at a time is edited in a working
// copy of its lines (composed with the one-line command editor, split into columns by a list
// parser of its own) and written back with its name and description in one transaction of the
// macro. Also runs, clears, exports and imports macros as object files and takes over the
// lines of a recording. GUI thread.
class TfrmMacroBuilder : public shell::TfrmQVXView {
  public:
    static constexpr int kViewIndex = 4;
    static constexpr int kHelpContext = 41;
    static constexpr int kMacroCount = 255;

    TfrmMacroBuilder(shell::ConsoleContext& context,
                     const shell::TUserInterface& ui,
                     QWidget* parent = nullptr);
    ~TfrmMacroBuilder() override;

    void UnitChanged() override;
    void ViewActivated() override;
    bool CanLeave() override;

    // Shows macro `number` with the lines a recording left in its open transaction, which is
    // rolled back: the lines stay only in the working copy, modified.
    void SelectMacro(int number);

    // The actions of the buttons and menus.
    void actSelectMacroExecute(int index);
    void actAddExecute();
    void actInsertExecute();
    void actReplaceExecute();
    void actDeleteExecute();
    // False when the save failed (the working copy stays, modified).
    bool SaveMacro();
    // The "Save Macro As" choice: the working copy into macro `number`.
    void SaveMacroAs(int number);
    void actSaveAsMacroExecute();
    // The object-name dialog's answer.
    void ChangeMacroName(const QString& name);
    void actChgMacroNameExecute();
    void actDeleteMacroExecute();
    void actRunMacroExecute();
    void actRecordMacroExecute();
    void cmdPrintMacroClick();
    void actExportMacroObjectExecute();
    // Loads the object file named `name` of the objects folder into the current macro.
    void ImportMacroObject(const QString& name);
    void RefreshObjectTree();
    // Renames the object file `oldName` to `newName`; false (the node keeps its text) for a
    // refused name or a failed rename.
    bool RenameObject(const QString& oldName, const QString& newName);
    void DeleteObject(const QString& name);
    // Moves line `from` by dropping it on line `onto` (1-based).
    void DropLine(int from, int onto);
    // Double-click or "Load": the selected line into the editor.
    void actLoadMacroCommandExecute();

    int CurrentMacroNo() const { return m_macroNo; }

    const MacroBuilderPresenter& Presenter() const { return m_presenter; }

    QString MacroName() const { return m_macroName; }

    QString ObjectExtension() const { return m_objectExtension; }

    shell::VetoTabWidget* pcMacros;
    QListWidget* lvMacroList;
    QTreeWidget* tvwObjects;
    QComboBox* cmbMacroID;
    QPlainTextEdit* txtMacroDescription;
    QPushButton* btnChgMacroName;
    QPushButton* btnDeleteMacro;
    cmdedit::TvnSingleCommandEditor* MacroCmdEditor;
    QLineEdit* txtCmdString;
    QPlainTextEdit* txtCommandDescription;
    QPlainTextEdit* txtArgDescription;
    QPushButton* btnAdd;
    QPushButton* btnInsert;
    QPushButton* btnDelete;
    QPushButton* btnReplace;
    QTreeWidget* lvMacroDetail;
    QLineEdit* txtLineNumber;
    QPushButton* btnRun;
    QPushButton* btnRecord;
    QPushButton* btnSaveAs;
    QPushButton* btnSave;
    QPushButton* btnPrint;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void BuildForm(const shell::TUserInterface& ui);
    void ConnectHandlers();
    void RegisterMacroFilters();
    void SetupCommandEditor();
    void SetupListParser();
    void FillMacroLists();
    // Makes macro `number` current and takes its name and description.
    void MakeCurrent(int number);
    void RefreshCaptions(int number);
    void SelectInLists(int number);
    void ReloadCommandList();
    void ShowLines();
    void ShowLineNumber();
    void SetModified(bool modified);
    int SaveQuery();
    bool CheckMacroSpace(const QString& line);
    // The editor's line when it may be added: a command chosen that does not call this macro.
    std::optional<QString> EditorLine();
    void ParseInto(int line, const QString& text);
    void AfterLineOperation();
    void UpdateEditorState(int quality);
    void UpdateListState(int quality);
    void UpdateStates();
    int UnitQuality();
    bool MacroPresent(int number);
    QString StoredName(int number);
    void ShowPresetMacroName();
    void ShowCommandPreview();
    void DataChanged(const shell::ListenerNotice& notice, ePropertyOrd propertyOrd);
    void ShowError(const QString& text);
    QString ObjectPath(const QString& name) const;
    shell::TQVXUnitItem* CurrentUnitItem() const;
    bool Run(const std::function<void()>& body);
    void TreeMenu(const QPoint& at);
    void DetailDropped(int from, int onto);

    shell::ConsoleContext& m_context;
    const shell::TUserInterface& m_ui;
    cmdedit::ConsoleCommandEditorPolicy m_policy;
    com::ComPtr<ICmdDictionary> m_dictionary;
    cmdedit::MacroListParser m_parser;
    MacroBuilderPresenter m_presenter;
    com::ComPtr<IQVXMacro> m_macro;
    int m_macroNo = 0;
    QString m_macroName;
    QString m_objectExtension;
    QString m_objectFolder;
    QChar m_unitLetter;
    int m_deviceId = 0;
    bool m_loading = false;
    QMenu* m_treeMenu = nullptr;
};

}  // namespace tools
