/*
 * Edits the filters of a microphone or of processing channels, as nodes on a plot or as rows of a
 * table. The plot's model holds the state: the editors act on its active node through
 * OnActiveNode, and the plot's events come back through NodeSelect, which fills the filter list,
 * and NodeChange, which fills the editors and the table. NodeChange marks the page as updating, so
 * that filling an editor does not write to the node again. The controls must be built before they
 * are connected, and RegisterFilters then creates the first plot.
 */
#include "console/processing/config/filter_config.h"

#include <algorithm>

#include "console/shell/console_context.h"
#include "console/shell/service_error.h"

namespace processing {

namespace {

constexpr QSize kDesignSize{590, 417};
constexpr int kMicrophoneMaxNodes = 4;
constexpr int kProcessingMaxFilters = 8;
constexpr int kProcessingMaxNodes = 15;
// The type passed on when a filter is added, and the one the type box shows when no node is
// active.
constexpr int kPeq = 6;
// The number of widths also sets the number of columns: the caption first, then the fields of
// FilterRowText.
constexpr int kTableColumns[] = {103, 98, 83, 56, 108, 122};

// QColor::fromRgb ignores the alpha byte, so the colour is opaque whatever the top byte holds.
QColor ColorOf(std::uint32_t rgb) {
    return QColor::fromRgb(static_cast<QRgb>(rgb));
}

QLabel* Label(QWidget& parent, const char* caption, int x, int y) {
    auto* label = new QLabel(QString::fromLatin1(caption), &parent);
    label->move(x, y);
    return label;
}

controls::TColorSpeedButton* Toggle(
    QWidget& parent, const char* caption, const char* hint, int group, const QRect& rect) {
    auto* button = new controls::TColorSpeedButton(&parent);
    button->setText(QString::fromLatin1(caption));
    button->setToolTip(QString::fromLatin1(hint));
    button->SetGroupIndex(group);
    button->SetAllowAllUp(true);
    button->setGeometry(rect);
    return button;
}

// Reads back a pointer stored by DataOf. An index of -1 gives an invalid QVariant, which turns
// into null here, so callers must test the result. The caller must also cast to the very type that
// was passed to DataOf.
void* ItemData(const QVariant& data) {
    return reinterpret_cast<void*>(data.value<quintptr>());
}

// Stored as an integer so that QComboBox::findData can compare it. The item does not own the node,
// so lists must be refilled when nodes go.
QVariant DataOf(const void* pointer) {
    return QVariant::fromValue(reinterpret_cast<quintptr>(pointer));
}

FilterRowValues RowValuesOf(const TQVX2FilterNode& node) {
    return {node.Type(),
            node.Frequency(),
            node.Gain(),
            node.Q(),
            node.Bandwidth(),
            node.Slope(),
            node.HighLow(),
            node.Bypassed()};
}

// The nodes of a plot by node number, ascending.
std::vector<TQVX2FilterNode*> NodesByNumber(const TQVX2FilterItem& plot) {
    std::vector<TQVX2FilterNode*> nodes;
    for (int i = 0; i < plot.Nodes().Count(); ++i) {
        nodes.push_back(plot.Nodes().GetNode(i));
    }
    // Stable, so nodes with equal numbers keep their order in the plot.
    std::stable_sort(nodes.begin(), nodes.end(), [](const auto* a, const auto* b) {
        return a->NodeNumber() < b->NodeNumber();
    });
    return nodes;
}

// Table rows order by the node number they hold, not by their text.
class NodeRow : public QTreeWidgetItem {
  public:
    // The number is copied, so a row does not follow a later change of the node's number;
    // RebuildTable makes new rows.
    explicit NodeRow(TQVX2FilterNode& node) : m_number(node.NodeNumber()) {
        setData(0, Qt::UserRole, DataOf(&node));
    }

    bool operator<(const QTreeWidgetItem& other) const override {
        // The cast is unchecked, so the table may hold no other kind of item than NodeRow.
        return m_number < static_cast<const NodeRow&>(other).m_number;
    }

  private:
    short m_number;
};

}  // namespace

TfrmFilterConfig::TfrmFilterConfig(shell::ConsoleContext& context, QWidget* parent)
    : TfrmBaseConfig(context, kDesignSize, parent) {
    // Building comes first: ConnectControls dereferences the controls, and the values set while
    // building reach no handler yet.
    BuildControls();
    ConnectControls();
}

TfrmFilterConfig::~TfrmFilterConfig() {
    // The plot's nodes raise events while they go; the page's controls must still be there.
    m_plot->disconnect(this);
    // Deleting a child takes it out of m_panel's list, so Qt does not delete it a second time with
    // the panel.
    delete m_plot;
}

void TfrmFilterConfig::BuildControls() {
    auto& prompter = m_context.prompter;
    auto& timers = m_context.timers;
    // The editor starts at its lower limit; the real value arrives with NodeChange.
    const auto spin = [&](int y, int precision, double increment, double lo, double hi) {
        auto* edit = new controls::TvnSpinEdit(prompter, timers, this);
        edit->Configure(precision, increment, lo, hi, lo);
        edit->setGeometry(8, y, 100, 21);
        return edit;
    };
    m_lblFilter = Label(*this, "Active Filter", 8, 8);
    m_cbxFilter = new QComboBox(this);
    m_cbxFilter->setGeometry(8, 24, 130, 21);
    m_cbxFilter->setMaxVisibleItems(15);
    m_lblType = Label(*this, "Type", 8, 52);
    m_cbxType = new QComboBox(this);
    m_cbxType->setGeometry(8, 68, 130, 21);
    m_lblFreq = Label(*this, "Frequency", 8, 96);
    m_nedtFreq = spin(112, 2, 1, 20, 20000);
    m_lblGain = Label(*this, "Gain", 8, 140);
    m_nedtGain = spin(156, 2, 1, -15, 15);
    // Shares its place with m_nedtGain and m_cmbSlope, as m_cmbHighLowPass does with m_nedtQ
    // further down. ArrangeEditors decides which of them is visible for a filter type.
    m_edtGain = new QLineEdit(QStringLiteral("-80"), this);
    m_edtGain->setGeometry(8, 156, 100, 21);
    m_edtGain->setEnabled(false);
    m_edtGain->setBackgroundRole(QPalette::Window);
    m_cmbSlope = new QComboBox(this);
    m_cmbSlope->setGeometry(8, 156, 100, 21);
    m_lblQ = Label(*this, "Q", 8, 184);
    m_nedtQ = spin(200, 2, 0.2, 0.1825, 28.8525);
    m_cmbHighLowPass = new QComboBox(this);
    m_cmbHighLowPass->setGeometry(8, 200, 100, 21);
    m_lblBandwidth = Label(*this, "Bandwidth", 8, 228);
    m_nedtBandwidth = spin(244, 2, 0.01, 0.05, 5);
    m_cbxBypass = new QCheckBox(QStringLiteral("Bypass"), this);
    m_cbxBypass->setGeometry(8, 274, 100, 18);
    Label(*this, "Filters Remaining", 8, 304);
    m_lblNodesRemaining = Label(*this, "0", 110, 304);
    QFont bold = m_lblNodesRemaining->font();
    bold.setBold(true);
    m_lblNodesRemaining->setFont(bold);

    m_panel = new QWidget(this);
    m_panel->setGeometry(146, 8, 436, 328);
    m_plot = new TQVX2Filter(prompter, m_panel);
    m_plot->setGeometry(m_panel->rect());
    m_plot->SetBypassColor(ColorOf(kBypassColor));
    m_plot->Model().SetActiveNodeColor(kActiveNodeColor);
    m_plot->setContextMenuPolicy(Qt::CustomContextMenu);
    // Covers the same area as the plot and starts hidden; the table button raises and shows it
    // over the plot.
    m_lvTable = new QTreeWidget(m_panel);
    m_lvTable->setGeometry(m_panel->rect());
    m_lvTable->setHeaderHidden(true);
    m_lvTable->setRootIsDecorated(false);
    m_lvTable->setColumnCount(static_cast<int>(std::size(kTableColumns)));
    for (int column = 0; column < m_lvTable->columnCount(); ++column) {
        m_lvTable->setColumnWidth(column, kTableColumns[column]);
    }
    m_lvTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lvTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The header is hidden, so the user cannot pick another sort column, and NodeRow compares by
    // number whatever the column.
    m_lvTable->setSortingEnabled(true);
    m_lvTable->sortByColumn(0, Qt::AscendingOrder);
    m_lvTable->setContextMenuPolicy(Qt::CustomContextMenu);
    m_lvTable->hide();

    m_btnPhase = Toggle(*this, "Phase", "Show/Hide Phase Plot", 1, QRect(146, 344, 72, 25));
    m_btnBypassAll = Toggle(*this, "Bypass All", "Bypass All Filters", 2, QRect(222, 344, 72, 25));
    m_btnTableView =
        Toggle(*this, "Table View", "Show/Hide Table View", 21, QRect(298, 344, 72, 25));
    m_btnAdd = new controls::TColorBitBtn(QStringLiteral("Add Filter"), this);
    m_btnAdd->setToolTip(QStringLiteral("Add a Filter"));
    m_btnAdd->setGeometry(146, 378, 110, 25);
    m_btnRemove = new controls::TColorBitBtn(QStringLiteral("Remove Filter"), this);
    m_btnRemove->setToolTip(QStringLiteral("Remove a Filter"));
    m_btnRemove->setGeometry(260, 378, 110, 25);

    m_channels = new QGroupBox(QStringLiteral(" Processing Channels "), this);
    m_channels->setToolTip(QStringLiteral("Processing Channel Selections"));
    m_channels->setGeometry(378, 340, 204, 68);
    Label(*m_channels, "Show", 6, 17);
    Label(*m_channels, "Active", 6, 35);

    m_popup = new QMenu(this);
    m_export = m_popup->addAction(QStringLiteral("Export Channel"));
}

// Joins the plot's events and the controls to the page. Handlers for QComboBox and TvnSpinEdit
// also run when code changes the value, so they test IsUpdating() or m_nodeChange; the clicked
// signals come from the user alone.
void TfrmFilterConfig::ConnectControls() {
    connect(m_plot, &TQVX2Filter::OnNodeSelect, this, [this](TQVX2FilterNode* node) {
        Guarded([&] { NodeSelect(node); });
    });
    connect(m_plot, &TQVX2Filter::OnNodeChange, this, [this](TQVX2FilterNode* node, int data) {
        Guarded([&] { NodeChange(node, static_cast<TQVX2NodeData>(data)); });
    });
    // Without an export entry point there is no menu. The lambda is a local, so both connections
    // below copy it rather than refer to it.
    const auto popup = [this](QWidget* from, const QPoint& at) {
        if (m_context.entryPoints.ShowExportChannel) {
            PreparePopup().popup(from->mapToGlobal(at));
        }
    };
    connect(m_plot, &QWidget::customContextMenuRequested, this, [=, this](const QPoint& at) {
        popup(m_plot, at);
    });
    connect(m_lvTable, &QWidget::customContextMenuRequested, this, [=, this](const QPoint& at) {
        popup(m_lvTable, at);
    });
    connect(m_export, &QAction::triggered, this, [this] { Guarded([this] { ExportChannel(); }); });

    // Clearing the list sends index -1, which ItemData turns into null, and nothing is activated.
    connect(m_cbxFilter, &QComboBox::currentIndexChanged, this, [this](int index) {
        auto* node = static_cast<TQVX2FilterNode*>(ItemData(m_cbxFilter->itemData(index)));
        TQVX2FilterItem* plot = Plot().GetActiveFilter();
        if (node && plot) {
            Guarded([&] { plot->Nodes().SetActiveNode(node); });
        }
    });
    connect(m_cbxType, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (IsUpdating() || index < 0) {
            return;
        }
        const int type = m_cbxType->itemData(index).toInt();
        OnActiveNode([&](TQVX2FilterNode& node) {
            // The editors fit the new type before the node takes it, so an event raised by
            // SetFilterType finds the matching slope list and frequency range.
            ArrangeEditors(type);
            node.SetFilterType(type);
        });
    });
    // Each handler copies the editor pointer and the setter, since both are parameters that are
    // gone when the value changes. During an update the value came from the node and is not sent
    // back.
    const auto guardedEdit = [this](controls::TvnSpinEdit* edit,
                                    void (TQVX2FilterNode::*set)(double)) {
        edit->OnChange = [this, edit, set] {
            if (!IsUpdating()) {
                OnActiveNode([&](TQVX2FilterNode& node) { (node.*set)(edit->Value()); });
            }
        };
    };
    guardedEdit(m_nedtFreq, &TQVX2FilterNode::SetFrequency);
    guardedEdit(m_nedtQ, &TQVX2FilterNode::SetQ);
    guardedEdit(m_nedtBandwidth, &TQVX2FilterNode::SetBandwidth);
    // The gain stays writable while other refreshes run; only the node's own change skips it.
    m_nedtGain->OnChange = [this] {
        if (!m_nodeChange) {
            OnActiveNode([&](TQVX2FilterNode& node) { node.SetGain(m_nedtGain->Value()); });
        }
    };
    connect(m_cmbSlope, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!IsUpdating() && index >= 0) {
            const int slope = m_cmbSlope->itemData(index).toInt();
            OnActiveNode([&](TQVX2FilterNode& node) { node.SetSlope(slope); });
        }
    });
    connect(m_cmbHighLowPass, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!IsUpdating() && index >= 0) {
            const int direction = m_cmbHighLowPass->itemData(index).toInt();
            OnActiveNode([&](TQVX2FilterNode& node) { node.SetHighLow(direction); });
        }
    });
    connect(m_cbxBypass, &QCheckBox::clicked, this, [this](bool checked) {
        OnActiveNode([&](TQVX2FilterNode& node) {
            if (checked != node.Bypassed()) {
                node.SetBypass(checked);
            }
            // Announced even when the node already had this state, as only the setter is skipped.
            AnnounceBypass();
        });
    });
    m_btnBypassAll->OnClick = [this] {
        Guarded([this] {
            const bool down = m_btnBypassAll->Down();
            Plot().SetBypassAll(down);
            // While all filters are bypassed, the box for a single one is locked.
            m_cbxBypass->setEnabled(!down);
            AnnounceBypass();
            if (m_tableView) {
                // The whole table is rebuilt because every row may show a new bypass state, while
                // UpdateTableRow touches only the current one.
                RebuildTable();
            }
        });
    };
    connect(m_btnAdd, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            if (Plot().GetActiveFilter()) {
                Plot().SelectNode(kPeq);
                AnnounceBypass();
            }
        });
    });
    connect(m_btnRemove, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            Plot().DeleteActiveNode();
            AnnounceBypass();
            // The count of nodes and of bypassed nodes may differ now, so both bypass controls are
            // worked out again.
            SyncBypass();
        });
    });
    m_btnPhase->OnClick = [this] {
        if (!m_btnPhase->Down()) {
            Plot().SetShowPhase(false);
        } else if (!Plot().SetShowPhase(true)) {
            m_btnPhase->SetDown(false);
        }
    };
    m_btnTableView->OnClick = [this] {
        m_tableView = m_btnTableView->Down();
        if (m_tableView) {
            // Rebuilt on each showing, because NodeChange leaves the rows alone while the table is
            // off.
            RebuildTable();
            m_lvTable->raise();
            m_lvTable->show();
        } else {
            m_lvTable->hide();
        }
    };
    connect(m_lvTable, &QTreeWidget::itemSelectionChanged, this, [this] { TableSelect(); });
}

// Sets the limits first, then adds the first plot. A microphone has a single plot of at most 4
// nodes and no channel selector; a processing channel allows 8 plots of up to 15 nodes each and
// starts with its own channel shown and active.
void TfrmFilterConfig::RegisterFilters() {
    FilterPlotModel& plot = Plot();
    if (Microphone()) {
        plot.SetMaxFilters(1);
        plot.SetMaxNodes(kMicrophoneMaxNodes);
        m_channels->hide();
        m_cmbHighLowPass->setEnabled(false);
        FillTypes();
        com::ComPtr<IQVXMIC> mic;
        shell::Check(Unit()->get_QVXMIC(Channel(), mic.ReleaseAndGetAddressOf()));
        plot.SetActivePlot(plot.AddFilter(mic.Get(), kMicrophoneObjectType, kMicrophonePlotColor));
    } else {
        plot.SetMaxFilters(kProcessingMaxFilters);
        plot.SetMaxNodes(kProcessingMaxNodes);
        BuildChannelSelector();
        FillTypes();
        {
            // The first item added to an empty combo box becomes current and would run the
            // handler.
            const QSignalBlocker blocker(m_cmbHighLowPass);
            m_cmbHighLowPass->addItem(QStringLiteral("Low Pass"), kLowPassDirection);
            m_cmbHighLowPass->addItem(QStringLiteral("High Pass"), kHighPassDirection);
            m_cmbHighLowPass->setCurrentIndex(0);
        }
        // Channels count from 1 and entries from 0, so channel 3 is entry 2, button C. A channel
        // outside the list starts without a plot.
        const int own = Channel() - 1;
        if (own >= 0 && own < ChannelEntries()) {
            ShowChannel(own);
            ChannelButton(own).SetDown(true);
            ChannelRadio(own).setEnabled(true);
        }
    }
    // Needed for the microphone, since a processing channel was already synchronised by
    // ChannelRadioClick. It does nothing without an active plot.
    SyncBypass();
}

// Nothing to load here: RegisterFilters creates the plots, and their values reach the editors
// through NodeChange.
void TfrmFilterConfig::LoadAll() {}

void TfrmFilterConfig::FillTypes() {
    // Adding the first item and selecting the default are not choices of the user and must not set
    // a node's type.
    const QSignalBlocker blocker(m_cbxType);
    for (const FilterTypeChoice& choice : FilterTypeChoices(Microphone())) {
        m_cbxType->addItem(choice.name, choice.type);
    }
    SelectComboData(*m_cbxType, kPeq);
}

// Makes a button, a radio button and a block reference for each processing channel. The button
// shows or hides the channel's plot, the radio button makes it the one being edited.
void TfrmFilterConfig::BuildChannelSelector() {
    short count = 0;
    shell::Check(Unit()->get_ChannelCount(grp_P, &count));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    font.setBold(true);
    for (int i = 0; i < count; ++i) {
        ChannelEntry entry{};
        entry.button = new controls::TColorSpeedButton(m_channels);
        entry.button->setGeometry(42 + 18 * i, 15, 17, 17);
        entry.button->setText(QString(QChar('A' + i)));
        QFont colored = font;
        entry.button->setFont(colored);
        QPalette palette = entry.button->palette();
        palette.setColor(QPalette::ButtonText, ColorOf(FilterChannelColor(i)));
        entry.button->setPalette(palette);
        // Each button has a group of its own, so several channels can be down at the same time.
        entry.button->SetGroupIndex(i + 10);
        entry.button->SetAllowAllUp(true);
        // The index is captured rather than the entry, which is moved into m_entries below.
        entry.button->OnClick = [this, i] { ChannelButtonClick(i); };
        entry.radio = new QRadioButton(m_channels);
        entry.radio->setGeometry(42 + 18 * i + 2, 33, 14, 17);
        // The page keeps one of them checked itself: an unchecked button stays unchecked.
        entry.radio->setAutoExclusive(false);
        // Enabled only while the channel's plot is shown, as a hidden plot cannot be made active.
        entry.radio->setEnabled(false);
        connect(entry.radio, &QRadioButton::clicked, this, [this, i] { ChannelRadioClick(i); });
        shell::Check(Unit()->get_QVXProcBlock(static_cast<short>(i + 1),
                                              entry.block.ReleaseAndGetAddressOf()));
        m_entries.push_back(std::move(entry));
    }
}

// Down() already gives the state after the click. A newly shown plot is not activated here; that
// takes a click on its radio button. On hiding, the radio button is cleared and locked before the
// plot goes.
void TfrmFilterConfig::ChannelButtonClick(int entry) {
    Guarded([&] {
        ChannelEntry& channel = Entry(entry);
        if (channel.button->Down()) {
            Plot().AddFilter(channel.block.Get(), kProcessingObjectType, FilterChannelColor(entry));
            channel.radio->setEnabled(true);
        } else {
            channel.radio->setChecked(false);
            channel.radio->setEnabled(false);
            Plot().RemoveFilter(channel.block.Get());
        }
    });
}

void TfrmFilterConfig::ChannelRadioClick(int entry) {
    Guarded([&] {
        for (int i = 0; i < ChannelEntries(); ++i) {
            // Stands in for the automatic exclusion that is switched off. It also checks the
            // clicked button again, which a second click would have cleared. setChecked does not
            // emit clicked, so this does not call itself.
            ChannelRadio(i).setChecked(i == entry);
        }
        Plot().ActivateFilter(Entry(entry).block.Get());
        // The bypass controls still show the plot that was active before.
        SyncBypass();
    });
}

// Adds the plot and then takes the same path as a click on the radio button. It leaves the channel
// button alone, so RegisterFilters presses that itself.
void TfrmFilterConfig::ShowChannel(int entry) {
    Plot().AddFilter(Entry(entry).block.Get(), kProcessingObjectType, FilterChannelColor(entry));
    ChannelRadio(entry).setChecked(true);
    ChannelRadioClick(entry);
}

// Counts the bypassed nodes of the active plot and lets the free function derive the state of both
// controls. Without an active plot the controls stay as they are.
void TfrmFilterConfig::SyncBypass() {
    const TQVX2FilterItem* plot = Plot().GetActiveFilter();
    if (!plot) {
        return;
    }
    int bypassed = 0;
    for (int i = 0; i < plot->Nodes().Count(); ++i) {
        bypassed += plot->Nodes().GetNode(i)->Bypassed() ? 1 : 0;
    }
    // The namespace is required: inside the class the plain name would find this method.
    const BypassSync sync = processing::SyncBypass(plot->Nodes().Count(), bypassed);
    m_btnBypassAll->SetDown(sync.bypassAllDown);
    m_cbxBypass->setEnabled(sync.bypassEnabled);
    // Tests whether there is a value, not what it is, so a false that is present is applied too.
    if (sync.setBypassAll) {
        Plot().SetBypassAll(*sync.setBypassAll);
    }
}

// Shows the editors that suit a filter type and sets their labels, slopes and frequency range. It
// also undoes what NodeSelect hid or disabled while there was no node. It changes no node, so it
// can run before a new type is set as well as after.
void TfrmFilterConfig::ArrangeEditors(int type) {
    for (QWidget* always : {static_cast<QWidget*>(m_lblFreq),
                            static_cast<QWidget*>(m_nedtFreq),
                            static_cast<QWidget*>(m_cbxBypass)}) {
        always->show();
    }
    // Disabled by NodeSelect when no node is active, so they are switched on again here.
    for (QWidget* enabled : {static_cast<QWidget*>(m_cbxFilter),
                             static_cast<QWidget*>(m_lblFilter),
                             static_cast<QWidget*>(m_cbxType),
                             static_cast<QWidget*>(m_lblType)}) {
        enabled->setEnabled(true);
    }
    const FilterEditorArrangement arrangement = ArrangeFilterEditors(type, Microphone());
    const std::pair<FilterEditor, QWidget*> editors[] = {
        {feHighLowPass, m_cmbHighLowPass},
        {feQ, m_nedtQ},
        {feBandwidth, m_nedtBandwidth},
        {feQLabel, m_lblQ},
        {feBandwidthLabel, m_lblBandwidth},
        {feSlope, m_cmbSlope},
        {feNotchGain, m_edtGain},
        {feGain, m_nedtGain},
        {feGainLabel, m_lblGain},
    };
    // Each editor has one bit in shown; a clear bit hides it, which frees its place for the editor
    // it shares that place with.
    for (const auto& [bit, widget] : editors) {
        widget->setVisible((arrangement.shown & bit) != 0);
    }
    if (arrangement.shown & feGain) {
        m_nedtGain->setEnabled(true);
    }
    // An empty label leaves the present text alone, and an empty slope list below likewise keeps
    // the entries.
    if (!arrangement.qLabel.isEmpty()) {
        m_lblQ->setText(arrangement.qLabel);
    }
    if (!arrangement.gainLabel.isEmpty()) {
        m_lblGain->setText(arrangement.gainLabel);
    }
    if (!arrangement.slopes.empty()) {
        // Clearing and refilling change the current index, and the handler would write that slope
        // to the active node.
        const QSignalBlocker blocker(m_cmbSlope);
        m_cmbSlope->clear();
        for (const int slope : arrangement.slopes) {
            m_cmbSlope->addItem(QStringLiteral("%1 dB").arg(slope), slope);
        }
    }
    auto& frequency = m_nedtFreq->Model();
    frequency.SetMinValue(arrangement.frequencyMin);
    frequency.SetMaxValue(arrangement.frequencyMax);
}

// A value that is not in the list gives index -1 and an empty selection; the type, slope and
// direction handlers ignore negative indexes.
void TfrmFilterConfig::SelectComboData(QComboBox& combo, int value) {
    combo.setCurrentIndex(combo.findData(value));
}

// Refills the filter list from the active plot and selects the node, or puts the page into its
// empty state when there is none. The values of the node are not shown here but in NodeChange.
void TfrmFilterConfig::NodeSelect(TQVX2FilterNode* node) {
    const TQVX2FilterItem* plot = Plot().GetActiveFilter();
    {
        // Without this, refilling the list would activate nodes one after another through the
        // list's own handler.
        const QSignalBlocker blocker(m_cbxFilter);
        m_cbxFilter->clear();
        if (plot) {
            for (TQVX2FilterNode* each : NodesByNumber(*plot)) {
                m_cbxFilter->addItem(each->Caption(), DataOf(each));
            }
            m_cbxFilter->setCurrentIndex(m_cbxFilter->findData(DataOf(Plot().GetActiveNode())));
        }
    }
    // These depend on the plot, not on a node, so a filter can still be added to a plot that has
    // none.
    for (QWidget* button : {static_cast<QWidget*>(m_btnPhase),
                            static_cast<QWidget*>(m_btnBypassAll),
                            static_cast<QWidget*>(m_btnAdd),
                            static_cast<QWidget*>(m_btnRemove)}) {
        button->setEnabled(plot != nullptr);
    }
    // Lasts to the end of the method, so showing a type does not set it on the active node.
    const QSignalBlocker typeBlocker(m_cbxType);
    if (node) {
        const QSignalBlocker blocker(m_cbxFilter);
        m_cbxFilter->setCurrentIndex(m_cbxFilter->findData(DataOf(node)));
        SelectComboData(*m_cbxType, node->Type());
        return;
    }
    // The list's handler is live again here, but the index of an empty list is -1 and activates
    // nothing.
    m_cbxFilter->clear();
    m_cbxFilter->setEnabled(false);
    m_lblFilter->setEnabled(false);
    SelectComboData(*m_cbxType, kPeq);
    m_cbxType->setEnabled(false);
    m_lblType->setEnabled(false);
    for (QWidget* editor : {static_cast<QWidget*>(m_lblFreq),
                            static_cast<QWidget*>(m_nedtFreq),
                            static_cast<QWidget*>(m_nedtQ),
                            static_cast<QWidget*>(m_nedtBandwidth),
                            static_cast<QWidget*>(m_lblQ),
                            static_cast<QWidget*>(m_lblBandwidth),
                            static_cast<QWidget*>(m_edtGain),
                            static_cast<QWidget*>(m_nedtGain),
                            static_cast<QWidget*>(m_lblGain),
                            static_cast<QWidget*>(m_cbxBypass),
                            static_cast<QWidget*>(m_cmbHighLowPass),
                            static_cast<QWidget*>(m_cmbSlope)}) {
        editor->hide();
    }
}

// Copies the changed parts of a node into the editors. data is a set of bits, and 0 means all
// parts: with qndGain only the gain editor is set, with 0 all of them are. A null node empties the
// table, and the number of filters left is refreshed in both cases.
void TfrmFilterConfig::NodeChange(TQVX2FilterNode* node, TQVX2NodeData data) {
    const Updating updating(Protocol());
    // The gain handler looks at this flag and not at IsUpdating(), so it must be set as well.
    m_nodeChange = true;
    const auto changed = [data](TQVX2NodeData part) { return data == 0 || (data & part) != 0; };
    if (node) {
        // Comes first because ArrangeEditors sets the frequency range and refills the slope list,
        // and the values below must find them in place.
        if (changed(qndType)) {
            ArrangeEditors(node->Type());
            const int index = m_cbxFilter->findData(DataOf(node));
            if (index >= 0) {
                const QSignalBlocker blocker(m_cbxFilter);
                m_cbxFilter->setItemText(index, node->Caption());
                m_cbxFilter->setCurrentIndex(index);
            }
            SelectComboData(*m_cbxType, node->Type());
        }
        if (changed(qndFrequency)) {
            m_nedtFreq->SetValue(node->Frequency());
        }
        if (changed(qndGain)) {
            m_nedtGain->SetValue(node->Gain());
        }
        if (changed(qndSlope)) {
            SelectComboData(*m_cmbSlope, node->Slope());
        }
        if (changed(qndBypass)) {
            m_cbxBypass->setChecked(node->Bypassed());
        }
        // Bandwidth and Q share one bit, so both editors are set together.
        if (changed(qndBandWidth)) {
            m_nedtBandwidth->SetValue(node->Bandwidth());
            m_nedtQ->SetValue(node->Q());
        }
        if (changed(qndHighLow)) {
            SelectComboData(*m_cmbHighLowPass, node->HighLow());
        }
        if (m_tableView) {
            // A new type gets a full rebuild; for other changes the current row is enough.
            if (changed(qndType)) {
                RebuildTable();
            } else {
                UpdateTableRow(*node);
            }
        }
    } else {
        m_lvTable->clear();
    }
    m_lblNodesRemaining->setText(QString::number(Plot().NodesRemaining()));
    m_nodeChange = false;
}

// Makes new rows for the active plot and selects the active node's row. It does nothing while
// TableSelect runs, since clearing would delete the very row the user has just selected.
void TfrmFilterConfig::RebuildTable() {
    const TQVX2FilterItem* plot = Plot().GetActiveFilter();
    if (!plot || m_tableSelection) {
        return;
    }
    // Keeps the selection made below from reaching TableSelect, which would activate the node
    // again.
    const QSignalBlocker blocker(m_lvTable);
    m_lvTable->clear();
    for (TQVX2FilterNode* node : NodesByNumber(*plot)) {
        auto* row = new NodeRow(*node);
        row->setText(0, node->Caption());
        const QStringList items = FilterRowText(RowValuesOf(*node)).split(',');
        for (int i = 0; i < items.size(); ++i) {
            // Column 0 holds the caption, so the fields start one column further on.
            row->setText(i + 1, items[i]);
        }
        // The tree owns the row from here on and deletes it in clear().
        m_lvTable->addTopLevelItem(row);
    }
    m_lvTable->sortItems(0, Qt::AscendingOrder);
    if (const TQVX2FilterNode* active = Plot().GetActiveNode()) {
        const auto rows = m_lvTable->findItems(active->Caption(), Qt::MatchExactly);
        if (!rows.isEmpty()) {
            m_lvTable->setCurrentItem(rows.first());
        }
    }
}

// Writes to the current row without checking that it belongs to the node, so the caller must pass
// the node this row shows. RebuildTable keeps the active node's row current. With no current row
// nothing happens.
void TfrmFilterConfig::UpdateTableRow(TQVX2FilterNode& node) {
    QTreeWidgetItem* row = m_lvTable->currentItem();
    if (!row) {
        return;
    }
    row->setText(0, node.Caption());
    const QStringList items = FilterRowText(RowValuesOf(node)).split(',');
    for (int i = 0; i < items.size(); ++i) {
        row->setText(i + 1, items[i]);
    }
}

// Makes the node of the selected row active. An empty selection, as after clear(), is ignored and
// leaves the active node unchanged.
void TfrmFilterConfig::TableSelect() {
    const QList<QTreeWidgetItem*> rows = m_lvTable->selectedItems();
    TQVX2FilterItem* plot = Plot().GetActiveFilter();
    if (rows.isEmpty() || !plot) {
        return;
    }
    auto* node = static_cast<TQVX2FilterNode*>(ItemData(rows.first()->data(0, Qt::UserRole)));
    // Activating a node can lead to NodeChange and so to RebuildTable, which this flag holds off
    // until the selection is done.
    m_tableSelection = true;
    Guarded([&] { plot->Nodes().SetActiveNode(node); });
    m_tableSelection = false;
}

// Sets the state of the menu just before it opens, as the active plot may have changed since the
// last time.
QMenu& TfrmFilterConfig::PreparePopup() {
    m_export->setVisible(static_cast<bool>(m_context.entryPoints.ShowExportChannel));
    m_export->setEnabled(Plot().GetActiveFilter() != nullptr);
    return *m_popup;
}

void TfrmFilterConfig::ExportChannel() {
    const TQVX2FilterItem* plot = Plot().GetActiveFilter();
    // Tests again what PreparePopup showed, since the action can also be triggered without the
    // menu having been prepared.
    if (plot && plot->Channel() && m_context.entryPoints.ShowExportChannel) {
        m_context.entryPoints.ShowExportChannel(*plot->Channel(), 0);
    }
}

// Runs a change on the active node inside Guarded. Without an active node the change is silently
// dropped, so handlers need no test of their own.
void TfrmFilterConfig::OnActiveNode(const std::function<void(TQVX2FilterNode&)>& change) {
    if (TQVX2FilterNode* node = Plot().GetActiveNode()) {
        Guarded([&] { change(*node); });
    }
}

// Tells the unit that the bypass state has changed. Setting the nodes does not replace this call:
// the handlers that bypass, add or remove a filter make it themselves afterwards.
void TfrmFilterConfig::AnnounceBypass() {
    shell::Check(Unit()->FireDataChanged(PRP_BYPASS));
}

}  // namespace processing
