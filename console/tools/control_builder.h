#pragma once

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <array>
#include <functional>

#include "console/cmdedit/command_editor_policy.h"
#include "console/cmdedit/single_command_editor.h"
#include "console/shell/qvx_view.h"
#include "console/tools/control_builder_presenter.h"

namespace shell {
class ConsoleContext;
struct TUserInterface;
}  // namespace shell

namespace tools {

// The name of a macro (`isMacro`) or preset of the unit a command addresses (type -2 and
// device -2: the selected unit), from the console's current site; empty without one.
using PresetMacroNameLookup =
    std::function<QString(int unitType, int deviceId, bool isMacro, int index)>;

// View 6, "Control": the active and inactive commands of every programmable pin of the bound
// unit's two control ports, composed in the one-line command editor and written to the unit
// at once; in preset edit the preset's own pin commands and which pins it includes. In
// configuration mode a library of control-port object files is kept beside it: exported,
// imported (also by dropping a file's node on the connector), renamed and deleted. GUI thread.
class TfrmControlBuilder : public shell::TfrmQVXView {
  public:
    static constexpr int kViewIndex = 6;
    static constexpr int kHelpContext = 14;
    static constexpr int kObjectNameLength = 30;

    TfrmControlBuilder(shell::ConsoleContext& context,
                       const shell::TUserInterface& ui,
                       PresetMacroNameLookup lookup,
                       QWidget* parent = nullptr);
    ~TfrmControlBuilder() override;

    bool IsUnitView() override { return true; }

    void UnitChanged() override;
    void ViewActivated() override;
    void SetMode(shell::TModeType mode) override;
    void SetContext(IDispatch* context) override;

    // The pin's radio button and number label; null outside 1 to 25.
    QRadioButton* PinButton(int pin) const;
    QLabel* PinLabel(int pin) const;

    void ChoosePin(int pin);
    void ImportObject(const QString& name);
    // The object files' extension (without the dot) of the bound unit; empty without one.
    QString ObjectExtension() const;
    QString ObjectFile(const QString& name) const;
    void LoadObjectTree();

    ControlBuilderPresenter& Presenter() { return m_presenter; }

    QWidget* ImgGPIO;
    QComboBox* cmbPinSelect;
    QComboBox* cmbPort;
    QLabel* txtPort;
    QLabel* txtPinType;
    QCheckBox* chkIncludePreset;
    QPushButton* cmdActiveCommand;
    QPushButton* cmdInactiveCommand;
    QLabel* txtPinState;
    QLabel* txtActiveCommand;
    QLabel* txtInactiveCommand;
    QWidget* pnlCommand;
    cmdedit::TvnSingleCommandEditor* GPIOCmdEditor;
    QPlainTextEdit* txtCommandDescription;
    QPlainTextEdit* txtArgDescription;
    QPushButton* cmdApply;
    QPushButton* cmdClear;
    QTabWidget* pcGPIOFiles;
    QTreeWidget* tvwObjects;
    QAction* actApplyCmd;
    QAction* actClearCmd;
    QAction* actClearAllPins;
    QAction* actExportObject;
    QAction* actImportObject;
    QAction* actRenameObject;
    QAction* actDeleteObject;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    class Connector;

    void BuildForm(const shell::TUserInterface& ui);
    QWidget* BuildConnector();
    QWidget* BuildPinPanel();
    QWidget* BuildEditorPanel();
    QWidget* BuildObjectPages();
    void ConnectHandlers();
    void RegisterFilters();
    void SetupCommandEditor();
    void LoadPins();
    void SelectPin(int pin);
    void CheckPin(int pin);
    void ShowPinCommand();
    void ShowPinCommands();
    void EnableCommandPanel(bool enabled);
    void PortChanged();
    void StateClicked(bool active);
    void IncludeClicked();
    void ApplyPinCommand();
    void ClearPinCommand();
    void ClearAllPins();
    void ExportObject();
    void RenameEdited(QTreeWidgetItem* item);
    void DeleteObject();
    void EditorArgumentSet(LONG argType);
    void EditorPopulated(LONG argType);
    void ShowMacroPresetName();
    void CheckRampArgument();
    bool Run(const std::function<void()>& body);

    shell::ConsoleContext& m_context;
    PresetMacroNameLookup m_lookup;
    cmdedit::ConsoleCommandEditorPolicy m_policy;
    com::ComPtr<ICmdDictionary> m_dictionary;
    ControlBuilderPresenter m_presenter;
    std::array<QRadioButton*, kControlPinCount> m_pinButtons{};
    std::array<QLabel*, kControlPinCount> m_pinLabels{};
    QButtonGroup* m_pins = nullptr;
    QString m_extension;
    QString m_editedName;
    bool m_loadingTree = false;
};

}  // namespace tools
