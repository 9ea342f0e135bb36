/*
 * Builds and drives the macro editing view of a unit: macro and object lists on the left, a
 * command editor and the current macro's lines on the right. UnitChanged loads a unit. From then
 * on MakeCurrent binds m_macro, and ReloadCommandList parses its commands into m_presenter, the
 * working copy that line operations edit and ShowLines draws. SaveMacro writes that copy back to
 * the unit in one transaction, while CanLeave and actSelectMacroExecute ask about unsaved edits
 * first. Macro and line numbers count from 1 and widget rows from 0. m_loading marks changes made
 * by the code itself, so that signal handlers do not take them for edits.
 */
#include "console/tools/macro_builder.h"

#include <QAction>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMimeData>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "console/shell/console_context.h"
#include "console/shell/controls/selection_delegate.h"
#include "console/shell/drag_objects.h"
#include "console/shell/form_bases.h"
#include "console/shell/main_window.h"
#include "console/shell/object_file_delete.h"
#include "console/shell/object_file_tree.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/service_error.h"
#include "console/shell/site_manager.h"
#include "console/shell/startup_splash.h"
#include "console/shell/tree_images.h"
#include "console/shell/unit_item.h"
#include "console/shell/user_interface.h"
#include "console/tools/cantorel_ids.h"
#include "console/tools/flag_guard.h"
#include "console/tools/macro_dialogs.h"
#include "console/views/object_export_table.h"
#include "console/views/unit_notice.h"

namespace tools {

namespace {

// Groups under which get_ChildLookup finds stored names: this one for macros, the next for
// presets. The data filter of RegisterMacroFilters uses the macro group too.
constexpr short kMacroGroup = 14;
constexpr short kPresetGroup = 13;
// The line number, then Type, ID and Command, then Arg 1 to Arg 7: 1 + 3 + 7 = 11. ShowLines puts
// the number in front of a line's fields, so the fields fill the columns from the second on.
constexpr int kDetailColumns = 11;
constexpr long kUnitTypeLocal = 12;

// The command list: drops of its own lines move them.
class MacroDetailList : public QTreeWidget {
  public:
    explicit MacroDetailList(std::function<void(int from, int onto)> dropped, QWidget* parent)
        : QTreeWidget(parent), m_dropped(std::move(dropped)) {}

  protected:
    void dropEvent(QDropEvent* event) override {
        QTreeWidgetItem* target = itemAt(event->position().toPoint());
        QTreeWidgetItem* dragged = currentItem();
        // With a move as the result, Qt's item view would take the dragged row out of the list by
        // itself. Ignoring the action leaves the order to the presenter, and the list is redrawn
        // from there.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        // A drop below the last line has no target and changes nothing. The source test keeps out
        // drags from other widgets. As the list allows one selected line, the current item is the
        // one being dragged.
        if (target && dragged && event->source() == this) {
            // Row indexes become line numbers: the first line dropped on the third gives (1, 3).
            // The callback rebuilds the list, which deletes both items, so neither pointer may be
            // used after it.
            m_dropped(indexOfTopLevelItem(dragged) + 1, indexOfTopLevelItem(target) + 1);
        }
    }

  private:
    // Takes the dragged line and the line it was dropped on, both counted from 1.
    std::function<void(int, int)> m_dropped;
};

// Takes the drags that `accepts` names a file for on the widget it watches and hands a drop's
// file to `dropped`; every other drag passes on to the widget.
class ObjectDropFilter : public QObject {
  public:
    ObjectDropFilter(std::function<std::optional<QString>(const QMimeData*)> accepts,
                     std::function<void(const QString&)> dropped,
                     QObject* parent)
        : QObject(parent), m_accepts(std::move(accepts)), m_dropped(std::move(dropped)) {}

  protected:
    // Asks `accepts` again at each enter, move and drop, as nothing is remembered between events.
    // Without a name it returns false, and the watched widget handles the drag itself; this is how
    // the command list still gets the drags of its own lines.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) {
            return QObject::eventFilter(watched, event);
        }
        // Qt derives the drag enter and drag move events from QDropEvent, so the cast holds for
        // the three types let through above.
        auto* drop = static_cast<QDropEvent*>(event);
        const std::optional<QString> name = m_accepts(drop->mimeData());
        if (!name) {
            return false;
        }
        // Enter and move must be accepted as well, or Qt delivers no drop to the widget.
        drop->acceptProposedAction();
        if (type == QEvent::Drop) {
            m_dropped(*name);
        }
        // Ends the event here, so the drop of an object never reaches MacroDetailList::dropEvent.
        return true;
    }

  private:
    std::function<std::optional<QString>(const QMimeData*)> m_accepts;
    std::function<void(const QString&)> m_dropped;
};

}  // namespace

// The controls must exist before ConnectHandlers uses them, and signals raised while they are
// built find no handler yet. No unit is needed here; UnitChanged brings in its data.
TfrmMacroBuilder::TfrmMacroBuilder(shell::ConsoleContext& context,
                                   const shell::TUserInterface& ui,
                                   QWidget* parent)
    : shell::TfrmQVXView(parent), m_context(context), m_ui(ui) {
    if (context.splash) {
        context.splash->BootLog(QStringLiteral("Creating Macro Builder form"));
    }
    BuildForm(ui);
    ConnectHandlers();
}

TfrmMacroBuilder::~TfrmMacroBuilder() = default;

// Creates the controls and leaves Add, Insert, Delete, Replace and Save disabled until
// UpdateEditorState and UpdateListState know the unit's quality and the macro's state. Widgets get
// a Qt parent, which deletes them, so the raw member pointers own nothing.
void TfrmMacroBuilder::BuildForm(const shell::TUserInterface& ui) {
    auto* layout = new QHBoxLayout(this);
    pcMacros = new shell::VetoTabWidget(this);
    lvMacroList = new QListWidget(pcMacros);
    tvwObjects = new shell::ObjectFileTree(pcMacros);
    tvwObjects->setHeaderHidden(true);
    tvwObjects->setContextMenuPolicy(Qt::CustomContextMenu);
    tvwObjects->setDragDropMode(QAbstractItemView::DragOnly);
    pcMacros->addTab(lvMacroList, QStringLiteral("Macros"));
    pcMacros->addTab(tvwObjects, QStringLiteral("Objects"));
    pcMacros->setMaximumWidth(200);
    layout->addWidget(pcMacros);

    auto* right = new QVBoxLayout;
    pnlMacro = new QGroupBox(QStringLiteral("Macro Selection"), this);
    QGroupBox* selection = pnlMacro;
    auto* selectionLayout = new QGridLayout(selection);
    cmbMacroID = new QComboBox(selection);
    cmbMacroID->setMaxVisibleItems(16);
    txtMacroDescription = new QPlainTextEdit(selection);
    txtMacroDescription->setMaximumHeight(48 + ui.Spacing);
    btnChgMacroName = new QPushButton(QStringLiteral("Change Name"), selection);
    btnDeleteMacro = new QPushButton(QStringLiteral("Clear"), selection);
    selectionLayout->addWidget(cmbMacroID, 0, 0);
    selectionLayout->addWidget(btnChgMacroName, 0, 1);
    selectionLayout->addWidget(btnDeleteMacro, 0, 2);
    selectionLayout->addWidget(txtMacroDescription, 1, 0, 1, 3);
    right->addWidget(selection);

    auto* editorBox = new QGroupBox(QStringLiteral("Command Editor"), this);
    auto* editorLayout = new QGridLayout(editorBox);
    // The editor gets Run as its guard, so an error in a body it runs is treated like one from the
    // view's own buttons.
    MacroCmdEditor = new cmdedit::TvnSingleCommandEditor(
        m_policy,
        m_context.prompter,
        m_context.timers,
        [this](const std::function<void()>& body) { Run(body); },
        editorBox);
    MacroCmdEditor->setMinimumHeight(48);
    txtCmdString = new QLineEdit(kNoCommand, editorBox);
    txtCmdString->setReadOnly(true);
    txtCommandDescription = new QPlainTextEdit(editorBox);
    txtArgDescription = new QPlainTextEdit(editorBox);
    for (QPlainTextEdit* memo : {txtCommandDescription, txtArgDescription}) {
        memo->setReadOnly(true);
        memo->setMaximumHeight(60);
    }
    editorLayout->addWidget(MacroCmdEditor, 0, 0, 1, 4);
    editorLayout->addWidget(txtCmdString, 1, 0, 1, 4);
    editorLayout->addWidget(new QLabel(QStringLiteral("Command Description"), editorBox), 2, 0);
    editorLayout->addWidget(new QLabel(QStringLiteral("Argument Description"), editorBox), 2, 2);
    editorLayout->addWidget(txtCommandDescription, 3, 0, 1, 2);
    editorLayout->addWidget(txtArgDescription, 3, 2, 1, 2);
    btnAdd = new QPushButton(QStringLiteral("&Add"), editorBox);
    btnInsert = new QPushButton(QStringLiteral("&Insert"), editorBox);
    btnDelete = new QPushButton(QStringLiteral("&Delete"), editorBox);
    btnReplace = new QPushButton(QStringLiteral("&Replace"), editorBox);
    int column = 0;
    for (QPushButton* button : {btnAdd, btnInsert, btnDelete, btnReplace}) {
        button->setEnabled(false);
        editorLayout->addWidget(button, 4, column++);
    }
    right->addWidget(editorBox);

    pnlCommandList = new QGroupBox(QStringLiteral("Macro Command List"), this);
    QGroupBox* listBox = pnlCommandList;
    auto* listLayout = new QVBoxLayout(listBox);
    lvMacroDetail =
        new MacroDetailList([this](int from, int onto) { DetailDropped(from, onto); }, listBox);
    lvMacroDetail->setColumnCount(kDetailColumns);
    lvMacroDetail->setHeaderLabels({QStringLiteral("Line"),
                                    QStringLiteral("Type"),
                                    QStringLiteral("ID"),
                                    QStringLiteral("Command"),
                                    QStringLiteral("Arg 1"),
                                    QStringLiteral("Arg 2"),
                                    QStringLiteral("Arg 3"),
                                    QStringLiteral("Arg 4"),
                                    QStringLiteral("Arg 5"),
                                    QStringLiteral("Arg 6"),
                                    QStringLiteral("Arg 7")});
    // One width for each column, in header order. A further column needs its header, its width,
    // kDetailColumns and the loop bound below changed together, since a bound above the number of
    // widths would read past the array.
    const int widths[] = {35, 40, 25, 100, 80, 55, 55, 55, 55, 55, 55};
    for (int k = 0; k < 11; ++k) {
        lvMacroDetail->setColumnWidth(k, widths[k]);
    }
    lvMacroDetail->setRootIsDecorated(false);
    lvMacroDetail->setSelectionMode(QAbstractItemView::SingleSelection);
    lvMacroDetail->setDragDropMode(QAbstractItemView::InternalMove);
    lvMacroDetail->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listLayout->addWidget(lvMacroDetail);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(QStringLiteral("Line Number:"), listBox));
    txtLineNumber = new QLineEdit(listBox);
    txtLineNumber->setReadOnly(true);
    txtLineNumber->setMaximumWidth(40);
    buttons->addWidget(txtLineNumber);
    buttons->addStretch();
    btnRun = new QPushButton(QStringLiteral("Run"), listBox);
    btnRecord = new QPushButton(QStringLiteral("Record"), listBox);
    btnSaveAs = new QPushButton(QStringLiteral("Save As"), listBox);
    btnSave = new QPushButton(QStringLiteral("Save"), listBox);
    btnPrint = new QPushButton(QStringLiteral("Print"), listBox);
    btnSave->setEnabled(false);
    for (QPushButton* button : {btnRun, btnRecord, btnSaveAs, btnSave, btnPrint}) {
        buttons->addWidget(button);
    }
    listLayout->addLayout(buttons);
    right->addWidget(listBox, 1);
    layout->addLayout(right, 1);

    m_treeMenu = new QMenu(this);
    // An item view receives its drag events on the viewport, so for the command list the filter
    // watches that and not the list itself.
    for (QWidget* target : {static_cast<QWidget*>(pnlMacro),
                            static_cast<QWidget*>(pnlCommandList),
                            lvMacroDetail->viewport()}) {
        AcceptObjectDrops(*target);
    }
    ApplyColors(ui, {pnlMacro, editorBox, pnlCommandList});
}

// The filter is a child of the target and goes with it. DraggedObject decides already while the
// drag hovers, so the pointer shows whether a drop would be taken. The queued import holds a copy
// of the name, because it runs after the drop handler has returned.
void TfrmMacroBuilder::AcceptObjectDrops(QWidget& target) {
    target.setAcceptDrops(true);
    target.installEventFilter(new ObjectDropFilter(
        [this](const QMimeData* data) { return DraggedObject(data); },
        [this](const QString& name) {
            // The import may ask a question; it waits until the drag has ended.
            QMetaObject::invokeMethod(
                this,
                [this, name] { Run([this, &name] { ImportMacroObject(name); }); },
                Qt::QueuedConnection);
        },
        &target));
}

void TfrmMacroBuilder::ApplyColors(const shell::TUserInterface& ui,
                                   std::initializer_list<QGroupBox*> panels) {
    shell::SetFormColor(*this, ui.FormColor);
    for (QGroupBox* panel : panels) {
        shell::SetFormColor(*panel, ui.PanelColor);
    }
    pcMacros->Bar().SetTabColor(shell::ColorFromBgr(ui.FormColor));
    // The selected macro and object node: the focus colour while the list has the focus, the
    // selection colour otherwise.
    const controls::SelectionColors selection{shell::ColorFromBgr(ui.FocusColor),
                                              shell::ColorFromBgr(ui.SelectionColor),
                                              shell::ColorFromBgr(ui.SelectionFontColor)};
    for (QAbstractItemView* list : {static_cast<QAbstractItemView*>(lvMacroList),
                                    static_cast<QAbstractItemView*>(tvwObjects)}) {
        QPalette colours = list->palette();
        colours.setColor(QPalette::Base, shell::ColorFromBgr(ui.ListColor));
        list->setPalette(colours);
        controls::PaintSelectionIn(*list, selection);
    }
}

// Connects controls, listener, command editor and parser to the view. Slots that can fail run
// their work through Run, because shell::Check throws and Qt does not support exceptions leaving a
// slot. Slots without Run use calls that do not throw, or guard the risky part themselves as
// UpdateEditorState does.
void TfrmMacroBuilder::ConnectHandlers() {
    // The list reports row -1 when it loses its current row, and it also reports rows set by code;
    // neither is a choice of the operator.
    connect(lvMacroList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_loading && row >= 0) {
            Run([this, row] { actSelectMacroExecute(row); });
        }
    });
    // The combo box raises activated only for a choice by the operator, so m_loading needs no test
    // here. Choosing the current macro again is ignored in actSelectMacroExecute.
    connect(cmbMacroID, &QComboBox::activated, this, [this](int row) {
        Run([this, row] { actSelectMacroExecute(row); });
    });
    // MakeCurrent fills the same text box and raises this signal too. Without the m_loading test,
    // just showing a macro would mark it as modified.
    connect(txtMacroDescription, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loading) {
            SetModified(true);
            UpdateListState(UnitQuality());
        }
    });
    connect(btnChgMacroName, &QPushButton::clicked, this, [this] {
        Run([this] { actChgMacroNameExecute(); });
    });
    connect(btnDeleteMacro, &QPushButton::clicked, this, [this] {
        Run([this] { actDeleteMacroExecute(); });
    });
    connect(btnAdd, &QPushButton::clicked, this, [this] { Run([this] { actAddExecute(); }); });
    connect(
        btnInsert, &QPushButton::clicked, this, [this] { Run([this] { actInsertExecute(); }); });
    connect(
        btnDelete, &QPushButton::clicked, this, [this] { Run([this] { actDeleteExecute(); }); });
    connect(
        btnReplace, &QPushButton::clicked, this, [this] { Run([this] { actReplaceExecute(); }); });
    connect(btnSave, &QPushButton::clicked, this, [this] { Run([this] { SaveMacro(); }); });
    connect(btnSaveAs, &QPushButton::clicked, this, [this] {
        Run([this] { actSaveAsMacroExecute(); });
    });
    connect(btnRun, &QPushButton::clicked, this, [this] { Run([this] { actRunMacroExecute(); }); });
    connect(btnRecord, &QPushButton::clicked, this, [this] { actRecordMacroExecute(); });
    connect(
        btnPrint, &QPushButton::clicked, this, [this] { Run([this] { cmdPrintMacroClick(); }); });
    // A single click only makes the line current for Insert, Replace and Delete. The editor keeps
    // its command until a double click loads the line.
    connect(lvMacroDetail, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        m_presenter.SetCurrentLine(lvMacroDetail->indexOfTopLevelItem(item) + 1);
        ShowLineNumber();
        UpdateEditorState(UnitQuality());
    });
    connect(lvMacroDetail, &QTreeWidget::itemDoubleClicked, this, [this] {
        Run([this] { actLoadMacroCommandExecute(); });
    });
    // Page 1 is the Objects tab, the second one added. The folder is read again each time the tab
    // opens, so files added or removed meanwhile show up.
    connect(pcMacros, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == 1) {
            RefreshObjectTree();
        }
    });
    connect(tvwObjects, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        TreeMenu(at);
    });
    // Ends an in-place rename. The signal also comes for the icon, data and flags that
    // RefreshObjectTree sets, hence the m_loading test, and the root without a parent is no file.
    // The name before the edit is kept in the item's UserRole.
    connect(tvwObjects, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        if (m_loading || !item->parent()) {
            return;
        }
        const QString oldName = item->data(0, Qt::UserRole).toString();
        const QString newName = item->text(0);
        // After a successful rename the tree has been rebuilt and `item` is deleted, so only the
        // failed case may touch it. Signals are blocked there, or restoring the old text would
        // come back into this handler.
        if (oldName != newName && !RenameObject(oldName, newName)) {
            const QSignalBlocker block(tvwObjects);
            item->setText(0, oldName);
        }
    });
    connect(&QVXListener,
            &shell::TkwQVXListener::DataChanged,
            this,
            [this](const shell::ListenerNotice& notice, ePropertyOrd ord) {
                Run([&] { DataChanged(notice, ord); });
            });
    // Uses the quality that came with the notice and does not ask the unit again.
    connect(&QVXListener,
            &shell::TkwQVXListener::QualityChanged,
            this,
            [this](const shell::ListenerNotice&, eQuality q) {
                UpdateEditorState(q);
                UpdateListState(q);
            });

    MacroCmdEditor->OnCommandDescription = [this](const QString& text) {
        txtCommandDescription->setPlainText(text);
    };
    MacroCmdEditor->OnArgumentDescription = [this](const QString& text) {
        txtArgDescription->setPlainText(text);
    };
    // Fields are numbered 0 unit type, 1 device id, 2 command, 3 group, 4 channel and from 5 on
    // the values. A new device id can change which macro or preset name applies, a new command
    // decides whether the line buttons are enabled, and a new first value must be checked against
    // ramp and limits. The preview follows any of them.
    MacroCmdEditor->OnCeSetArgCmdEditor = [this](LONG argType, const QString&, LONG) {
        if (argType == 1) {
            ShowPresetMacroName();
        } else if (argType == 2) {
            UpdateEditorState(UnitQuality());
        } else if (argType == 5) {
            MacroCmdEditor->CheckRamp();
            MacroCmdEditor->CheckMinMax();
        }
        ShowCommandPreview();
    };
    // ShowPresetMacroName writes into argument 1, so it waits until field 6, value 1, has been
    // populated; an earlier text could be overwritten. The preview is skipped for fields 0 to 4,
    // as the command line is not complete before the values are filled.
    MacroCmdEditor->OnCeEndPopulateCmdEditor = [this](LONG argType, const QString&, LONG) {
        if (argType == 5) {
            MacroCmdEditor->CheckRamp();
        } else if (argType == 6) {
            ShowPresetMacroName();
        }
        if (argType > 4) {
            ShowCommandPreview();
        }
    };
    // The parser reports a line field by field, and the presenter writes each to its current line,
    // which ParseInto sets first. The parser's group and channel flags count only for the values,
    // fields 5 to 9. The command, field 2, is written with false and true whatever the parser
    // says, while field 5 gets HasConstGroup and HasChannel.
    m_parser.OnSetArg = [this](long argType, const QString& newArg) {
        const bool isValue = argType >= 5 && argType <= 9;
        m_presenter.WriteColumn(argType,
                                newArg,
                                isValue && m_parser.HasConstGroup(),
                                !isValue || m_parser.HasChannel());
    };
}

// Callers that ignore the result preset what the body fills in, so a failure leaves a usable
// default: in UpdateListState, `present` stays false when the unit cannot be asked.
bool TfrmMacroBuilder::Run(const std::function<void()>& body) {
    return shell::Guarded(m_context.prompter, body);
}

void TfrmMacroBuilder::ShowError(const QString& text) {
    m_context.prompter.MessageForm(text, QStringLiteral("Error"), shell::kMbIconError, true);
}

void TfrmMacroBuilder::showEvent(QShowEvent* event) {
    shell::TfrmQVXView::showEvent(event);
    if (ViewMode() == shell::mtConfig) {
        m_context.CurrentHelpContext = kHelpContext;
    }
}

// Null when the view is in a window other than the main one, or when no unit is selected; callers
// must test it.
shell::TQVXUnitItem* TfrmMacroBuilder::CurrentUnitItem() const {
    auto* main = dynamic_cast<shell::TfrmMain*>(window());
    return main ? main->SiteMan().SelectedUnit() : nullptr;
}

// The order of the steps matters. SetupListParser must come before ReloadCommandList, which parses
// with it, and FillMacroLists must too, because it binds macro 1 to m_macro. m_loading covers the
// whole load and is released by the inner block before UpdateStates. The redraw lock set at the
// start is lifted at the end.
void TfrmMacroBuilder::UnitChanged() {
    LockRedraw(true);
    {
        FlagGuard loading(m_loading);
        m_presenter.ResetFlags();
        Run([this] {
            LONG typeId = 0;
            shell::Check(Unit()->get_TypeID(&typeId));
            short deviceId = 0;
            shell::Check(Unit()->get_DeviceID(&deviceId));
            const QString letter = shell::UnitTypeLetter(static_cast<int>(typeId));
            // A type without a letter gives a null QChar. Letter and device id are kept for
            // EditorLine, which uses them to recognise a macro calling itself.
            m_unitLetter = letter.isEmpty() ? QChar() : letter[0];
            m_deviceId = deviceId;
            RegisterMacroFilters();
            SetupCommandEditor();
            SetupListParser();
            FillMacroLists();
            // Without resources or a known kind the extension stays empty, and that switches
            // object files off: the tree lists none, DraggedObject refuses drags and
            // ImportMacroObject returns.
            const views::ObjectFileKind* kind = views::FindObjectFileKind(12);
            m_objectExtension = m_context.dllRes && kind
                                    ? views::ObjectFileExtension(*m_context.dllRes, *kind, typeId)
                                    : QString();
            m_objectFolder = QString::fromStdString(m_context.directories.ObjectsDir().string());
            RefreshObjectTree();
            ReloadCommandList();
            m_presenter.SetCurrentLine(m_presenter.LineCount() > 0 ? 1 : 0);
            ShowLineNumber();
        });
    }
    UpdateStates();
    LockRedraw(false);
}

// Registering again adds no second set of filters, because RegisterMacroFilters clears the old
// ones first.
void TfrmMacroBuilder::ViewActivated() {
    shell::TfrmQVXView::ViewActivated();
    Run([this] { RegisterMacroFilters(); });
    UpdateStates();
}

// True when the view may be left. An unmodified macro gives kNo without a question and passes at
// once. Cancel or a failed save keeps the operator here, and in the latter case SaveMacro has
// already shown the error.
bool TfrmMacroBuilder::CanLeave() {
    const int answer = SaveQuery();
    if (answer == MacroBuilderPresenter::kCancel) {
        return false;
    }
    if (answer == MacroBuilderPresenter::kNo) {
        SetModified(false);
        return true;
    }
    if (!SaveMacro()) {
        return false;
    }
    RefreshCaptions(m_macroNo);
    UpdateListState(UnitQuality());
    return true;
}

// Clears first, so filters of the previous unit go even when there is no new unit or no
// connection. The data notices lead to DataChanged, the quality notices to the button states.
void TfrmMacroBuilder::RegisterMacroFilters() {
    QVXListener.Clear();
    if (!Unit() || !QVXListener.Connected()) {
        return;
    }
    const views::UnitAddress address = views::AddressOf(*Unit());
    QVXListener.AddDataFilterS(address.typeId,
                               address.deviceId,
                               static_cast<eGroup>(kMacroGroup),
                               255,
                               255,
                               PRP_QVXMACRO,
                               QStringLiteral("Macro: MACRO"));
    QVXListener.AddQualityFilterS(address.typeId,
                                  address.deviceId,
                                  static_cast<eGroup>(0),
                                  0,
                                  0,
                                  QStringLiteral("Macro: 255"));
}

void TfrmMacroBuilder::SetupCommandEditor() {
    // Without its dictionary the editor is left as it is, and the rest of the unit still loads.
    if (!cmdedit::AttachOwnDictionary(*MacroCmdEditor, m_dictionary)) {
        return;
    }
    LONG typeId = 0;
    shell::Check(Unit()->get_TypeID(&typeId));
    MacroCmdEditor->SetCurrentProductLine(kProdLineDovrance);
    MacroCmdEditor->SetUseLocal(true);
    MacroCmdEditor->SetCurrentUnitType(kUnitTypeLocal);
    MacroCmdEditor->SetCurrentCmd(kNoCommand);
    MacroCmdEditor->SetLocalUnitType(shell::UnitTypeToEditorDevice(static_cast<int>(typeId)));
    MacroCmdEditor->LoadCmdSet(cmdSetMB_ID);
    // The editor's fields start disabled; the quality gate works on the editor as a whole.
    MacroCmdEditor->SetEditorEnabled(true);
}

// The list parses with cmdSetMacroCmds_ID while the editor offers cmdSetMB_ID, both for the same
// device type. The two sets are chosen separately, so a line can be shown in the list that the
// editor cannot hold.
void TfrmMacroBuilder::SetupListParser() {
    LONG typeId = 0;
    shell::Check(Unit()->get_TypeID(&typeId));
    m_parser.Setup(shell::UnitTypeToEditorDevice(static_cast<int>(typeId)), cmdSetMacroCmds_ID);
    m_presenter.SetCurrentLine(0);
}

bool TfrmMacroBuilder::MacroPresent(int number) {
    VARIANT_BOOL present = VARIANT_FALSE;
    shell::Check(Unit()->get_HasMacro(static_cast<short>(number), &present));
    return present != VARIANT_FALSE;
}

// Asks the unit for the stored name. A changed name still waiting in m_macroName does not show
// here until it is saved.
QString TfrmMacroBuilder::StoredName(int number) {
    com::Bstr name;
    shell::Check(Unit()->get_ChildLookup(kMacroGroup, static_cast<short>(number), &name));
    return shell::FromBstr(name);
}

// Fills both lists with the same captions, so row n - 1 is macro n in either, and makes macro 1
// current. It does not load the command lines; the caller runs ReloadCommandList afterwards.
void TfrmMacroBuilder::FillMacroLists() {
    FlagGuard loading(m_loading);
    {
        const QSignalBlocker blockList(lvMacroList);
        const QSignalBlocker blockCombo(cmbMacroID);
        lvMacroList->clear();
        cmbMacroID->clear();
        for (int n = 1; n <= kMacroCount; ++n) {
            const QString caption =
                MacroBuilderPresenter::MacroCaption(n, StoredName(n), MacroPresent(n));
            lvMacroList->addItem(caption);
            cmbMacroID->addItem(caption);
        }
    }
    MakeCurrent(1);
    RefreshCaptions(1);
    SelectInLists(1);
    SetModified(false);
}

// Binds the macro and takes over its number, name and description, but leaves the presenter's
// lines and the modified flag alone. Callers that show the macro follow with SelectInLists and
// ReloadCommandList, while SaveMacroAs relies on the lines staying.
void TfrmMacroBuilder::MakeCurrent(int number) {
    FlagGuard loading(m_loading);
    // ReleaseAndGetAddressOf lets go of the previous macro before the new one arrives. The number
    // changes only after the call has succeeded.
    shell::Check(
        Unit()->get_QVXMacro(static_cast<short>(number), m_macro.ReleaseAndGetAddressOf()));
    m_macroNo = number;
    if (shell::TQVXUnitItem* item = CurrentUnitItem()) {
        item->SetCurrentMacro(number);
    }
    com::Bstr name;
    shell::Check(m_macro->get_Name(&name));
    m_macroName = shell::FromBstr(name);
    com::Bstr description;
    shell::Check(m_macro->get_Description(&description));
    txtMacroDescription->setPlainText(shell::FromBstr(description));
}

// Macro 5 is row 4 in both lists. Numbers outside the filled list are ignored, so a call before
// the first load does nothing.
void TfrmMacroBuilder::RefreshCaptions(int number) {
    if (number < 1 || number > lvMacroList->count()) {
        return;
    }
    const QString caption =
        MacroBuilderPresenter::MacroCaption(number, StoredName(number), MacroPresent(number));
    lvMacroList->item(number - 1)->setText(caption);
    cmbMacroID->setItemText(number - 1, caption);
}

// Only moves the selection. With signals blocked it can put back a refused choice without starting
// actSelectMacroExecute again.
void TfrmMacroBuilder::SelectInLists(int number) {
    FlagGuard loading(m_loading);
    const QSignalBlocker blockList(lvMacroList);
    const QSignalBlocker blockCombo(cmbMacroID);
    lvMacroList->setCurrentRow(number - 1);
    cmbMacroID->setCurrentIndex(number - 1);
}

void TfrmMacroBuilder::ReloadCommandList() {
    m_presenter.ClearLines();
    LONG count = 0;
    shell::Check(m_macro->get_CommandCount(&count));
    for (int i = 1; i <= count; ++i) {
        com::Bstr line;
        shell::Check(m_macro->get_Command(static_cast<short>(i), &line));
        ParseInto(i, shell::FromBstr(line));
    }
    if (count == 0) {
        m_presenter.SetCurrentLine(0);
    }
    ShowLines();
}

// The parser writes its fields through OnSetArg to the current line, so that line must be set
// before Parse. A text the parser does not understand is kept as it is, so the command stays in
// the list.
void TfrmMacroBuilder::ParseInto(int line, const QString& text) {
    m_presenter.SetCurrentLine(line);
    if (!m_parser.Parse(text)) {
        m_presenter.KeepText(text);
    }
}

// Rebuilds every row from the presenter, which drops the selection; callers run ShowLineNumber
// next to restore it. Lines the presenter reports as read-only appear in the disabled text colour.
void TfrmMacroBuilder::ShowLines() {
    lvMacroDetail->setUpdatesEnabled(false);
    lvMacroDetail->clear();
    const QBrush readOnly = lvMacroDetail->palette().brush(QPalette::Disabled, QPalette::Text);
    int number = 1;
    for (const MacroBuilderPresenter::Line& line : m_presenter.Lines()) {
        QStringList texts{QString::number(number++)};
        texts += line.fields;
        auto* item = new QTreeWidgetItem(lvMacroDetail, texts);
        if (line.ReadOnly()) {
            for (int column = 0; column < item->columnCount(); ++column) {
                item->setForeground(column, readOnly);
            }
        }
    }
    lvMacroDetail->setUpdatesEnabled(true);
}

void TfrmMacroBuilder::ShowLineNumber() {
    const int line = m_presenter.CurrentLine();
    if (line >= 1 && line <= lvMacroDetail->topLevelItemCount()) {
        QTreeWidgetItem* item = lvMacroDetail->topLevelItem(line - 1);
        lvMacroDetail->setCurrentItem(item);
        item->setSelected(true);
        txtLineNumber->setText(QString::number(line));
    } else {
        lvMacroDetail->clearSelection();
        lvMacroDetail->setCurrentItem(nullptr);
        txtLineNumber->clear();
    }
}

void TfrmMacroBuilder::SetModified(bool modified) {
    if (m_presenter.SetModified(modified)) {
        btnSave->setEnabled(modified);
    }
}

// Without changes the answer is kNo and no question appears.
int TfrmMacroBuilder::SaveQuery() {
    if (!m_presenter.Modified()) {
        return MacroBuilderPresenter::kNo;
    }
    const int answer =
        m_context.prompter.MessageForm(QStringLiteral("Save changes to Macro %1?").arg(m_macroNo),
                                       QStringLiteral("Confirm"),
                                       shell::kMbYesNo | shell::kMbIconQuestion,
                                       true);
    // A dialog closed without either button counts as Cancel, so nothing is lost by it. Callers
    // compare the shell ids returned here with kYes, kNo and kCancel of the presenter, so the two
    // sets must keep equal values.
    return answer == shell::kIdYes || answer == shell::kIdNo ? answer : shell::kIdCancel;
}

// Does not check the result and so does not throw, which lets slots outside Run call it. Without a
// unit the answer is QUALITY_UNKNOWN.
int TfrmMacroBuilder::UnitQuality() {
    eQuality quality = QUALITY_UNKNOWN;
    if (Unit()) {
        Unit()->get_Quality(&quality);
    }
    return quality;
}

void TfrmMacroBuilder::UpdateStates() {
    const int quality = UnitQuality();
    UpdateEditorState(quality);
    UpdateListState(quality);
}

// The line buttons depend on the quality and on a real command in the editor. If reading the
// command fails it stays empty and counts as none, the same as kNoCommand.
void TfrmMacroBuilder::UpdateEditorState(int quality) {
    QString command;
    if (Unit()) {
        Run([&] { command = MacroCmdEditor->CurrentCmd(); });
    }
    const auto state =
        m_presenter.EditorStateFor(quality, !command.isEmpty() && command != kNoCommand);
    MacroCmdEditor->setEnabled(state.editor);
    btnAdd->setEnabled(state.add);
    btnInsert->setEnabled(state.insert);
    btnReplace->setEnabled(state.replace);
    btnDelete->setEnabled(state.remove);
}

void TfrmMacroBuilder::UpdateListState(int quality) {
    bool present = false;
    if (Unit() && m_macroNo > 0) {
        Run([&] { present = MacroPresent(m_macroNo); });
    }
    const auto state = m_presenter.ListStateFor(quality, present);
    lvMacroDetail->setEnabled(state.list);
    btnSave->setEnabled(state.save);
    btnSaveAs->setEnabled(state.saveAs);
    btnRun->setEnabled(state.run);
    // Printing also needs the entry point to be set; calling an empty std::function would throw.
    btnPrint->setEnabled(state.print && static_cast<bool>(m_context.entryPoints.PrintMacroDetail));
    btnRecord->setEnabled(state.record);
}

// Takes a row from 0, while m_macroNo counts from 1: with macro 3 current, row 2 is ignored and
// row 4 leads to macro 5. The list has already moved to the new row when this runs, so each
// refusal must select the old macro again.
void TfrmMacroBuilder::actSelectMacroExecute(int index) {
    if (!Unit() || index == m_macroNo - 1 || index < 0 || index >= kMacroCount) {
        return;
    }
    // The question goes in as a callback, so the presenter decides whether it is asked at all.
    // SelectionRestored tells it that a cancelled switch has been undone.
    const int answer = m_presenter.SwitchAnswer([this] { return SaveQuery(); });
    if (answer == MacroBuilderPresenter::kYes) {
        if (!SaveMacro()) {
            SelectInLists(m_macroNo);
            return;
        }
        RefreshCaptions(m_macroNo);
    } else if (answer == MacroBuilderPresenter::kNo) {
        SetModified(false);
    } else {
        SelectInLists(m_macroNo);
        m_presenter.SelectionRestored();
        return;
    }
    const bool modified = m_presenter.Modified();
    MakeCurrent(index + 1);
    RefreshCaptions(m_macroNo);
    SelectInLists(m_macroNo);
    ReloadCommandList();
    m_presenter.SetCurrentLine(m_presenter.LineCount() > 0 ? 1 : 0);
    ShowLineNumber();
    SetModified(modified);
    UpdateStates();
}

// Shows a macro together with lines not yet committed to it, and marks it modified so that they
// can be saved. The lines must be read into the working copy before the rollback takes them out of
// the macro. Unlike actSelectMacroExecute, it does not ask about earlier edits.
void TfrmMacroBuilder::SelectMacro(int number) {
    if (!Unit() || number < 1 || number > kMacroCount) {
        return;
    }
    MakeCurrent(number);
    RefreshCaptions(number);
    SelectInLists(number);
    ReloadCommandList();
    m_presenter.SetCurrentLine(m_presenter.LineCount() > 0 ? 1 : 0);
    if (m_presenter.CurrentLine() == 0) {
        MacroCmdEditor->SetCurrentCmd(kNoCommand);
    }
    ShowLineNumber();
    SetModified(true);
    UpdateStates();
    // The recording's lines leave the macro: they reach it only when saved.
    QVXListener.SuspendDataHandler(true);
    // The result is kept and checked only after the handler is back on. Throwing in between would
    // leave the listener suspended, and later changes would go unnoticed.
    const HRESULT rolledBack = m_macro->RollBack();
    QVXListener.SuspendDataHandler(false);
    shell::Check(rolledBack);
    lvMacroDetail->header()->viewport()->update();
}

// Offers the working lines to the service one by one and the new line last, passing the same
// `used` through all calls: three lines and a new one make four calls, fewer when one does not
// fit. An empty macro takes its first line without asking.
bool TfrmMacroBuilder::CheckMacroSpace(const QString& line) {
    if (m_presenter.LineCount() == 0) {
        return true;
    }
    LONG used = 0;
    VARIANT_BOOL fits = VARIANT_FALSE;
    for (int i = 1; i <= m_presenter.LineCount(); ++i) {
        shell::Check(m_macro->MacroSpace(&used, m_presenter.LineTextOf(i).toStdU16String(), &fits));
        if (fits == VARIANT_FALSE) {
            return false;
        }
    }
    shell::Check(m_macro->MacroSpace(&used, line.toStdU16String(), &fits));
    return fits != VARIANT_FALSE;
}

// Empty when the editor holds no command or when the line would make the macro call itself, such
// as macro 5 running macro 5 on this unit. The second case shows its message here, so callers just
// return.
std::optional<QString> TfrmMacroBuilder::EditorLine() {
    const QString command = MacroCmdEditor->CurrentCmd();
    if (command.isEmpty() || command == kNoCommand) {
        return std::nullopt;
    }
    const QString line = MacroCmdEditor->CmdString();
    if (MacroBuilderPresenter::IsSelfCall(
            command, MacroCmdEditor->Arg0(), m_macroNo, line, m_unitLetter, m_deviceId)) {
        ShowError(QStringLiteral("Attempting to have macro %1 call itself.").arg(m_macroNo));
        return std::nullopt;
    }
    return line;
}

// ShowLines creates new rows, so ShowLineNumber has to come after it to select the current line
// again.
void TfrmMacroBuilder::AfterLineOperation() {
    ShowLines();
    RefreshCaptions(m_macroNo);
    ShowLineNumber();
    UpdateStates();
}

void TfrmMacroBuilder::actAddExecute() {
    const std::optional<QString> line = EditorLine();
    if (!line) {
        return;
    }
    if (!CheckMacroSpace(*line)) {
        ShowError(QStringLiteral("The current macro is out of space for this command."));
        return;
    }
    ParseInto(m_presenter.LineCount() + 1, *line);
    SetModified(true);
    AfterLineOperation();
}

void TfrmMacroBuilder::actInsertExecute() {
    const std::optional<QString> line = EditorLine();
    const int at = m_presenter.CurrentLine();
    // The test of `line` comes first, so InsertEmpty does not run, and leaves no blank line
    // behind, when the editor has nothing to insert.
    if (!line || !m_presenter.InsertEmpty(at)) {
        return;
    }
    ParseInto(at, *line);
    SetModified(true);
    AfterLineOperation();
}

void TfrmMacroBuilder::actReplaceExecute() {
    const std::optional<QString> line = EditorLine();
    const int at = m_presenter.CurrentLine();
    // The current line is 0 when none is selected, and then there is nothing to replace.
    if (!line || at < 1 || at > m_presenter.LineCount()) {
        return;
    }
    ParseInto(at, *line);
    SetModified(true);
    AfterLineOperation();
}

void TfrmMacroBuilder::actDeleteExecute() {
    if (!m_presenter.DeleteCurrent()) {
        return;
    }
    SetModified(true);
    AfterLineOperation();
}

// Comes straight from the list's drop event, so it goes through Run as the button handlers do.
void TfrmMacroBuilder::DetailDropped(int from, int onto) {
    Run([this, from, onto] { DropLine(from, onto); });
}

void TfrmMacroBuilder::DropLine(int from, int onto) {
    if (!m_presenter.DropLine(from, onto)) {
        return;
    }
    SetModified(true);
    ShowLines();
    ShowLineNumber();
    UpdateStates();
}

void TfrmMacroBuilder::actLoadMacroCommandExecute() {
    QTreeWidgetItem* item = lvMacroDetail->currentItem();
    if (!item) {
        return;
    }
    m_presenter.SetCurrentLine(lvMacroDetail->indexOfTopLevelItem(item) + 1);
    // The editor cannot hold a line its set does not offer: it keeps what it has.
    if (!m_presenter.IsReadOnly(m_presenter.CurrentLine())) {
        MacroCmdEditor->SetCmdString(m_presenter.LineTextOf(m_presenter.CurrentLine()));
    }
    ShowLineNumber();
    UpdateEditorState(UnitQuality());
}

// True also when there is nothing to save, so callers can go on. Clearing the macro and writing
// name, description and lines happen in one transaction, so a failure midway does not leave half a
// macro. The copy is cleared of its modified flag only after the commit.
bool TfrmMacroBuilder::SaveMacro() {
    if (!m_presenter.Modified() || !m_macro) {
        return true;
    }
    bool begun = false;
    try {
        shell::Check(m_macro->BeginTrans());
        begun = true;
        shell::Check(m_macro->Clear());
        shell::Check(m_macro->put_Name(m_macroName.toStdU16String()));
        shell::Check(m_macro->put_Description(txtMacroDescription->toPlainText().toStdU16String()));
        for (int i = 1; i <= m_presenter.LineCount(); ++i) {
            const QString text = m_presenter.LineTextOf(i);
            // Lines without text are left out, so the stored macro can have fewer lines than the
            // list.
            if (!text.isEmpty()) {
                shell::Check(m_macro->AddCommand(text.toStdU16String(), -1));
            }
        }
        shell::Check(m_macro->Commit());
    } catch (const shell::ServiceError& error) {
        // The edits stay in the working copy, still modified, so a line too many is not the
        // end of the operator's work.
        if (begun) {
            // The rollback runs only when the transaction had begun, with the listener suspended
            // so that its notice does not reach this view. Its own result is not looked at,
            // because the operator needs the error that stopped the save.
            QVXListener.SuspendDataHandler(true);
            m_macro->RollBack();
            QVXListener.SuspendDataHandler(false);
        }
        ShowError(error.Description());
        return false;
    }
    SetModified(false);
    VARIANT_BOOL hasComm = VARIANT_FALSE;
    Unit()->get_HasComm(&hasComm);
    UpdateListState(hasComm != VARIANT_FALSE ? UnitQuality() : 1);
    // Tells other listeners about the new contents. This view is suspended meanwhile, or it would
    // load again what it has just written. The result is checked after resuming, so a failure
    // cannot leave the listener suspended.
    QVXListener.SuspendDataHandler(true);
    const HRESULT announced = m_macro->FireDataChanged(PRP_QVXMACRO);
    QVXListener.SuspendDataHandler(false);
    shell::Check(announced);
    RefreshCaptions(m_macroNo);
    return true;
}

// Saving macro 3 as 7 binds macro 7 and writes the lines of 3 into it, and the view stays on 7.
// MakeCurrent replaces name and description with those of the target, so both are copied before
// and put back after. The lines stay in the presenter. The flag is set first because SaveMacro
// skips an unmodified macro.
void TfrmMacroBuilder::SaveMacroAs(int number) {
    if (number < 1 || number > kMacroCount) {
        return;
    }
    SetModified(true);
    const QString name = m_macroName;
    const QString description = txtMacroDescription->toPlainText();
    MakeCurrent(number);
    m_macroName = name;
    {
        FlagGuard loading(m_loading);
        txtMacroDescription->setPlainText(description);
    }
    if (SaveMacro()) {
        RefreshCaptions(number);
    }
    SelectInLists(number);
    UpdateStates();
}

void TfrmMacroBuilder::actSaveAsMacroExecute() {
    QStringList captions;
    for (int k = 0; k < lvMacroList->count(); ++k) {
        captions << lvMacroList->item(k)->text();
    }
    TMacroSelectForm form(m_ui, captions, this);
    form.SetMacroNumber(m_macroNo);
    if (form.exec() == QDialog::Accepted) {
        SaveMacroAs(form.MacroNumber());
    }
}

// Changes only the working name; the unit gets it with the next SaveMacro. An unchanged name does
// not mark the macro as modified.
void TfrmMacroBuilder::ChangeMacroName(const QString& name) {
    if (name == m_macroName) {
        return;
    }
    SetModified(true);
    m_macroName = name;
    RefreshCaptions(m_macroNo);
    UpdateListState(UnitQuality());
}

void TfrmMacroBuilder::actChgMacroNameExecute() {
    TObjectNameFrm form(m_ui, this);
    form.setWindowTitle(QStringLiteral("Macro Name"));
    form.lblMessage->setText(QStringLiteral("Enter Macro name"));
    form.SetObjectName(m_macroName);
    if (form.exec() == QDialog::Accepted) {
        ChangeMacroName(form.ObjectName());
    }
}

// Empties lines, name and description in the working copy and saves at once, so after the
// confirmation there is no second question. The modified flag must be set before SaveMacro, which
// otherwise writes nothing.
void TfrmMacroBuilder::actDeleteMacroExecute() {
    const int answer = m_context.prompter.MessageForm(
        QStringLiteral("All data including the name and discription will be lost.\r"
                       "Delete the contents of this macro?"),
        QStringLiteral("Warning"),
        shell::kMbYesNo | shell::kMbIconWarning,
        true);
    if (answer != shell::kIdYes) {
        return;
    }
    m_presenter.ClearLines();
    {
        FlagGuard loading(m_loading);
        txtMacroDescription->clear();
    }
    m_macroName.clear();
    SetModified(true);
    ShowLines();
    ShowLineNumber();
    SaveMacro();
    RefreshCaptions(m_macroNo);
    UpdateStates();
}

// Execute runs what the unit holds and not the working copy. That is why the stored macro is
// tested for presence and unsaved edits are settled by CanLeave first; Cancel or a failed save
// stops the run.
void TfrmMacroBuilder::actRunMacroExecute() {
    if (!MacroPresent(m_macroNo)) {
        ShowError(QStringLiteral("No commands to execute in Macro %1.").arg(m_macroNo));
        return;
    }
    if (CanLeave()) {
        shell::Check(m_macro->Execute());
    }
}

// Hands over to the main window's recorder action and does nothing in any other window.
void TfrmMacroBuilder::actRecordMacroExecute() {
    if (auto* main = dynamic_cast<shell::TfrmMain*>(window())) {
        main->Action(shell::MainAction::MacroMacroRecorder)->trigger();
    }
}

void TfrmMacroBuilder::cmdPrintMacroClick() {
    if (m_context.entryPoints.PrintMacroDetail && Unit()) {
        m_context.entryPoints.PrintMacroDetail(*Unit(), m_macroNo);
    }
}

// The export works on m_macro, so unsaved edits are settled first. The tree is read again
// afterwards because a new object file may be in the folder.
void TfrmMacroBuilder::actExportMacroObjectExecute() {
    if (!m_context.entryPoints.ShowExportChannel || !CanLeave()) {
        return;
    }
    m_context.entryPoints.ShowExportChannel(*m_macro, 0);
    RefreshObjectTree();
}

// Names an object only when its file can be imported: object files are in use, the name is allowed
// and the file exists. The name is tested before the path is built from it.
std::optional<QString> TfrmMacroBuilder::DraggedObject(const QMimeData* data) const {
    std::optional<QString> name = shell::ImportObjectFromMime(data);
    if (!name || m_objectExtension.isEmpty() ||
        !MacroBuilderPresenter::IsAllowedObjectName(*name) || !QFile::exists(ObjectPath(*name))) {
        return std::nullopt;
    }
    return name;
}

// A name "Intro" and an extension "abc" give "Intro.abc" in the object folder. The name goes into
// the path unchanged, so callers test it with IsAllowedObjectName beforehand.
QString TfrmMacroBuilder::ObjectPath(const QString& name) const {
    return QDir(m_objectFolder).filePath(name + QStringLiteral(".") + m_objectExtension);
}

void TfrmMacroBuilder::ImportMacroObject(const QString& name) {
    // Lines composed for an empty macro are as much work to lose as a stored macro.
    if (MacroPresent(m_macroNo) || m_presenter.Modified()) {
        const int answer =
            m_context.prompter.MessageForm(QStringLiteral("Overwrite current macro?"),
                                           QStringLiteral("Warning"),
                                           shell::kMbYesNo | shell::kMbIconWarning,
                                           true);
        if (answer != shell::kIdYes) {
            return;
        }
    }
    // Tested again although DraggedObject has done so: the menu comes here without that test, and
    // the file of a queued drop may have gone in the meantime.
    if (!MacroBuilderPresenter::IsAllowedObjectName(name) || m_objectExtension.isEmpty()) {
        return;
    }
    const QString path = ObjectPath(name);
    if (!QFile::exists(path)) {
        return;
    }
    shell::Check(m_macro->OpenDocument(path.toStdU16String(), VARIANT_FALSE, VARIANT_FALSE));
    // The file was opened into the macro itself, so name, description and lines are read back from
    // there. View and macro then agree, which is why the modified flag ends as false.
    MakeCurrent(m_macroNo);
    RefreshCaptions(m_macroNo);
    ReloadCommandList();
    m_presenter.SetCurrentLine(m_presenter.LineCount() > 0 ? 1 : 0);
    if (m_presenter.CurrentLine() == 0) {
        MacroCmdEditor->SetCurrentCmd(kNoCommand);
    }
    ShowLineNumber();
    SetModified(false);
    UpdateStates();
}

// Reads the folder again and selects the file that was selected before, or the root when it is
// gone. The selected text is copied first, since clear() deletes the items. After a rename the
// item already carries the new name, so the renamed file stays selected.
void TfrmMacroBuilder::RefreshObjectTree() {
    FlagGuard loading(m_loading);
    const QTreeWidgetItem* selected = tvwObjects->currentItem();
    const QString remembered = selected ? selected->text(0) : QString();
    tvwObjects->clear();
    // The tree pictures of the root and of an object file.
    constexpr int kRootImage = 28;
    constexpr int kObjectImage = 36;
    const shell::TreeImages& images = m_context.TreeImageList();
    auto* root = new QTreeWidgetItem(tvwObjects, {QStringLiteral("Macro Objects")});
    root->setIcon(0, images.Image(kRootImage));
    QTreeWidgetItem* toSelect = root;
    if (!m_objectExtension.isEmpty()) {
        const QStringList files =
            QDir(m_objectFolder)
                .entryList({QStringLiteral("*.") + m_objectExtension}, QDir::Files, QDir::Name);
        // QDir's name filter ignores case by default, so the loop compares the extension once more
        // with its exact case.
        for (const QString& file : files) {
            // Only this model's files: the extension's letter names the model.
            if (!file.endsWith(QStringLiteral(".") + m_objectExtension)) {
                continue;
            }
            // Cuts off the extension and its dot: with "abc" four characters go, and "Intro.abc"
            // becomes "Intro".
            const QString name = file.chopped(m_objectExtension.size() + 1);
            auto* node = new QTreeWidgetItem(root, {name});
            node->setIcon(0, images.Image(kObjectImage));
            // Keeps the file's name beside the visible text, so that after an edit the itemChanged
            // handler still knows which file to rename.
            node->setData(0, Qt::UserRole, name);
            node->setFlags(node->flags() | Qt::ItemIsEditable);
            if (name == remembered && toSelect == root) {
                toSelect = node;
            }
        }
        if (root->childCount() > 0) {
            root->setExpanded(true);
        }
    }
    tvwObjects->setCurrentItem(toSelect);
}

// False leaves the file as it was and makes the itemChanged handler restore the old text.
// QFile::rename does not overwrite, so a name already in use fails too, as does one longer than 30
// characters.
bool TfrmMacroBuilder::RenameObject(const QString& oldName, const QString& newName) {
    if (!MacroBuilderPresenter::IsAllowedObjectName(newName) || newName.size() > 30 ||
        !MacroBuilderPresenter::IsAllowedObjectName(oldName)) {
        return false;
    }
    const QString from = ObjectPath(oldName);
    if (!QFile::exists(from) || !QFile::rename(from, ObjectPath(newName))) {
        return false;
    }
    RefreshObjectTree();
    return true;
}

void TfrmMacroBuilder::DeleteObject(const QString& name) {
    const int answer = m_context.prompter.MessageForm(QStringLiteral("Delete %1?").arg(name),
                                                      QStringLiteral("Confirm"),
                                                      shell::kMbYesNo | shell::kMbIconQuestion,
                                                      true);
    if (answer != shell::kIdYes || !MacroBuilderPresenter::IsAllowedObjectName(name)) {
        return;
    }
    shell::DeleteObjectFile(m_context.prompter, ObjectPath(name));
    tvwObjects->clearSelection();
    // Reads the folder again, so the tree shows what is really there whether or not the file was
    // deleted.
    RefreshObjectTree();
}

// A right click first selects the node under the pointer. The root and the empty area get no menu,
// since there is no file to act on.
void TfrmMacroBuilder::TreeMenu(const QPoint& at) {
    QTreeWidgetItem* node = tvwObjects->itemAt(at);
    if (node) {
        tvwObjects->setCurrentItem(node);
    }
    if (!node || !node->parent()) {
        return;
    }
    const QString name = node->text(0);
    // Removes the actions of the previous node; the menu owns them, so they are deleted and their
    // connections end with them.
    m_treeMenu->clear();
    connect(m_treeMenu->addAction(QStringLiteral("Import as Object")),
            &QAction::triggered,
            this,
            [this, name] { Run([this, name] { ImportMacroObject(name); }); });
    m_treeMenu->addSeparator();
    // Only opens the in-place editor. The file is renamed by the itemChanged handler once the edit
    // is finished.
    connect(m_treeMenu->addAction(QStringLiteral("Rename Object")),
            &QAction::triggered,
            this,
            [this, node] { tvwObjects->editItem(node, 0); });
    connect(m_treeMenu->addAction(QStringLiteral("Delete Object")),
            &QAction::triggered,
            this,
            [this, name] { Run([this, name] { DeleteObject(name); }); });
    m_treeMenu->popup(tvwObjects->viewport()->mapToGlobal(at));
}

// Shows the name of the macro or preset the command refers to as the text of argument 1, and
// leaves other commands alone. The number of a macro is in Arg0, that of a preset in the channel.
// With a selected site the name is looked up for the unit type and device id set in the editor.
void TfrmMacroBuilder::ShowPresetMacroName() {
    const QString command = MacroCmdEditor->CurrentCmd();
    const bool isMacro = command == QStringLiteral("MACRO");
    if (!isMacro && command != QStringLiteral("PRESET")) {
        return;
    }
    const int unitType = shell::EditorDeviceToUnitType(MacroCmdEditor->CurrentUnitType());
    const int deviceId = shell::ParseTargetIndex(MacroCmdEditor->CurrentDID());
    const int index =
        ParsedOrOne(isMacro ? MacroCmdEditor->Arg0() : MacroCmdEditor->CurrentChannel());
    QString name;
    auto* main = dynamic_cast<shell::TfrmMain*>(window());
    const shell::TQVXSiteItem* site = main ? main->SiteMan().SelectedSite() : nullptr;
    if (site) {
        name = shell::LookupPresetMacroName(*site, unitType, deviceId, isMacro, index);
    } else if (Unit()) {
        // Outside a main window the bound unit is the only one at hand.
        com::Bstr stored;
        shell::Check(Unit()->get_ChildLookup(
            isMacro ? kMacroGroup : kPresetGroup, static_cast<short>(index), &stored));
        name = shell::FromBstr(stored);
    }
    MacroCmdEditor->ShowArgText(1, name);
}

// Asks the editor for the command line only when it holds a real command; otherwise the preview
// shows kNoCommand.
void TfrmMacroBuilder::ShowCommandPreview() {
    const QString command = MacroCmdEditor->CurrentCmd();
    txtCmdString->setText(command.isEmpty() || command == kNoCommand ? kNoCommand
                                                                     : MacroCmdEditor->CmdString());
}

// The notice's channel is the macro number. Without unsaved edits the view moves to the macro that
// changed: a change to macro 7 while 3 is shown brings up 7 with its lines. Other properties are
// ignored.
void TfrmMacroBuilder::DataChanged(const shell::ListenerNotice& notice, ePropertyOrd propertyOrd) {
    if (propertyOrd != PRP_ALL && propertyOrd != PRP_QVXMACRO) {
        return;
    }
    const int number = notice.channel;
    // Unsaved edits stay: a notice only refreshes what the captions show.
    if (m_presenter.Modified() || number < 1 || number > kMacroCount) {
        RefreshCaptions(m_macroNo);
        if (number >= 1 && number <= kMacroCount) {
            RefreshCaptions(number);
        }
        return;
    }
    MakeCurrent(number);
    RefreshCaptions(number);
    SelectInLists(number);
    ReloadCommandList();
    ShowLineNumber();
    UpdateStates();
}

}  // namespace tools
