#pragma once

#include <QMainWindow>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>

#include "console/shell/controls/prompter.h"
#include "console/shell/controls/timer_source.h"
#include "keypad/controller_link.h"
#include "keypad/controller_presenter.h"
#include "keypad/keypad_command_editor.h"
#include "platform/log/logger.h"

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabBar;

namespace controls {
class ElidedLabel;
}

namespace keypad {

class TConnectionLamp;
class TQvxControllerShape;

// What the main window is made with: the boxes, the timers, the trace, the image and
// dictionaries (made by the caller: by activation in the program, from the libraries in tests),
// the help page and how it is opened.
struct ControllerFormDeps {
    controls::Prompter& prompter;
    controls::TimerSource& timers;
    const platform::log::Logger& trace;
    com::ComPtr<IQVXControllerPacket> packet;
    // The dial dictionary, then the press, release, active and inactive editors' own.
    std::function<com::ComPtr<ICmdDictionary>()> createDictionary;
    std::filesystem::path documentFolder;
    std::filesystem::path helpFile;
    // False when nothing could show the page.
    std::function<bool(const std::filesystem::path&)> openHelp;
    // The keypad link; without a controller the connection commands stay disabled.
    com::ComPtr<IQVXController> controller = {};
    LinkDialogs* dialogs = nullptr;
    const platform::registry::Registry* registry = nullptr;
    std::function<std::vector<std::string>()> ports = {};
    SerialSettings serial = {};
};

// Pannora's main window over ControllerPresenter: the keypad picture with its key outlines, the
// three views, the key list, the four key editors, the LCD texts, the dial settings, the
// document commands and the About box. GUI thread.
class TfrmQVXController final : public QMainWindow {
    Q_OBJECT

  public:
    explicit TfrmQVXController(ControllerFormDeps deps, QWidget* parent = nullptr);
    ~TfrmQVXController() override;

    ControllerPresenter& Presenter() { return *m_presenter; }

    // Null without a controller.
    ControllerLink* Link() { return m_link.get(); }

    KeypadCommandEditor& Editor(ControllerPresenter::Editor context) { return *m_editors[context]; }

    TQvxControllerShape* Shape(int key) const { return m_shapes.at(static_cast<std::size_t>(key)); }

    QLineEdit* LCDEdit(ControllerPresenter::Editor context) const;

    QComboBox* KeyList() const { return m_cboKey; }

    QComboBox* DialUnitTypes() const { return m_cboDialUnitType; }

    QComboBox* DialDeviceIds() const { return m_cboDialUnitId; }

    QTabBar* Views() const { return m_tcViews; }

    QAction* Action(const QString& objectName) const;

    void ShowAbout();
    void ShowHelp();
    // A later start of the program asked this copy to show itself.
    void ComeForward();
    // Shows pending warnings of the start (help missing); called once the window is shown.
    void StartWarnings();

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildMenus();
    // Gives the commands their symbols and the keys the design leaves to the desktop.
    void ApplyCommandLooks();
    QWidget* BuildKeypad();
    QWidget* BuildControls();
    void BuildStatusBar();
    // Re-reads the presenter into the controls.
    void UpdateControls();
    void PostRefresh();
    void BuildLink();
    // Re-reads the link into the status bar, the lamp and the connection commands.
    void UpdateLinkControls();

    ControllerFormDeps m_deps;
    std::array<std::unique_ptr<KeypadCommandEditor>, 4> m_editors;
    std::array<com::ComPtr<ICmdDictionary>, 4> m_dictionaries;
    std::unique_ptr<ControllerPresenter> m_presenter;
    std::unique_ptr<ControllerLink> m_link;
    TConnectionLamp* m_lamp = nullptr;
    QLabel* m_connection = nullptr;
    bool m_updating = false;

    std::array<TQvxControllerShape*, kKeyCount> m_shapes{};
    QLabel* m_imgDialKeys = nullptr;
    QTabBar* m_tcViews = nullptr;
    QComboBox* m_cboKey = nullptr;
    QLabel* m_lblKey = nullptr;
    QComboBox* m_cboDialUnitType = nullptr;
    QComboBox* m_cboDialUnitId = nullptr;
    QLabel* m_lblDialUnitType = nullptr;
    QLabel* m_lblDialUnitId = nullptr;
    QLineEdit* m_edtActiveLCDText = nullptr;
    QLineEdit* m_edtInactiveLCDText = nullptr;
    QPlainTextEdit* m_txtCommandDescription = nullptr;
    QPlainTextEdit* m_txtArgumentDescription = nullptr;
    QPushButton* m_btnApply = nullptr;
    QActionGroup* m_viewActions = nullptr;
    controls::ElidedLabel* m_status = nullptr;
    QLabel* m_readCount = nullptr;
    QLabel* m_writeCount = nullptr;
    QProgressBar* m_progress = nullptr;
    bool m_helpInstalled = false;
};

}  // namespace keypad
