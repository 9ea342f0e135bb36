/*
 * Edits the AV device database: a tree of types, microphone categories and devices, beside the
 * fields, gains and filters of the chosen device. Choosing a node leads through NodeChanged and
 * ShowNode to ShowDevice, which copies the stored row into the controls; saving goes the other
 * way, from ReadControls through the presenter to the store, and then rebuilds the tree. The
 * presenter holds the editing, new, browsing and read-only states, and UpdateActions follows them.
 * Controls filled by code run under its UpdateGuard, while m_pingPong and m_nodeUpdate stop
 * coupled controls from answering each other.
 */
#include "console/diagnostics/database_builder_av_objects.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValidator>
#include <cmath>
#include <map>

#include "console/diagnostics/av_device_rename.h"
#include "console/diagnostics/database_export_prompt.h"
#include "console/diagnostics/tree_selection_colours.h"
#include "console/processing/filter/filter_item.h"
#include "console/processing/filter/filter_node.h"
#include "console/processing/filter/filter_plot.h"
#include "console/shell/console_context.h"
#include "console/shell/controls/min_max_slider.h"
#include "console/shell/controls/multi_position_switch.h"
#include "console/shell/controls/spin_edit.h"
#include "console/shell/dll_res.h"
#include "console/shell/service_binding.h"
#include "console/shell/service_error.h"
#include "console/shell/sqlite_connection.h"
#include "console/shell/system_settings.h"
#include "platform/text/code_page.h"
#include "service/idl/input_interfaces.h"

namespace diagnostics {

namespace {

using controls::TvnMinMaxSlider;
using controls::TvnSpinEdit;
using processing::TQVX2FilterNode;

// Together these two roles hold a tree item's NodeRef: its kind, and the type code, category code
// or device id. RefOf reads them back.
constexpr int kKindRole = Qt::UserRole;
constexpr int kValueRole = Qt::UserRole + 1;
// PEQ and notch are the two types for which the Q, bandwidth and gain rows are shown.
constexpr int kPeqType = 6;
constexpr int kNotchType = 11;
constexpr std::uint32_t kMicrophonePlotColor = 0x00FF00;  // green
// The plot's limit and the starting point of the "Filters Remaining" text: with one node in the
// plot it reads 3.
constexpr int kMaxNodes = 4;
// The tree's picture of each device type 1 to 6, by its number in the resource file.
constexpr std::array<int, 6> kTypeBitmaps{184, 186, 181, 180, 183, 179};

// The gain rows from the top: 9, 6, 3 and 1 feet; the 1-foot row is the last.
struct GainRowColumns {
    // `label` is the text shown on the row; the other three are column names passed to Col, so
    // their spelling must match the device table exactly.
    const char* label;
    const char* use;
    const char* fine;
    const char* coarse;
};

constexpr std::array<GainRowColumns, 4> kGainRows{{
    {"9'", "dp_gain_use9", "dp_gain_fine9", "dp_gain_course9"},
    {"6'", "dp_gain_use6", "dp_gain_fine6", "dp_gain_course6"},
    {"3'", "dp_gain_use3", "dp_gain_fine3", "dp_gain_course3"},
    {"1'", "dp_gain_use1", "dp_gain_fine1", "dp_gain_course1"},
}};
// The row that the shared coarse switch and fine slider serve whenever the form is shown.
constexpr int kOneFootRow = 3;

// `type` travels as the combo box item's data, so code finds an entry by type and not by its
// position or name.
struct FilterTypeItem {
    const char* name;
    int type;
};

constexpr std::array<FilterTypeItem, 5> kFilterTypes{
    {{"All Pass", 1}, {"Low Pass", 2}, {"High Pass", 3}, {"Notch", kNotchType}, {"PEQ", kPeqType}}};

// `name` must be a column of the device table: the index is taken from the optional without a
// test.
std::size_t Col(const char* name) {
    return static_cast<std::size_t>(*DeviceColumnIndex(QLatin1String(name)));
}

// Name, manufacturer and model take only characters of the service's code page, so every
// row exports exactly.
class CodePageValidator final : public QValidator {
  public:
    using QValidator::QValidator;

    // Each character is converted to the code page and back, and must come back unchanged.
    // Invalid, rather than Intermediate, makes the line edit refuse the character as it is
    // entered.
    State validate(QString& input, int& /*pos*/) const override {
        for (const QChar c : input) {
            if (AnsiToWide(WideToAnsi(c.unicode())) != c.unicode()) {
                return Invalid;
            }
        }
        return Acceptable;
    }
};

QLineEdit* DeviceTextEdit(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setMaxLength(kDeviceTextLength);
    edit->setValidator(new CodePageValidator(edit));
    return edit;
}

}  // namespace

TfrmDatabaseBuilderAVObjects::TfrmDatabaseBuilderAVObjects(shell::ConsoleContext& context,
                                                           QWidget* owner)
    : shell::TfrmQVXForm(context.SystemSettings().UserInterface(), owner),
      m_context(context),
      m_store(context.SystemSettings().Database()),
      m_presenter(m_store, context.prompter, *this, context.directories.DataDir()) {
    setWindowTitle(QStringLiteral("AV Devices"));
    // UpdateActions reaches buttons and labels that BuildForm creates, so the presenter's state
    // must not change before the form is built.
    m_presenter.OnStateChanged = [this] { UpdateActions(); };
    // A negative percentage means that nothing is running and hides the bar; 0 already shows it.
    m_presenter.OnProgress = [this](int percent) {
        m_progress->setVisible(percent >= 0);
        if (percent >= 0) {
            m_progress->setValue(percent);
        }
    };
    // BuildForm comes first, because BindMicrophone needs the plot and the filter panel. The tree
    // is not filled here but at the first showEvent, by which time the icons and types are loaded.
    BuildForm();
    LoadTypeIcons();
    BindMicrophone();
    m_types = m_store.Types();
    // The code goes in as item data, so a stored subtype is matched with findData whatever the
    // order of the categories.
    for (const DeviceCode& category : m_store.Categories(kMicrophone)) {
        m_cmbCategory->addItem(category.name, category.code);
    }
}

// Left to Qt, the plot would be deleted with the other child widgets in the base class destructor,
// which runs after this class's own members, m_mic among them, are gone.
TfrmDatabaseBuilderAVObjects::~TfrmDatabaseBuilderAVObjects() {
    // The plot's nodes hold the microphone's filter objects: the plot goes first.
    delete m_plot;
    m_plot = nullptr;
}

// Without the resource file the icons stay empty and the tree shows text alone.
void TfrmDatabaseBuilderAVObjects::LoadTypeIcons() {
    if (!m_context.dllRes) {
        return;
    }
    for (std::size_t i = 0; i < kTypeBitmaps.size(); ++i) {
        m_typeIcons[i] = QIcon(m_context.dllRes->LoadBitmap(kTypeBitmaps[i]));
    }
}

// Type codes count from 1 and the array from 0, so type 1 takes entry 0. A code outside the array
// gets an empty icon.
QIcon TfrmDatabaseBuilderAVObjects::TypeIcon(int type) const {
    return type >= 1 && type <= static_cast<int>(m_typeIcons.size())
               ? m_typeIcons[static_cast<std::size_t>(type - 1)]
               : QIcon();
}

// Builds the widgets from top to bottom: the button bar, the tree, the heading and fields, the
// device sheets and the progress bar. The final UpdateActions looks up the buttons and the edit
// label, so it must stay after them.
void TfrmDatabaseBuilderAVObjects::BuildForm() {
    const shell::TUserInterface& ui = m_context.SystemSettings().UserInterface();
    auto* root = new QVBoxLayout(this);

    auto* bar = new QHBoxLayout;

    // A null action means the button is connected by hand below: actSaveExecute returns bool and
    // does not fit the pointer type, and Report calls an entry point of the console.
    const struct {
        const char* name;
        const char* text;
        const char* hint;
        void (TfrmDatabaseBuilderAVObjects::*action)();
    } buttons[] = {
        {"actNew",
         "New",
         "Add an AV object to the database",
         &TfrmDatabaseBuilderAVObjects::actNewExecute},
        {"actSave", "Save", "Save changes to the current AV object to the database", nullptr},
        {"actCancel",
         "Cancel",
         "Cancel changes to the current AV object",
         &TfrmDatabaseBuilderAVObjects::actCancelExecute},
        {"actDelete",
         "Delete",
         "Delete the current AV object from the database",
         &TfrmDatabaseBuilderAVObjects::actDeleteExecute},
        {"actReport", "Report", "Generate report of the AV objects", nullptr},
        {"actExport",
         "Export",
         "Exports single AV device",
         &TfrmDatabaseBuilderAVObjects::actExportExecute},
        {"actImport",
         "Import",
         "Imports single AV device",
         &TfrmDatabaseBuilderAVObjects::actImportExecute},
        {"actUpload",
         "Upload All Devices",
         "Save the database to a file",
         &TfrmDatabaseBuilderAVObjects::actUploadExecute},
        {"actDownload",
         "Download All Devices",
         "Load a database previously stored to a file",
         &TfrmDatabaseBuilderAVObjects::actDownloadExecute},
    };

    // The object names matter: Button finds the buttons by them when UpdateActions enables or
    // disables them.
    for (const auto& b : buttons) {
        auto* button = new QPushButton(QLatin1String(b.text), this);
        button->setObjectName(QLatin1String(b.name));
        button->setToolTip(QLatin1String(b.hint));
        bar->addWidget(button);
        if (b.action) {
            connect(button, &QPushButton::clicked, this, b.action);
        }
    }
    connect(&Button(QStringLiteral("actSave")), &QPushButton::clicked, this, [this] {
        actSaveExecute();
    });
    connect(&Button(QStringLiteral("actReport")), &QPushButton::clicked, this, [this] {
        // Tested at the click as well, since the entry point is filled from outside this form.
        if (m_context.entryPoints.PrintAVDevices) {
            m_context.entryPoints.PrintAVDevices();
        }
    });
    bar->addStretch();
    root->addLayout(bar);

    auto* body = new QHBoxLayout;
    m_tvwObject = new QTreeWidget(this);
    m_tvwObject->setObjectName(QStringLiteral("tvwObject"));
    m_tvwObject->setHeaderHidden(true);
    m_tvwObject->setFixedWidth(200);
    ApplyTreeSelectionColours(*m_tvwObject, ui);
    // Each change of the current item ends in NodeChanged, also one made by code. Places that must
    // move the selection without the save question block the tree's signals.
    connect(m_tvwObject,
            &QTreeWidget::currentItemChanged,
            this,
            &TfrmDatabaseBuilderAVObjects::NodeChanged);
    body->addWidget(m_tvwObject);

    auto* right = new QVBoxLayout;
    m_pnlHeading = new QWidget(this);
    m_pnlHeading->setObjectName(QStringLiteral("pnlHeading"));
    m_pnlHeading->setAutoFillBackground(true);
    QPalette heading = m_pnlHeading->palette();
    heading.setColor(QPalette::Window, shell::ColorFromBgr(ui.CaptionColor));
    heading.setColor(QPalette::WindowText, Qt::white);
    m_pnlHeading->setPalette(heading);
    // Lets eventFilter see mouse presses on the heading, where it looks for the master edit
    // gesture.
    m_pnlHeading->installEventFilter(this);
    auto* headingRow = new QHBoxLayout(m_pnlHeading);
    auto* title = new QLabel(QStringLiteral("AV Device Properties"), m_pnlHeading);
    m_lblMasterEdit = new QLabel(QStringLiteral(" Master Edit "), m_pnlHeading);
    m_lblEdit = new QLabel(QStringLiteral(" Edit"), m_pnlHeading);
    m_lblReadOnly = new QLabel(QStringLiteral(" ReadOnly"), m_pnlHeading);
    m_ckbReadOnly = new QCheckBox(QStringLiteral("ReadOnly"), m_pnlHeading);
    for (QWidget* w : std::initializer_list<QWidget*>{
             title, m_lblMasterEdit, m_lblEdit, m_lblReadOnly, m_ckbReadOnly}) {
        // Clicks pass through the title and the state labels to the heading panel, where the event
        // filter is installed; only the check box takes its own clicks.
        w->setAttribute(Qt::WA_TransparentForMouseEvents, w != m_ckbReadOnly);
        headingRow->addWidget(w);
    }
    headingRow->insertStretch(1);
    m_lblMasterEdit->hide();
    m_lblEdit->hide();
    m_lblReadOnly->hide();
    m_ckbReadOnly->hide();
    // A toggle counts as an edit, so code that only displays the stored flag blocks the box's
    // signals first.
    connect(m_ckbReadOnly, &QCheckBox::toggled, this, [this] { Edited(); });
    right->addWidget(m_pnlHeading);

    auto* fields = new QGridLayout;
    m_edtType = new QLineEdit(this);
    m_edtType->setReadOnly(true);
    m_cmbCategory = new QComboBox(this);
    m_edtName = DeviceTextEdit(this);
    m_edtName->setObjectName(QStringLiteral("edtName"));
    m_edtManufacturer = DeviceTextEdit(this);
    m_edtModel = DeviceTextEdit(this);
    m_edtPrice = new QLineEdit(QStringLiteral("0.00"), this);
    m_edtPrice->setValidator(new QDoubleValidator(0, 1e9, 2, m_edtPrice));
    const std::pair<const char*, QWidget*> rows[] = {{"Type", m_edtType},
                                                     {"Category", m_cmbCategory},
                                                     {"Name", m_edtName},
                                                     {"Manufacturer", m_edtManufacturer},
                                                     {"Model", m_edtModel},
                                                     {"Price", m_edtPrice}};
    int r = 0;
    for (const auto& [label, widget] : rows) {
        // Two label and field pairs share a grid row: Manufacturer, with r = 3, goes to row 1, its
        // label in column 2 and its field in column 3.
        fields->addWidget(new QLabel(QLatin1String(label), this), r / 2, (r % 2) * 2);
        fields->addWidget(widget, r / 2, (r % 2) * 2 + 1);
        ++r;
    }
    // The name has its own presenter call, unlike the other fields. textEdited fires for typing
    // only, so setText from ShowDevice does not count as an edit.
    connect(m_edtName, &QLineEdit::textEdited, this, [this] { m_presenter.NameEdited(); });
    for (QLineEdit* edit : {m_edtManufacturer, m_edtModel, m_edtPrice}) {
        connect(edit, &QLineEdit::textEdited, this, [this] { Edited(); });
    }
    // `activated` is sent for the user's choice, not for setCurrentIndex. The new category then
    // decides whether the push to talk controls are shown.
    connect(m_cmbCategory, &QComboBox::activated, this, [this] {
        Edited();
        ShowPushToTalk(m_cmbCategory->currentData().toInt());
    });
    right->addLayout(fields);

    m_pgcMaster = new QStackedWidget(this);
    // The amplifier sheet couples every gain slider with its spin: the stereo sheet comes first.
    QWidget* stereo = BuildStereoSheet();
    // ShowDevice casts a Sheet value to a page index, so the order of these addWidget calls must
    // match that enum.
    m_pgcMaster->addWidget(BuildMicrophoneSheet());
    m_pgcMaster->addWidget(BuildAmplifierSheet());
    m_pgcMaster->addWidget(stereo);
    m_pgcMaster->hide();
    right->addWidget(m_pgcMaster, 1);
    right->addStretch();
    body->addLayout(right, 1);
    root->addLayout(body, 1);

    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    m_progress->hide();
    root->addWidget(m_progress);
    setMinimumSize(1000, 680);
    UpdateActions();
}

// Builds the microphone's controls: phantom power, push to talk, four gain rows and the filter
// panel. One coarse switch and one fine slider serve all four rows and act on m_activeRow, which
// EnterGainRow sets.
QWidget* TfrmDatabaseBuilderAVObjects::BuildMicrophoneSheet() {
    auto* sheet = new QWidget(this);
    auto* layout = new QGridLayout(sheet);
    m_ckbPhantom = new QCheckBox(QStringLiteral("Enable Phantom Power"), sheet);
    m_ckbPtt = new QCheckBox(QStringLiteral("Enable Push to Talk Mode"), sheet);
    m_lblPttThreshold = new QLabel(QStringLiteral("Push to talk Threshold"), sheet);
    m_spnPttThreshold = new TvnSpinEdit(m_context.prompter, m_context.timers, sheet);
    m_spnPttThreshold->Configure(0, 1, -100, 0, -100);
    connect(m_ckbPhantom, &QCheckBox::toggled, this, [this] { Edited(); });
    // The threshold can be changed only while the mode is on and the device is not read-only;
    // ShowPushToTalk applies the same rule after a device is loaded.
    connect(m_ckbPtt, &QCheckBox::toggled, this, [this](bool on) {
        m_spnPttThreshold->setEnabled(on && !m_presenter.ReadOnlyView());
        m_lblPttThreshold->setEnabled(on && !m_presenter.ReadOnlyView());
        Edited();
    });
    m_spnPttThreshold->OnChange = [this] { Edited(); };
    layout->addWidget(m_ckbPhantom, 0, 0, 1, 2);
    layout->addWidget(m_ckbPtt, 1, 0, 1, 2);
    layout->addWidget(m_lblPttThreshold, 2, 0);
    layout->addWidget(m_spnPttThreshold, 2, 1);

    auto* gains = new QGroupBox(QStringLiteral("Gain"), sheet);
    auto* grid = new QGridLayout(gains);
    int column = 0;
    for (const char* heading : {"Distance", "Use", "Course", "Fine"}) {
        grid->addWidget(new QLabel(QLatin1String(heading), gains), 0, column++);
    }
    // `row` indexes kGainRows and m_gainRows alike, and the handlers capture it, so the two arrays
    // must keep the same order.
    for (int row = 0; row < static_cast<int>(kGainRows.size()); ++row) {
        GainRow& gain = m_gainRows[static_cast<std::size_t>(row)];
        gain.panel =
            new QLabel(QLatin1String(kGainRows[static_cast<std::size_t>(row)].label), gains);
        gain.panel->setAutoFillBackground(true);
        // A press on the distance label makes its row the active one, through eventFilter.
        gain.panel->installEventFilter(this);
        gain.use = new QCheckBox(gains);
        gain.use->setObjectName(QStringLiteral("ckbGainUse"));
        gain.coarse = new TvnSpinEdit(m_context.prompter, m_context.timers, gains);
        gain.coarse->Configure(0, 1, 0, 56, 0);
        gain.fine = new TvnSpinEdit(m_context.prompter, m_context.timers, gains);
        gain.fine->Configure(0, 1, -65, 20, 0);
        grid->addWidget(gain.panel, row + 1, 0);
        grid->addWidget(gain.use, row + 1, 1);
        grid->addWidget(gain.coarse, row + 1, 2);
        grid->addWidget(gain.fine, row + 1, 3);
        // Ticking "Use" also makes the row active, which enables or disables its spins and points
        // the switch and slider at it.
        connect(gain.use, &QCheckBox::toggled, this, [this, row] {
            EnterGainRow(row);
            Edited();
        });
        // Only the active row's spin moves the switch. A value set in another row stays as entered
        // until that row is active and changes.
        gain.coarse->OnChange = [this, row] {
            if (row == m_activeRow) {
                CoarseSpinChanged();
            }
            Edited();
        };
        // The flag is up while the slider is moved, so the slider's handler returns at once and
        // does not write a truncated value back. Edited stays outside the test, so a change that
        // came from the slider also counts as an edit.
        gain.fine->OnChange = [this, row] {
            if (row == m_activeRow && !m_pingPong) {
                m_pingPong = true;
                m_sldFine->SetPosition(m_gainRows[static_cast<std::size_t>(row)].fine->Value());
                m_pingPong = false;
            }
            Edited();
        };
    }
    m_swCoarse = new controls::TMultiPositionSwitch(gains);
    QStringList labels;
    // The switch's positions are indexes into kCoarseLabels, in the same order as the texts added
    // here.
    for (const int label : kCoarseLabels) {
        labels << QString::number(label);
    }
    m_swCoarse->SetLabels(labels);
    m_swCoarse->setObjectName(QStringLiteral("swCoarse"));
    // Nine labelled positions side by side: room for each label.
    m_swCoarse->setMinimumSize(9 * 30, 40);
    // Writes the label at the new position into the active row's spin. With the flag up,
    // CoarseSpinChanged does nothing if the spin reports the change back, so the switch is not
    // stepped a second time.
    m_swCoarse->OnPositionChange = [this] {
        if (m_pingPong) {
            return;
        }
        m_pingPong = true;
        m_gainRows[static_cast<std::size_t>(m_activeRow)].coarse->SetValue(
            kCoarseLabels[static_cast<std::size_t>(m_swCoarse->Position())]);
        m_pingPong = false;
    };
    m_sldFine = new TvnMinMaxSlider(m_context.timers, gains);
    m_sldFine->Model().SetPositionMin(-65);
    m_sldFine->Model().SetPositionMax(20);
    m_sldFine->Model().SetIncrement(0.5);
    m_sldFine->Model().SetShowMinMax(false);
    m_sldFine->setMinimumSize(40, 140);
    // The slider moves in halves but the spin holds whole numbers: 3.5 is written as 3 and -3.5 as
    // -3, since trunc cuts toward zero. The flag keeps the spin from pulling the slider to the cut
    // value.
    m_sldFine->OnPositionChange = [this] {
        if (m_pingPong) {
            return;
        }
        m_pingPong = true;
        m_gainRows[static_cast<std::size_t>(m_activeRow)].fine->SetValue(
            std::trunc(m_sldFine->Position()));
        m_pingPong = false;
    };
    // The rows, then the coarse switch across them; the fine slider stands beside both.
    grid->addWidget(new QLabel(QStringLiteral("Course Gain"), gains), 5, 0, 1, 4);
    grid->addWidget(m_swCoarse, 6, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Fine Gain"), gains), 0, 4);
    grid->addWidget(m_sldFine, 1, 4, 6, 1);
    layout->addWidget(gains, 3, 0, 1, 2);
    layout->addWidget(BuildFilterPanel(), 0, 2, 4, 1);
    layout->setColumnStretch(2, 1);
    return sheet;
}

// Builds the plot, the hidden table of all devices, and the controls for the active filter node.
// Values flow both ways: the `writer` handlers below send a spin's value to the node, and the
// plot's OnNodeChange brings the node's values back through NodeValuesChanged.
QWidget* TfrmDatabaseBuilderAVObjects::BuildFilterPanel() {
    m_filterPanel = new QGroupBox(QStringLiteral("Filters"), this);
    auto* layout = new QGridLayout(m_filterPanel);
    m_plot = new processing::TQVX2Filter(m_context.prompter, m_filterPanel);
    m_plot->setMinimumSize(340, 200);
    m_plot->installEventFilter(this);
    processing::FilterPlotModel& model = m_plot->Model();
    // A device has one response curve, so the plot takes a single filter object, whose nodes are
    // the device's filters.
    model.SetMaxFilters(1);
    model.SetMaxNodes(kMaxNodes);
    model.SetDbMin(-18);
    model.SetDbMax(18);
    model.SetFreqMin(20);
    model.SetFreqMax(20000);
    m_grid = new QTableView(m_filterPanel);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->installEventFilter(this);
    // A table view receives mouse presses on its viewport, so that widget is filtered as well as
    // the view itself.
    m_grid->viewport()->installEventFilter(this);
    m_grid->hide();
    // The plot and the table share one cell; ToggleGrid shows one and hides the other.
    layout->addWidget(m_plot, 0, 0, 1, 3);
    layout->addWidget(m_grid, 0, 0, 1, 3);
    layout->setRowStretch(0, 1);

    m_cmbActiveFilter = new QComboBox(m_filterPanel);
    m_cmbActiveFilter->setObjectName(QStringLiteral("cmbActiveFilter"));
    m_cmbFilterType = new QComboBox(m_filterPanel);
    m_cmbFilterType->setObjectName(QStringLiteral("cmbFilterType"));
    for (const FilterTypeItem& item : kFilterTypes) {
        m_cmbFilterType->addItem(QLatin1String(item.name), item.type);
    }
    m_cmbFilterType->setCurrentIndex(m_cmbFilterType->findData(kPeqType));
    m_lblActiveFilter = new QLabel(QStringLiteral("Active Filter"), m_filterPanel);
    m_lblFilterType = new QLabel(QStringLiteral("Type"), m_filterPanel);
    // Makes the label and spin of one node value as a pair, so that ShowValueRow can show or hide
    // both together.
    const auto valueRow = [this](const char* label, const char* name) {
        auto* spin = new TvnSpinEdit(m_context.prompter, m_context.timers, m_filterPanel);
        spin->setObjectName(QLatin1String(name));
        return NodeValueRow{new QLabel(QLatin1String(label), m_filterPanel), spin};
    };
    m_frequency = valueRow("Frequency", "spnFrequency");
    m_frequency.spin->Configure(2, 1, 20, 20000, 1000);
    m_gain = valueRow("Gain", "spnGain");
    m_gain.spin->Configure(2, 0.5, -15, 15, 0);
    m_q = valueRow("Q", "spnQ");
    m_q.spin->Configure(4, 0.1, 0.1825, 28.8525, 1.4142);
    m_bandwidth = valueRow("Bandwidth", "spnBandwidth");
    m_bandwidth.spin->Configure(2, 0.05, 0.05, 5, 1);
    m_lblRemaining = new QLabel(QString::number(kMaxNodes), m_filterPanel);
    m_lblRemaining->setObjectName(QStringLiteral("lblRemaining"));
    auto* add = new QPushButton(QStringLiteral("Add Filter"), m_filterPanel);
    auto* remove = new QPushButton(QStringLiteral("Remove Filter"), m_filterPanel);
    m_btnPhase = new QPushButton(QStringLiteral("Phase"), m_filterPanel);
    m_btnPhase->setCheckable(true);
    int r = 1;
    for (const auto& [label, widget] : std::initializer_list<std::pair<QLabel*, QWidget*>>{
             {m_lblActiveFilter, m_cmbActiveFilter},
             {m_lblFilterType, m_cmbFilterType},
             {m_frequency.label, m_frequency.spin},
             {m_gain.label, m_gain.spin},
             {m_q.label, m_q.spin},
             {m_bandwidth.label, m_bandwidth.spin},
             {new QLabel(QStringLiteral("Filters Remaining"), m_filterPanel), m_lblRemaining}}) {
        layout->addWidget(label, r, 0);
        layout->addWidget(widget, r, 1);
        ++r;
    }
    layout->addWidget(add, 1, 2);
    layout->addWidget(remove, 2, 2);
    layout->addWidget(m_btnPhase, 3, 2);
    connect(add, &QPushButton::clicked, this, [this] { AddFilter(); });
    // The node box is refilled even if the service refuses the removal, so it shows what the plot
    // really holds.
    connect(remove, &QPushButton::clicked, this, [this] {
        shell::Guarded(m_context.prompter, [this] { m_plot->Model().DeleteActiveNode(); });
        FillNodeBox();
        Edited();
    });
    // The plot can refuse to show the phase. The button is then released with its signals blocked,
    // as otherwise this handler would run again for the release.
    connect(m_btnPhase, &QPushButton::toggled, this, [this](bool down) {
        if (!down) {
            m_plot->Model().SetShowPhase(false);
        } else if (!m_plot->Model().SetShowPhase(true)) {
            const QSignalBlocker blocker(m_btnPhase);
            m_btnPhase->setChecked(false);
        }
    });
    // The item data is the node's address, valid only while the node exists. That is why
    // FillNodeBox must run after nodes are added or removed. The update guard marks the change of
    // active node as one that is not an edit of values.
    connect(m_cmbActiveFilter, &QComboBox::activated, this, [this](int index) {
        const AvDevicesPresenter::UpdateGuard guard(m_presenter);
        auto* node =
            static_cast<TQVX2FilterNode*>(m_cmbActiveFilter->itemData(index).value<void*>());
        if (processing::TQVX2FilterItem* plot = m_plot->Model().GetActiveFilter(); plot && node) {
            plot->Nodes().SetActiveNode(node);
        }
    });
    // Changes the type of the active node. With no filter in the plot the remaining count equals
    // kMaxNodes, and the shape rows stay hidden even for PEQ or notch.
    connect(m_cmbFilterType, &QComboBox::activated, this, [this] {
        if (m_nodeUpdate) {
            return;
        }
        const int type = m_cmbFilterType->currentData().toInt();
        const bool shaped = (type == kPeqType || type == kNotchType) &&
                            m_lblRemaining->text() != QString::number(kMaxNodes);
        for (const NodeValueRow* row : {&m_q, &m_bandwidth, &m_gain}) {
            ShowValueRow(*row, shaped);
        }
        if (TQVX2FilterNode* node = m_plot->Model().GetActiveNode()) {
            shell::Guarded(m_context.prompter, [&] { node->SetFilterType(type); });
        }
    });
    // Installs on a spin the handler that passes its value to one setter of the node. The node is
    // looked up at each change, so the spin follows the active node; values that come from a node
    // or from a loaded device are not written back.
    const auto writer = [this](const NodeValueRow& row, void (TQVX2FilterNode::*set)(double)) {
        TvnSpinEdit* spin = row.spin;
        spin->OnChange = [this, spin, set] {
            if (m_nodeUpdate || m_presenter.Updating()) {
                return;
            }
            if (TQVX2FilterNode* node = m_plot->Model().GetActiveNode()) {
                shell::Guarded(m_context.prompter, [&] { (node->*set)(spin->Value()); });
            }
        };
    };
    writer(m_frequency, &TQVX2FilterNode::SetFrequency);
    writer(m_gain, &TQVX2FilterNode::SetGain);
    writer(m_q, &TQVX2FilterNode::SetQ);
    writer(m_bandwidth, &TQVX2FilterNode::SetBandwidth);
    // A node chosen in the plot itself refills the box; a changed one updates just the values its
    // flags name.
    connect(m_plot, &processing::TQVX2Filter::OnNodeSelect, this, [this] { FillNodeBox(); });
    connect(m_plot,
            &processing::TQVX2Filter::OnNodeChange,
            this,
            [this](TQVX2FilterNode* node, int data) { NodeValuesChanged(node, data); });
    return m_filterPanel;
}

// `data` is a set of qnd flags naming what changed, and 0 stands for everything: with qndGain
// alone only the gain spin is refreshed. m_nodeUpdate is up meanwhile, so the spins do not send
// the values back to the node.
void TfrmDatabaseBuilderAVObjects::NodeValuesChanged(TQVX2FilterNode* node, int data) {
    if (node) {
        m_nodeUpdate = true;
        const bool all = data == 0;
        if (all || (data & processing::qndType)) {
            m_cmbFilterType->setCurrentIndex(m_cmbFilterType->findData(node->Type()));
            const int item =
                m_cmbActiveFilter->findData(QVariant::fromValue(static_cast<void*>(node)));
            if (item >= 0) {
                m_cmbActiveFilter->setItemText(item, NodeText(*node));
            }
            // Must come before the gain is written below: ShowNodeType sets the gain spin's range
            // for the type, and for a notch it also puts a value of its own there.
            ShowNodeType(node->Type());
        }
        if (all || (data & processing::qndFrequency)) {
            m_frequency.spin->SetValue(node->Frequency());
        }
        if (all || (data & processing::qndGain)) {
            m_gain.spin->SetValue(node->Gain());
        }
        // Q and bandwidth share one flag, so both spins are refreshed together.
        if (all || (data & processing::qndBandWidth)) {
            m_bandwidth.spin->SetValue(node->Bandwidth());
            m_q.spin->SetValue(node->Q());
        }
        m_nodeUpdate = false;
        Edited();
    }
    // A notice without a node changes no values but still refreshes the count.
    ShowNodesRemaining();
}

// Creates the input and output groups. The sliders and spins get their ranges and handlers only in
// BuildAmplifierSheet, which must therefore run later.
QWidget* TfrmDatabaseBuilderAVObjects::BuildStereoSheet() {
    auto* sheet = new QWidget(this);
    auto* layout = new QHBoxLayout(sheet);
    // The three references are output parameters: the lambda stores the new check box, slider and
    // spin in the members passed to it.
    const auto group = [&](const char* title,
                           QCheckBox*& check,
                           const char* checkText,
                           TvnMinMaxSlider*& slider,
                           TvnSpinEdit*& spin) {
        auto* box = new QGroupBox(QLatin1String(title), sheet);
        auto* column = new QVBoxLayout(box);
        check = new QCheckBox(QLatin1String(checkText), box);
        slider = new TvnMinMaxSlider(m_context.timers, box);
        spin = new TvnSpinEdit(m_context.prompter, m_context.timers, box);
        column->addWidget(check);
        column->addWidget(slider, 1);
        column->addWidget(spin);
        connect(check, &QCheckBox::toggled, this, [this] { Edited(); });
        layout->addWidget(box);
        return box;
    };
    m_grpInput = group("Input", m_ckbStereoInput, "Stereo Input", m_sldInputGain, m_spnInputGain);
    m_grpOutput =
        group("Output", m_ckbStereoOutput, "Stereo Output", m_sldOutputGain, m_spnOutputGain);
    layout->addStretch();
    return sheet;
}

// Besides its own controls, this sets up the gain pairs of the stereo sheet, so that the three
// pairs share one range, one step and one kind of coupling.
QWidget* TfrmDatabaseBuilderAVObjects::BuildAmplifierSheet() {
    auto* sheet = new QWidget(this);
    auto* layout = new QGridLayout(sheet);
    m_cmbChannels = new QComboBox(sheet);
    m_sldAmpGain = new TvnMinMaxSlider(m_context.timers, sheet);
    m_spnAmpGain = new TvnSpinEdit(m_context.prompter, m_context.timers, sheet);
    layout->addWidget(new QLabel(QStringLiteral("Channels"), sheet), 0, 0);
    layout->addWidget(m_cmbChannels, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("Output Gain"), sheet), 1, 0);
    layout->addWidget(m_sldAmpGain, 2, 0, 1, 2);
    layout->addWidget(m_spnAmpGain, 3, 0);
    layout->setRowStretch(2, 1);
    layout->setColumnStretch(2, 1);
    connect(m_cmbChannels, &QComboBox::activated, this, [this] { Edited(); });
    // Each gain slider and its spin follow each other under the ping-pong guard.
    for (const auto& [slider, spin] : {std::pair{m_sldInputGain, m_spnInputGain},
                                       std::pair{m_sldOutputGain, m_spnOutputGain},
                                       std::pair{m_sldAmpGain, m_spnAmpGain}}) {
        slider->Model().SetPositionMin(-65);
        slider->Model().SetPositionMax(20);
        slider->Model().SetIncrement(0.5);
        slider->Model().SetShowMinMax(false);
        slider->setMinimumSize(40, 160);
        spin->Configure(1, 0.5, -65, 20, 0);
        // The slider does not mark the edit itself. The spin's handler does, and calls Edited even
        // while the flag is up.
        slider->OnPositionChange = [this, slider, spin] {
            if (m_pingPong) {
                return;
            }
            m_pingPong = true;
            spin->SetValue(slider->Position());
            m_pingPong = false;
        };
        spin->OnChange = [this, slider, spin] {
            if (!m_pingPong) {
                m_pingPong = true;
                slider->SetPosition(spin->Value());
                m_pingPong = false;
            }
            Edited();
        };
    }
    return sheet;
}

// Creates a microphone object of the form's own, belonging to no unit, whose filters the plot
// edits. A ServiceError leaves m_mic null, and the other methods test m_mic before they touch the
// plot's filter.
void TfrmDatabaseBuilderAVObjects::BindMicrophone() {
    try {
        com::ComPtr<IQVXMIC> mic;
        shell::Check(
            m_context.service.Activator().CreateInstance(CLSID_kwQVXMIC, &mic, CLSCTX_ALL));
        processing::FilterPlotModel& model = m_plot->Model();
        model.SetActivePlot(
            model.AddFilter(mic.Get(), processing::kMicrophoneObjectType, kMicrophonePlotColor));
        // Set last, so a non-null m_mic means that the plot has accepted the microphone and has an
        // active filter.
        m_mic = mic;
    } catch (const shell::ServiceError&) {
        // Without the service there is no microphone to hold the filters: devices are still
        // edited, their stored filters kept as they are.
        m_filterPanel->setEnabled(false);
    }
}

// The tree and the channel box are filled at the first show, while the presenter still counts as
// loading; later shows skip that part.
void TfrmDatabaseBuilderAVObjects::showEvent(QShowEvent* event) {
    shell::TfrmQVXForm::showEvent(event);
    if (m_presenter.Loading()) {
        BuildTree();
        // The count is kept as item data, so ShowDevice can find a stored count and ReadControls
        // can write it back.
        for (std::size_t i = 0; i < kChannelCounts.size(); ++i) {
            m_cmbChannels->addItem(i == 0 ? QStringLiteral("1 Channel")
                                          : QStringLiteral("%1 Channels").arg(kChannelCounts[i]),
                                   kChannelCounts[i]);
        }
        // Loading must end before ShowNode, because AfterScroll returns at once while it lasts and
        // the device would not be shown.
        m_presenter.SetLoading(false);
        ShowNode(m_tvwObject->currentItem());
    }
    EnterGainRow(kOneFootRow);
}

// A NodeRef stays valid when the tree is rebuilt, which an item pointer does not. No item gives no
// reference.
std::optional<NodeRef> TfrmDatabaseBuilderAVObjects::RefOf(const QTreeWidgetItem* item) const {
    if (!item) {
        return std::nullopt;
    }
    return NodeRef{static_cast<NodeRef::Kind>(item->data(0, kKindRole).toInt()),
                   item->data(0, kValueRole).toLongLong()};
}

// Walks the whole tree and returns the first item with the same kind and value, or null. The kind
// matters because a type, a category and a device can share a number.
QTreeWidgetItem* TfrmDatabaseBuilderAVObjects::FindNode(const NodeRef& node) const {
    for (QTreeWidgetItemIterator it(m_tvwObject); *it; ++it) {
        if (RefOf(*it) == node) {
            return *it;
        }
    }
    return nullptr;
}

// Rebuilds the tree from the store and chooses the current item. Signals are blocked throughout,
// so NodeChanged does not run: the caller must call ShowNode to bring the controls in line with
// the new selection.
void TfrmDatabaseBuilderAVObjects::BuildTree() {
    const QSignalBlocker blocker(m_tvwObject);
    // Taken before the tree is cleared, since clearing deletes the current item.
    const std::optional<NodeRef> remembered = RefOf(m_tvwObject->currentItem());
    m_tvwObject->clear();
    const std::vector<DeviceRow> rows = m_store.Rows();
    const std::vector<DeviceCode> categories = m_store.Categories(kMicrophone);
    for (const DeviceCode& type : m_types) {
        // Every node of a type shows the type's picture.
        const auto node =
            [icon = TypeIcon(type.code)](
                QTreeWidgetItem* parent, const QString& text, NodeRef::Kind kind, qint64 value) {
                auto* item = parent ? new QTreeWidgetItem(parent, QStringList{text})
                                    : new QTreeWidgetItem(QStringList{text});
                item->setData(0, kKindRole, static_cast<int>(kind));
                item->setData(0, kValueRole, value);
                item->setIcon(0, icon);
                return item;
            };
        auto* root = node(nullptr, type.name, NodeRef::Kind::Type, type.code);
        m_tvwObject->addTopLevelItem(root);
        // Every category stands in the tree, also without devices, so a new microphone's
        // category can be chosen there.
        std::map<int, QTreeWidgetItem*> categoryNodes;
        if (type.code == kMicrophone) {
            for (const DeviceCode& category : categories) {
                categoryNodes[category.code] =
                    node(root, category.name, NodeRef::Kind::Category, category.code);
            }
        }
        for (const DeviceRow& row : rows) {
            if (row[kColType].toInt() != type.code) {
                continue;
            }
            QTreeWidgetItem* parent = root;
            if (type.code == kMicrophone) {
                const int code = row[kColSubtype].toInt();
                // A reference into the map, so a node created here is kept for later devices. A
                // subtype that is not among the categories starts as null and gets a node named by
                // its number: subtype 42 would appear as "42".
                QTreeWidgetItem*& category = categoryNodes[code];
                if (!category) {
                    category = node(root, QString::number(code), NodeRef::Kind::Category, code);
                }
                parent = category;
            }
            node(parent, row[kColName].toString(), NodeRef::Kind::Device, row[kColId].toLongLong());
        }
    }
    m_tvwObject->expandAll();
    QTreeWidgetItem* selected = nullptr;
    // The name in the edit box wins over the remembered node, which lets a device just saved be
    // found again. A caller that wants another node must clear the box first, as actDeleteExecute
    // does.
    if (!m_edtName->text().isEmpty()) {
        const QList<QTreeWidgetItem*> named =
            m_tvwObject->findItems(m_edtName->text(), Qt::MatchExactly | Qt::MatchRecursive);
        selected = named.isEmpty() ? nullptr : named.front();
    }
    if (!selected && remembered) {
        selected = FindNode(*remembered);
    }
    // Last choice: the first type. With no types in the tree this is null, and ShowNode then does
    // nothing.
    if (!selected) {
        selected = m_tvwObject->topLevelItem(0);
    }
    m_tvwObject->setCurrentItem(selected);
}

// Signals are not blocked, so this behaves like a click, including the save question in
// NodeChanged.
void TfrmDatabaseBuilderAVObjects::SelectNode(QTreeWidgetItem* item) {
    m_tvwObject->setCurrentItem(item);
}

// Guards the way from one node to another. While a device is being edited, AsksBeforeLeaving
// decides from the two nodes whether the save question is needed; then the target is shown, or the
// old node is selected again.
void TfrmDatabaseBuilderAVObjects::NodeChanged(QTreeWidgetItem* current,
                                               QTreeWidgetItem* previous) {
    if (m_presenter.Loading()) {
        return;
    }
    const std::optional<NodeRef> from = RefOf(previous);
    const std::optional<NodeRef> to = RefOf(current);
    if (m_presenter.Editing() && from && to && AsksBeforeLeaving(*from, *to)) {
        QuerySave();
        // Still editing after the question means that the user stayed or the save did not succeed.
        // The old item is selected again with signals blocked, so the question is not asked a
        // second time.
        if (m_presenter.Editing()) {
            const QSignalBlocker blocker(m_tvwObject);
            m_tvwObject->setCurrentItem(previous);
            return;
        }
        // A save rebuilt the tree: the items above are gone; find the target again.
        current = FindNode(*to);
        // The target may no longer exist after the rebuild; ShowNode accepts null and leaves the
        // controls alone.
        if (current) {
            const QSignalBlocker blocker(m_tvwObject);
            m_tvwObject->setCurrentItem(current);
        }
    }
    ShowNode(current);
}

// Brings the right-hand side in line with a node. A device is loaded from the store; a type or
// category sets the current type and, unless a new device is being made, blanks the fields and
// hides the sheets.
void TfrmDatabaseBuilderAVObjects::ShowNode(QTreeWidgetItem* item) {
    const std::optional<NodeRef> ref = RefOf(item);
    if (!ref) {
        return;
    }
    const AvDevicesPresenter::UpdateGuard guard(m_presenter);
    // While a new device is being made, choosing a type or category in the tree assigns it to that
    // device, and the text already entered is kept.
    const bool making = m_presenter.IsNew();
    if (ref->kind == NodeRef::Kind::Device) {
        m_presenter.SetBrowsing(false);
        m_shownId = ref->value;
        m_pgcMaster->show();
        // m_shownId must be set before this call, which loads the device by that id.
        AfterScroll();
        UpdateActions();
        return;
    }
    // Types are the tree's roots and categories their children, so a category finds its type in
    // its parent.
    const int type = ref->kind == NodeRef::Kind::Type ? static_cast<int>(ref->value)
                                                      : item->parent()->data(0, kValueRole).toInt();
    m_presenter.SetCurrentType(type);
    m_edtType->setText(ref->kind == NodeRef::Kind::Type ? item->text(0) : item->parent()->text(0));
    if (ref->kind == NodeRef::Kind::Category) {
        m_cmbCategory->setCurrentIndex(m_cmbCategory->findData(static_cast<int>(ref->value)));
    } else {
        m_cmbCategory->setCurrentIndex(-1);
    }
    if (!making) {
        // Browsing means that no device is shown: there is no id, the view is read-only, and
        // Export and Delete are off.
        m_presenter.SetBrowsing(true);
        m_shownId.reset();
        SetReadOnlyView(true);
        m_pgcMaster->hide();
        m_edtPrice->setText(QStringLiteral("0.00"));
        m_edtName->clear();
        m_edtManufacturer->clear();
        m_edtModel->clear();
        if (ref->kind == NodeRef::Kind::Type) {
            m_presenter.EndEditing();
        }
    }
    UpdateActions();
}

// Loads the shown device afresh from the store. Nothing happens while loading, for a new device,
// without an id, or when the row no longer exists.
void TfrmDatabaseBuilderAVObjects::AfterScroll() {
    if (m_presenter.Loading() || m_presenter.IsNew() || !m_shownId) {
        return;
    }
    const std::optional<DeviceRow> row = m_store.Row(*m_shownId);
    if (!row) {
        return;
    }
    // The read-only state is set before ShowDevice, because EnterGainRow, ShowPushToTalk and
    // ShowNodeType consult it when they enable controls.
    SetReadOnlyView((*row)[kColReadOnly].toBool());
    {
        const QSignalBlocker blocker(m_ckbReadOnly);
        m_ckbReadOnly->setChecked((*row)[kColReadOnly].toBool());
    }
    ShowDevice();
}

// Copies the stored row into the controls under the update guard. A new device, or none, goes to
// ShowEmptyDevice instead. The common fields come first, then the sheet that belongs to the type.
void TfrmDatabaseBuilderAVObjects::ShowDevice() {
    const AvDevicesPresenter::UpdateGuard guard(m_presenter);
    if (m_presenter.IsNew() || !m_shownId) {
        ShowEmptyDevice();
        return;
    }
    const std::optional<DeviceRow> stored = m_store.Row(*m_shownId);
    if (!stored) {
        return;
    }
    const DeviceRow& row = *stored;
    const int type = row[kColType].toInt();
    m_presenter.SetCurrentType(type);
    for (const DeviceCode& code : m_types) {
        if (code.code == type) {
            m_edtType->setText(code.name);
        }
    }
    // findData gives -1 for a subtype that is not in the box, which leaves the box without a
    // choice.
    m_cmbCategory->setCurrentIndex(m_cmbCategory->findData(row[kColSubtype].toInt()));
    m_edtName->setText(row[kColName].toString());
    m_edtManufacturer->setText(row[kColManufacturer].toString());
    m_edtModel->setText(row[kColModel].toString());
    m_edtPrice->setText(QString::number(row[kColPrice].toDouble(), 'f', 2));
    switch (type) {
        case kMicrophone: {
            m_pgcMaster->setCurrentIndex(static_cast<int>(Sheet::Microphone));
            m_ckbPhantom->setChecked(row[Col("dp_phantom_power")].toBool());
            m_ckbPtt->setChecked(row[Col("dp_ptt_mode")].toBool());
            m_spnPttThreshold->SetValue(row[Col("dp_ptt_threshold")].toInt());
            // Runs under the guard, so hiding the push to talk controls here does not reset the
            // values just loaded.
            ShowPushToTalk(row[kColSubtype].toInt());
            for (int r = 0; r < static_cast<int>(kGainRows.size()); ++r) {
                const GainRowColumns& columns = kGainRows[static_cast<std::size_t>(r)];
                GainRow& gain = m_gainRows[static_cast<std::size_t>(r)];
                gain.use->setChecked(row[Col(columns.use)].toBool());
                gain.coarse->SetValue(row[Col(columns.coarse)].toInt());
                gain.fine->SetValue(row[Col(columns.fine)].toInt());
                // Each row is entered in turn, so the loop ends with the 1-foot row active and the
                // switch and slider showing its gains.
                EnterGainRow(r);
            }
            LoadFilters(row);
            break;
        }
        case kDvdCd:
        case kVideoCodec:
        case kVcr:
        case kSoundCard:
            m_pgcMaster->setCurrentIndex(static_cast<int>(Sheet::Stereo));
            // A DVD or CD player has no output group; its output values are still loaded into the
            // hidden controls, so a save writes them back.
            m_grpOutput->setVisible(type != kDvdCd);
            m_ckbStereoInput->setChecked(row[Col("dp_stereo_input")].toBool());
            m_spnInputGain->SetValue(row[Col("dp_input_gain")].toDouble());
            m_ckbStereoOutput->setChecked(row[Col("dp_stereo_output")].toBool());
            m_spnOutputGain->SetValue(row[Col("dp_output_gain")].toDouble());
            break;
        case kAmplifier: {
            m_pgcMaster->setCurrentIndex(static_cast<int>(Sheet::Amplifier));
            const int channels = row[Col("dp_channels")].toInt();
            // A count of 0 or less shows the first entry. A count that is not in the box gives no
            // choice, and actSaveExecute then asks for one before saving.
            m_cmbChannels->setCurrentIndex(channels <= 0 ? 0 : m_cmbChannels->findData(channels));
            // The amplifier and the stereo devices keep their output gain in the same column;
            // ReadControls picks the right spin by type.
            m_spnAmpGain->SetValue(row[Col("dp_output_gain")].toDouble());
            break;
        }
        default:
            break;
    }
}

// Gives a new device its starting values for the current type. The type, category and read-only
// flag are left alone, as actNewExecute has settled them.
void TfrmDatabaseBuilderAVObjects::ShowEmptyDevice() {
    m_edtName->clear();
    m_edtManufacturer->clear();
    m_edtModel->clear();
    m_edtPrice->clear();
    const int type = m_presenter.CurrentType();
    switch (type) {
        case kMicrophone:
            m_pgcMaster->setCurrentIndex(static_cast<int>(Sheet::Microphone));
            m_ckbPhantom->setChecked(false);
            m_ckbPtt->setChecked(false);
            m_spnPttThreshold->SetValue(-100);
            ShowPushToTalk(m_cmbCategory->currentData().toInt());
            for (int r = 0; r < static_cast<int>(kGainRows.size()); ++r) {
                GainRow& gain = m_gainRows[static_cast<std::size_t>(r)];
                gain.use->setChecked(false);
                gain.coarse->SetValue(0);
                gain.fine->SetValue(0);
            }
            EnterGainRow(kOneFootRow);
            // An empty row removes the last device's nodes from the plot and adds none.
            LoadFilters({});
            break;
        case kAmplifier:
            m_pgcMaster->setCurrentIndex(static_cast<int>(Sheet::Amplifier));
            m_cmbChannels->setCurrentIndex(0);
            m_spnAmpGain->SetValue(0);
            break;
        // The types other than microphone and amplifier share the stereo sheet.
        default:
            m_pgcMaster->setCurrentIndex(static_cast<int>(Sheet::Stereo));
            m_grpOutput->setVisible(type != kDvdCd);
            m_ckbStereoInput->setChecked(false);
            m_ckbStereoOutput->setChecked(false);
            m_spnInputGain->SetValue(0);
            m_spnOutputGain->SetValue(0);
            break;
    }
}

// Shows the push to talk controls for the one category that has them, and enables the threshold if
// the mode is on and the view is not read-only.
void TfrmDatabaseBuilderAVObjects::ShowPushToTalk(int category) {
    const bool ptt = category == kPushToTalkCategory;
    m_ckbPtt->setVisible(ptt);
    m_lblPttThreshold->setVisible(ptt);
    m_spnPttThreshold->setVisible(ptt);
    // When the user moves to another category, the hidden mode and threshold are reset, so they
    // are not saved with it. While a device is being loaded the stored values stay.
    if (!ptt && !m_presenter.Updating()) {
        m_ckbPtt->setChecked(false);
        m_spnPttThreshold->SetValue(0);
    }
    const bool on = m_ckbPtt->isChecked() && !m_presenter.ReadOnlyView();
    m_spnPttThreshold->setEnabled(on);
    m_lblPttThreshold->setEnabled(on);
}

// Makes a gain row the active one: highlights its label, enables its spins together with the
// shared switch and slider if "Use" is ticked and the view is not read-only, and moves the switch
// and slider to the row's values.
void TfrmDatabaseBuilderAVObjects::EnterGainRow(int row) {
    const shell::TUserInterface& ui = m_context.SystemSettings().UserInterface();
    m_activeRow = row;
    for (int r = 0; r < static_cast<int>(m_gainRows.size()); ++r) {
        QPalette palette = m_gainRows[static_cast<std::size_t>(r)].panel->palette();
        palette.setColor(
            QPalette::Window,
            r == row ? shell::ColorFromBgr(ui.FocusColor) : shell::ColorFromBgr(ui.PanelColor));
        m_gainRows[static_cast<std::size_t>(r)].panel->setPalette(palette);
    }
    const GainRow& gain = m_gainRows[static_cast<std::size_t>(row)];
    const bool use = gain.use->isChecked() && !m_presenter.ReadOnlyView();
    for (QWidget* w :
         std::initializer_list<QWidget*>{gain.coarse, gain.fine, m_swCoarse, m_sldFine}) {
        w->setEnabled(use);
    }
    // Moving the switch and slider is display only. Without the flag their handlers would write
    // rounded or replaced values into the row's spins.
    m_pingPong = true;
    // A coarse value that is not one of the labels puts the switch at position 0 and leaves the
    // spin's value as it is.
    const auto at = std::find(
        kCoarseLabels.begin(), kCoarseLabels.end(), static_cast<int>(gain.coarse->Value()));
    m_swCoarse->SetPosition(
        at == kCoarseLabels.end() ? 0 : static_cast<int>(at - kCoarseLabels.begin()));
    m_sldFine->SetPosition(gain.fine->Value());
    m_pingPong = false;
}

// Keeps the active row's coarse gain on the switch's labels although the spin can take values
// between them. CoarseStep gets the label the switch still shows and the spin's new value, and
// returns the label to use; the switch and the spin are then both set to it.
void TfrmDatabaseBuilderAVObjects::CoarseSpinChanged() {
    if (m_pingPong) {
        return;
    }
    TvnSpinEdit* spin = m_gainRows[static_cast<std::size_t>(m_activeRow)].coarse;
    const int label = CoarseStep(kCoarseLabels[static_cast<std::size_t>(m_swCoarse->Position())],
                                 static_cast<int>(spin->Value()));
    m_pingPong = true;
    // CoarseStep must return one of the labels, because the position is computed without a test
    // for "not found".
    const auto at = std::find(kCoarseLabels.begin(), kCoarseLabels.end(), label);
    m_swCoarse->SetPosition(static_cast<int>(at - kCoarseLabels.begin()));
    spin->SetValue(label);
    m_pingPong = false;
}

// Replaces the plot's nodes with the filters stored in `row`; an empty row leaves the plot without
// nodes. Without a microphone object only the node box is emptied.
void TfrmDatabaseBuilderAVObjects::LoadFilters(const DeviceRow& row) {
    // The box goes first, because its items hold the addresses of the nodes deleted below.
    m_cmbActiveFilter->clear();
    processing::TQVX2FilterItem* plot = m_mic ? m_plot->Model().GetActiveFilter() : nullptr;
    if (!plot) {
        return;
    }
    const AvDevicesPresenter::UpdateGuard guard(m_presenter);
    // The count shrinks with each deletion, so the first node is taken until none is left.
    while (plot->Nodes().Count() > 0) {
        plot->Nodes().DeleteNode(plot->Nodes().GetNode(0));
    }
    if (!row.empty()) {
        for (const FilterSlot& slot : LoadFilterSlots(row)) {
            // Each slot is guarded by itself: if the service refuses one, the error is shown and
            // the remaining slots are still loaded.
            shell::Guarded(m_context.prompter, [&] {
                if (TQVX2FilterNode* node = plot->Nodes().AddNode(slot.type)) {
                    node->SetFrequency(slot.frequency);
                    // Only a PEQ takes its gain from the slot; for the other types the node keeps
                    // the gain it was created with.
                    if (slot.type == kPeqType) {
                        node->SetGain(slot.gain);
                    }
                    node->SetBandwidth(slot.bandwidth);
                }
            });
        }
        // The first slot's node is shown in the filter controls.
        if (const std::vector<TQVX2FilterNode*> nodes = NodesInSlotOrder(); !nodes.empty()) {
            plot->Nodes().SetActiveNode(nodes.front());
        }
    }
    FillNodeBox();
}

// Returns the nodes sorted by number, so nodes listed as 3, 1, 2 come back as 1, 2, 3. Without a
// microphone the result is empty.
std::vector<TQVX2FilterNode*> TfrmDatabaseBuilderAVObjects::NodesInSlotOrder() const {
    std::vector<TQVX2FilterNode*> nodes;
    processing::TQVX2FilterItem* plot = m_mic ? m_plot->Model().GetActiveFilter() : nullptr;
    if (!plot) {
        return nodes;
    }
    for (int i = 0; i < plot->Nodes().Count(); ++i) {
        nodes.push_back(plot->Nodes().GetNode(i));
    }
    // The active node stands first in the plot's list; the slots follow the filter objects.
    std::sort(nodes.begin(), nodes.end(), [](const TQVX2FilterNode* a, const TQVX2FilterNode* b) {
        return a->NodeNumber() < b->NodeNumber();
    });
    return nodes;
}

// Reads the plot back as filter slots in node order, the counterpart of LoadFilters. A bypassed
// node is included and marked as not enabled.
std::vector<FilterSlot> TfrmDatabaseBuilderAVObjects::PlotSlots() const {
    std::vector<FilterSlot> inUse;
    for (const TQVX2FilterNode* node : NodesInSlotOrder()) {
        inUse.push_back(
            {!node->Bypassed(), node->Type(), node->Frequency(), node->Gain(), node->Bandwidth()});
    }
    return inUse;
}

// New filters start as PEQ. The result is null without a microphone, or when the service raised an
// error, which has then been shown.
TQVX2FilterNode* TfrmDatabaseBuilderAVObjects::AddFilter() {
    if (!m_mic) {
        return nullptr;
    }
    TQVX2FilterNode* node = nullptr;
    shell::Guarded(m_context.prompter, [&] { node = m_plot->Model().SelectNode(kPeqType); });
    FillNodeBox();
    Edited();
    return node;
}

// Rebuilds the list of nodes and sets the controls to the active one. It has to run whenever nodes
// come, go or change places, as the items hold node addresses.
void TfrmDatabaseBuilderAVObjects::FillNodeBox() {
    m_cmbActiveFilter->clear();
    TQVX2FilterNode* active = m_mic ? m_plot->Model().GetActiveNode() : nullptr;
    const bool any = active != nullptr;
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_cmbActiveFilter, m_lblActiveFilter, m_cmbFilterType, m_lblFilterType}) {
        w->setEnabled(any);
    }
    ShowNodesRemaining();
    // With no active node the type box goes back to PEQ, ready for the next filter, and the value
    // rows are hidden.
    if (!any) {
        m_cmbFilterType->setCurrentIndex(m_cmbFilterType->findData(kPeqType));
        for (const NodeValueRow* row : {&m_frequency, &m_q, &m_bandwidth, &m_gain}) {
            ShowValueRow(*row, false);
        }
        return;
    }
    for (TQVX2FilterNode* node : NodesInSlotOrder()) {
        m_cmbActiveFilter->addItem(NodeText(*node), QVariant::fromValue(static_cast<void*>(node)));
        // The item was just added at the end, so its index is the count less one.
        if (node == active) {
            m_cmbActiveFilter->setCurrentIndex(m_cmbActiveFilter->count() - 1);
        }
    }
    m_cmbFilterType->setCurrentIndex(m_cmbFilterType->findData(active->Type()));
    ShowNodeType(active->Type());
}

// Shows the values a type uses: a low pass has only its frequency, while PEQ and notch also have
// Q, bandwidth and gain.
void TfrmDatabaseBuilderAVObjects::ShowNodeType(int type) {
    const bool shaped = type == kPeqType || type == kNotchType;
    ShowValueRow(m_frequency, true);
    for (const NodeValueRow* row : {&m_q, &m_bandwidth, &m_gain}) {
        ShowValueRow(*row, shaped);
    }
    m_cmbActiveFilter->setEnabled(true);
    m_lblActiveFilter->setEnabled(true);
    m_cmbFilterType->setEnabled(!m_presenter.ReadOnlyView());
    m_lblFilterType->setEnabled(!m_presenter.ReadOnlyView());
    // A PEQ's gain runs from -15 to 15 and can be set. A notch shows a fixed -80, so its range is
    // widened downward and the spin is disabled.
    if (type == kPeqType) {
        m_gain.spin->Model().Configure(2, 0.5, -15, 15, m_gain.spin->Value());
        m_gain.spin->setEnabled(!m_presenter.ReadOnlyView());
    } else if (type == kNotchType) {
        m_gain.spin->Model().Configure(2, 0.5, -80, 15, -80);
        m_gain.spin->setEnabled(false);
    }
}

void TfrmDatabaseBuilderAVObjects::ShowValueRow(const NodeValueRow& row, bool visible) {
    row.label->setVisible(visible);
    row.spin->setVisible(visible);
}

// Without a microphone the full number is shown. The filter type handler compares this text with
// kMaxNodes to tell whether the plot is empty, so it must stay a bare number.
void TfrmDatabaseBuilderAVObjects::ShowNodesRemaining() {
    const processing::TQVX2FilterItem* plot = m_mic ? m_plot->Model().GetActiveFilter() : nullptr;
    m_lblRemaining->setText(QString::number(kMaxNodes - (plot ? plot->Nodes().Count() : 0)));
}

// Gives a text such as "Filter 2 (Notch)"; a type that is not in kFilterTypes appears as "?".
QString TfrmDatabaseBuilderAVObjects::NodeText(const TQVX2FilterNode& node) {
    const auto type = std::find_if(kFilterTypes.begin(),
                                   kFilterTypes.end(),
                                   [&](const FilterTypeItem& t) { return t.type == node.Type(); });
    return QStringLiteral("Filter %1 (%2)")
        .arg(node.NodeNumber())
        .arg(type != kFilterTypes.end() ? QLatin1String(type->name) : QLatin1String("?"));
}

// Builds the row to save. An existing device starts from its stored row, so columns without a
// control keep their values; a new one starts from ClearedDeviceRow. The columns of all sheets are
// written whatever the type, from the hidden controls too.
DeviceRow TfrmDatabaseBuilderAVObjects::ReadControls() const {
    DeviceRow row = ClearedDeviceRow();
    if (m_shownId && !m_presenter.IsNew()) {
        if (std::optional<DeviceRow> stored = m_store.Row(*m_shownId)) {
            row = std::move(*stored);
        }
    }
    row[kColReadOnly] = m_ckbReadOnly->isChecked();
    row[kColName] = m_edtName->text();
    row[kColManufacturer] = m_edtManufacturer->text();
    row[kColModel] = m_edtModel->text();
    row[kColPrice] = m_edtPrice->text().toDouble();
    row[kColSubtype] = m_cmbCategory->currentData().toInt();
    row[Col("dp_phantom_power")] = m_ckbPhantom->isChecked();
    row[Col("dp_ptt_mode")] = m_ckbPtt->isChecked();
    row[Col("dp_ptt_threshold")] = m_spnPttThreshold->Value();
    for (std::size_t r = 0; r < kGainRows.size(); ++r) {
        row[Col(kGainRows[r].use)] = m_gainRows[r].use->isChecked();
        // The spins hold doubles while the gain columns take whole numbers, so a fraction would be
        // cut off here.
        row[Col(kGainRows[r].coarse)] = static_cast<int>(m_gainRows[r].coarse->Value());
        row[Col(kGainRows[r].fine)] = static_cast<int>(m_gainRows[r].fine->Value());
    }
    // Without a microphone the plot holds no filters, so the stored slots are left untouched
    // instead of being overwritten with none.
    if (m_mic) {
        StoreFilterSlots(row, PlotSlots());
    }
    row[Col("dp_stereo_input")] = m_ckbStereoInput->isChecked();
    row[Col("dp_input_gain")] = m_sldInputGain->Position();
    // Two sheets have an output gain for this one column; the current type tells which spin holds
    // the device's value.
    const bool amplifier = m_presenter.CurrentType() == kAmplifier;
    row[Col("dp_stereo_output")] = m_ckbStereoOutput->isChecked();
    row[Col("dp_output_gain")] = amplifier ? m_spnAmpGain->Value() : m_spnOutputGain->Value();
    // With nothing chosen this is an empty value; for an amplifier actSaveExecute stops before
    // that can be saved.
    row[Col("dp_channels")] = m_cmbChannels->currentData();
    return row;
}

// Hands the wish to the presenter and then reads its answer back, so the controls follow the
// presenter's state and not the argument alone.
void TfrmDatabaseBuilderAVObjects::SetReadOnlyView(bool readOnly) {
    m_presenter.SetReadOnlyView(readOnly);
    const bool editable = !m_presenter.ReadOnlyView();
    // The label appears just for a shown device that is read-only, not while browsing types or in
    // master edit.
    m_lblReadOnly->setVisible(!m_presenter.MasterEdit() && readOnly && !m_presenter.Browsing());
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_edtName, m_edtManufacturer, m_edtModel, m_edtPrice}) {
        w->setEnabled(editable);
    }
    // Only microphones have categories, so the box stays off for the other types.
    m_cmbCategory->setEnabled(editable && m_presenter.CurrentType() == kMicrophone);
    for (int i = 0; i < m_pgcMaster->count(); ++i) {
        m_pgcMaster->widget(i)->setEnabled(editable);
    }
    // Without a microphone the panel stays disabled, as BindMicrophone left it.
    if (m_mic) {
        m_filterPanel->setEnabled(editable);
    }
}

// The common way for the controls to report a change. Handlers call it also when code sets a
// value, so telling the two apart is left to the presenter.
void TfrmDatabaseBuilderAVObjects::Edited() {
    m_presenter.MarkEdited();
}

// Sets the buttons from the presenter's state: Save and Cancel work only while editing, the others
// only when not. It runs on OnStateChanged, and must be called by hand after m_shownId changes,
// which the presenter does not know of.
void TfrmDatabaseBuilderAVObjects::UpdateActions() {
    const bool editing = m_presenter.Editing();
    const bool device = !m_presenter.Browsing() && m_shownId.has_value();
    Button(QStringLiteral("actSave")).setEnabled(editing);
    Button(QStringLiteral("actCancel")).setEnabled(editing);
    for (const char* name : {"actNew", "actImport", "actUpload", "actDownload"}) {
        Button(QLatin1String(name)).setEnabled(!editing);
    }
    Button(QStringLiteral("actReport"))
        .setEnabled(!editing && m_context.entryPoints.PrintAVDevices != nullptr);
    Button(QStringLiteral("actExport")).setEnabled(!editing && device);
    // A read-only device can be deleted in master edit only.
    Button(QStringLiteral("actDelete"))
        .setEnabled(!editing && device &&
                    (m_presenter.MasterEdit() || !m_presenter.ReadOnlyView()));
    m_lblEdit->setVisible(editing);
    m_lblEdit->setText(m_presenter.IsNew() ? QStringLiteral(" New") : QStringLiteral(" Edit"));
}

// `name` must be one from BuildForm's button table: the result is dereferenced without a test.
QPushButton& TfrmDatabaseBuilderAVObjects::Button(const QString& name) const {
    return *findChild<QPushButton*>(name);
}

std::optional<TfrmDatabaseBuilderAVObjects::Sheet> TfrmDatabaseBuilderAVObjects::ShownSheet()
    const {
    // isHidden reports an explicit hide and not whether the form is on the screen, so the answer
    // is also right before the form is shown.
    if (m_pgcMaster->isHidden()) {
        return std::nullopt;
    }
    return static_cast<Sheet>(m_pgcMaster->currentIndex());
}

// The presenter asks the question and calls back to save or cancel. NodeChanged uses this when the
// selection moves, and the Database view before the tab or the view changes.
bool TfrmDatabaseBuilderAVObjects::QuerySave() {
    return m_presenter.QuerySave([this] { return actSaveExecute(); },
                                 [this] { actCancelExecute(); });
}

// For a device this is the node above it: the category for a microphone, the type otherwise. Other
// nodes, and null, come back unchanged.
QTreeWidgetItem* TfrmDatabaseBuilderAVObjects::CategoryNode(QTreeWidgetItem* item) const {
    return item && RefOf(item)->kind == NodeRef::Kind::Device ? item->parent() : item;
}

// Starts a new device of the type, and for a microphone the category, in which the selection
// stands. StartNew must come before ShowDevice, which checks IsNew to choose between empty and
// stored values.
void TfrmDatabaseBuilderAVObjects::actNewExecute() {
    QTreeWidgetItem* item = CategoryNode(m_tvwObject->currentItem());
    // Moving from a device to the node above it runs NodeChanged, and ShowNode then sets the type
    // and category for the new device.
    if (item && item != m_tvwObject->currentItem()) {
        m_tvwObject->setCurrentItem(item);
    }
    {
        // A device made in master edit starts as read-only. The signals are blocked, so setting
        // the box is not taken for an edit.
        const QSignalBlocker blocker(m_ckbReadOnly);
        m_ckbReadOnly->setChecked(m_presenter.MasterEdit());
    }
    m_presenter.StartNew();
    m_shownId.reset();
    m_pgcMaster->show();
    // A type node leaves the category box without a choice; a new microphone then gets the first
    // category.
    if (m_presenter.CurrentType() == kMicrophone && m_cmbCategory->currentIndex() < 0) {
        m_cmbCategory->setCurrentIndex(0);
    }
    {
        const AvDevicesPresenter::UpdateGuard guard(m_presenter);
        ShowDevice();
    }
    SetReadOnlyView(false);
    UpdateActions();
    m_edtName->setFocus();
}

// Saves the controls through the presenter and shows the stored device. False keeps the form in
// its editing state, which NodeChanged relies on to stay at the node.
bool TfrmDatabaseBuilderAVObjects::actSaveExecute() {
    if (m_presenter.CurrentType() == kAmplifier && m_cmbChannels->currentIndex() < 0) {
        m_context.prompter.MessageForm(QStringLiteral("Choose the number of channels."),
                                       QStringLiteral("Warning"),
                                       shell::kMbIconWarning,
                                       true);
        m_cmbChannels->setFocus();
        return false;
    }
    // A new device is saved without an id and gets one from the result; an existing one is saved
    // under the id shown.
    const bool wasNew = m_presenter.IsNew();
    AvDevicesPresenter::SaveResult result;
    try {
        result = m_presenter.Save(ReadControls(), wasNew ? std::nullopt : m_shownId);
    } catch (const shell::SqlError& error) {
        m_context.prompter.MessageForm(
            QString::fromUtf8(error.what()), QStringLiteral("Error"), shell::kMbIconError, true);
        return false;
    }
    // The stored name can differ from the typed one, so it is copied back into the edit box. This
    // comes before BuildTree, which searches the tree for that text.
    if (result.storedName) {
        const AvDevicesPresenter::UpdateGuard guard(m_presenter);
        m_edtName->setText(*result.storedName);
    }
    // Nothing was stored. Unless the user declined, the name is given the focus, and the
    // presenter's verdict is passed on as the answer.
    if (result.kind != AvDevicesPresenter::SaveResult::Kind::Saved) {
        if (result.kind != AvDevicesPresenter::SaveResult::Kind::Declined) {
            m_edtName->setFocus();
        }
        return result.result;
    }
    m_shownId = result.id;
    {
        const QSignalBlocker blocker(m_tvwObject);
        BuildTree();
    }
    // BuildTree selected by name, which another node may share; the id settles which node is the
    // saved one.
    if (QTreeWidgetItem* node = FindNode({NodeRef::Kind::Device, *m_shownId})) {
        const QSignalBlocker blocker(m_tvwObject);
        m_tvwObject->setCurrentItem(node);
    }
    ShowNode(m_tvwObject->currentItem());
    return true;
}

// Drops the changes and shows the selected node again. The name of an unfinished new device is
// cleared, as BuildTree would otherwise search for it.
void TfrmDatabaseBuilderAVObjects::actCancelExecute() {
    if (m_presenter.IsNew()) {
        m_pgcMaster->hide();
        const AvDevicesPresenter::UpdateGuard guard(m_presenter);
        m_edtName->clear();
    }
    // Editing ends before ShowNode, since AfterScroll does not reload a device while the presenter
    // still counts it as new.
    m_presenter.EndEditing();
    ShowNode(m_tvwObject->currentItem());
}

void TfrmDatabaseBuilderAVObjects::actDeleteExecute() {
    QTreeWidgetItem* item = m_tvwObject->currentItem();
    if (!m_shownId || !item || RefOf(item)->kind != NodeRef::Kind::Device) {
        return;
    }
    // False means that nothing was deleted, so the tree and the controls stay as they are.
    if (!m_presenter.Delete(*m_shownId, m_edtName->text())) {
        return;
    }
    QTreeWidgetItem* parent = item->parent();
    const int at = parent->indexOfChild(item);
    // The selection goes to the next sibling, else the previous one, else the parent: of A, B, C,
    // deleting B selects C, deleting C selects B, and deleting an only child selects the node
    // above it.
    QTreeWidgetItem* next = at + 1 < parent->childCount() ? parent->child(at + 1)
                            : at > 0                      ? parent->child(at - 1)
                                                          : parent;
    // Kept as a reference, because BuildTree deletes the items `next` and `parent` point to.
    const std::optional<NodeRef> target = RefOf(next);
    {
        // With the name cleared, BuildTree does not search for the deleted device and falls back
        // to the node remembered from the selection.
        const AvDevicesPresenter::UpdateGuard guard(m_presenter);
        m_edtName->clear();
    }
    {
        const QSignalBlocker blocker(m_tvwObject);
        m_tvwObject->setCurrentItem(next);
        BuildTree();
        QTreeWidgetItem* found = target ? FindNode(*target) : nullptr;
        m_tvwObject->setCurrentItem(found ? found : m_tvwObject->topLevelItem(0));
    }
    ShowNode(m_tvwObject->currentItem());
}

// Exports the shown device; actUploadExecute passes no id to the same call to export the whole
// database.
void TfrmDatabaseBuilderAVObjects::actExportExecute() {
    if (m_shownId) {
        m_presenter.Export(m_shownId);
    }
}

void TfrmDatabaseBuilderAVObjects::actImportExecute() {
    if (m_presenter.Import(AvDevicesPresenter::Scope::Single)) {
        // While loading, NodeChanged ignores selection changes, so rebuilding asks no save
        // question. Loading ends again before ShowNode, as AfterScroll would otherwise return
        // without showing the device.
        m_presenter.SetLoading(true);
        BuildTree();
        m_presenter.SetLoading(false);
        ShowNode(m_tvwObject->currentItem());
    }
}

void TfrmDatabaseBuilderAVObjects::actUploadExecute() {
    m_presenter.Export(std::nullopt);
}

// The same steps as a single import, with the whole database as the scope.
void TfrmDatabaseBuilderAVObjects::actDownloadExecute() {
    if (m_presenter.Import(AvDevicesPresenter::Scope::Whole)) {
        m_presenter.SetLoading(true);
        BuildTree();
        m_presenter.SetLoading(false);
        ShowNode(m_tvwObject->currentItem());
    }
}

// Unlocks read-only devices and shows the flag's check box. The presenter is switched first, as
// SetReadOnlyView and UpdateActions both ask it for the mode.
void TfrmDatabaseBuilderAVObjects::SwitchMasterEditOn() {
    m_presenter.SwitchMasterEditOn();
    m_lblMasterEdit->show();
    m_ckbReadOnly->show();
    SetReadOnlyView(false);
    UpdateActions();
}

// Swaps the plot for a table of all stored devices, or back. The table is a copy, read afresh each
// time it opens, so later changes show only after it has been closed and opened again.
void TfrmDatabaseBuilderAVObjects::ToggleGrid() {
    const bool toGrid = m_grid->isHidden();
    if (toGrid) {
        auto* model = new QStandardItemModel(m_grid);
        const std::vector<DeviceRow> rows = m_store.Rows();
        const std::span<const DeviceColumn> columns = DeviceColumns();
        model->setColumnCount(static_cast<int>(columns.size()));
        for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
            model->setHorizontalHeaderItem(c, new QStandardItem(DeviceColumnLabel(c)));
        }
        for (const DeviceRow& row : rows) {
            QList<QStandardItem*> items;
            for (std::size_t c = 0; c < row.size(); ++c) {
                items << new QStandardItem(row[c].toString());
            }
            model->appendRow(items);
        }
        // The old model is replaced and not reused; on the first opening there is none, and
        // deleting null does nothing.
        delete m_grid->model();
        m_grid->setModel(model);
    }
    m_grid->setVisible(toGrid);
    m_plot->setVisible(!toGrid);
}

// Handles the mouse gestures of the heading, the plot, the table and the gain labels. The two
// right-button gestures are consumed by returning true; a press on a gain label goes on to the
// base class.
bool TfrmDatabaseBuilderAVObjects::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const Qt::KeyboardModifiers mods = mouse->modifiers();
        // The modifiers are compared for equality, so a further key held down, such as Alt, means
        // no match.
        if (watched == m_pnlHeading && mouse->button() == Qt::RightButton &&
            mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
            SwitchMasterEditOn();
            return true;
        }
        if ((watched == m_plot || watched == m_grid || watched == m_grid->viewport()) &&
            mouse->button() == Qt::RightButton && mods == Qt::ControlModifier) {
            ToggleGrid();
            return true;
        }
        // A press with any button on a distance label makes that row active.
        for (int r = 0; r < static_cast<int>(m_gainRows.size()); ++r) {
            if (watched == m_gainRows[static_cast<std::size_t>(r)].panel) {
                EnterGainRow(r);
            }
        }
    }
    return shell::TfrmQVXForm::eventFilter(watched, event);
}

// Asks on the presenter's behalf what to do about a duplicate; the dialog's answer is returned
// unchanged.
int TfrmDatabaseBuilderAVObjects::AskDuplicate(const QString& caption,
                                               const QString& message,
                                               bool offerApplyAll) {
    return TfrmDatabaseExportPrompt::Execute(
        m_context.SystemSettings().UserInterface(), caption, message, offerApplyAll, this);
}

// The store is passed along with the name, so the dialog can look names up in the same database
// that the device goes into.
QString TfrmDatabaseBuilderAVObjects::AskRename(const QString& name) {
    return TfrmAVDeviceRename::Execute(
        m_context.SystemSettings().UserInterface(), m_context.prompter, m_store, name, this);
}

}  // namespace diagnostics
