/*
 * Drives a telephone keypad window over one unit. Key clicks, typed characters and phone-book rows
 * change the number in a presenter, while calls on the unit's receive and transmit objects act on
 * the line. Hook and mute writes are followed by an announcement, and the listener brings such
 * reports to DataChanged, which reloads the list, moves the presenter's state and sets the lights
 * from what the service then holds. A one-second timer refreshes the clock and the status line.
 * BindDialer has to come before the keys are used, because KeyClick does nothing without a unit.
 */
#include "console/tools/dialer.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QVBoxLayout>
#include <algorithm>

#include "console/shell/console_context.h"
#include "console/shell/service_error.h"
#include "console/tools/phonebook_edit.h"
#include "console/views/unit_notice.h"
#include "console/shell/qvx_utilities.h"

namespace tools {

namespace {

// Tags 0 to 9 are the digits themselves and higher ones are DialerKey values, so a single int
// identifies a key. Row and column are zero-based cells of the key grid: {0, "0", 3, 1} puts the
// zero directly under the 8 at 2, 1.
struct KeySpec {
    int tag;
    const char* caption;
    int row;
    int column;
};

// The keypad as laid out, by tag.
constexpr KeySpec kKeys[] = {
    {1, "1", 0, 0},
    {2, "2", 0, 1},
    {3, "3", 0, 2},
    {4, "4", 1, 0},
    {5, "5", 1, 1},
    {6, "6", 1, 2},
    {7, "7", 2, 0},
    {8, "8", 2, 1},
    {9, "9", 2, 2},
    {static_cast<int>(DialerKey::Star), "*", 3, 0},
    {0, "0", 3, 1},
    {static_cast<int>(DialerKey::Hash), "#", 3, 2},
    {static_cast<int>(DialerKey::OnOff), "ON/OFF", 0, 3},
    {static_cast<int>(DialerKey::Flash), "FLASH", 1, 3},
    {static_cast<int>(DialerKey::Redial), "REDIAL", 2, 3},
    {static_cast<int>(DialerKey::Clear), "CLEAR", 3, 3},
    {static_cast<int>(DialerKey::MuteTx), "MUTE TX", 4, 0},
    {static_cast<int>(DialerKey::MuteRx), "MUTE RX", 4, 1},
    {static_cast<int>(DialerKey::Null), "RE_NULL", 4, 2},
    {static_cast<int>(DialerKey::Phonebook), "PHONEBOOK", 4, 3},
    {static_cast<int>(DialerKey::Close), "Close", 5, 3},
};

// The keys that move through the phone-book list.
constexpr int kListMovingKeys[] = {
    Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End};

// eventFilter lets these keys through to the list and swallows the others pressed there.
bool IsListMovingKey(int key) {
    return std::find(std::begin(kListMovingKeys), std::end(kListMovingKeys), key) !=
           std::end(kListMovingKeys);
}

// Joined to a number by a space, as in "Dialing 5551". The text stays on the status line until the
// next tick, when ShowStatus writes the presenter's status over it.
const QString kDialing = QStringLiteral("Dialing");

// A value other than ON counts as off, so callers can start from OFF and treat a failed read as
// off.
bool IsOn(eOnOffToggle value) {
    return value == ON;
}

}  // namespace

// The widgets are built before the timer and the listener are hooked up, since both handlers write
// to them. The listener's signal is connected here, ahead of BindDialer, so that the announcements
// fired at the end of binding already find DataChanged.
TfrmDialer::TfrmDialer(shell::ConsoleContext& context,
                       const shell::TUserInterface& ui,
                       WallClock now,
                       QWidget* owner)
    : shell::TfrmBasePopup(ui, owner), m_context(context), m_ui(ui), m_now(std::move(now)) {
    setWindowTitle(QStringLiteral("Dialer"));
    BuildForm();
    m_tmrDial = context.timers.CreateTimer([this] { Tick(); }, false);
    connect(&qvxDialerListener,
            &shell::TkwQVXListener::DataChanged,
            this,
            [this](const shell::ListenerNotice& notice, ePropertyOrd propId) {
                DataChanged(notice, propId);
            });
}

// The listener is declared before the presenter, the phone book and the telephone objects and
// would therefore be destroyed after them. Disconnecting first keeps a late report from reaching
// DataChanged when those members are gone.
TfrmDialer::~TfrmDialer() {
    qvxDialerListener.Disconnect();
}

// Widgets get the window as parent, so Qt deletes them with it; the members and m_keys are plain
// pointers that own nothing.
void TfrmDialer::BuildForm() {
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    const auto display = [this](const QString& name) {
        auto* label = new QLabel(this);
        label->setObjectName(name);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setMinimumWidth(260);
        label->setStyleSheet(QStringLiteral("background: black; color: lime;"));
        return label;
    };
    txtLEDClock = display(QStringLiteral("txtLEDClock"));
    txtLEDCallStatus = display(QStringLiteral("txtLEDCallStatus"));
    txtLEDCallStatus->setText(QStringLiteral("[idle]"));
    txtLEDCallNumber = display(QStringLiteral("txtLEDCallNumber"));
    left->addWidget(txtLEDClock);
    left->addWidget(txtLEDCallStatus);
    left->addWidget(txtLEDCallNumber);

    auto* keys = new QGridLayout;
    for (const KeySpec& spec : kKeys) {
        auto* key = new QToolButton(this);
        key->setText(QString::fromLatin1(spec.caption));
        key->setProperty("Tag", spec.tag);
        key->setMinimumSize(56, 28);
        // A key button that has the focus receives the typed characters. Filtering each button,
        // and further down the window itself, makes typing a number work whichever of them holds
        // the focus.
        key->installEventFilter(this);
        connect(key, &QToolButton::clicked, this, [this, tag = spec.tag] { KeyClick(tag); });
        keys->addWidget(key, spec.row, spec.column);
        m_keys.push_back(key);
    }
    auto* lights = new QHBoxLayout;
    // Adds a caption and its lamp to the lights row, so the order of the three calls below is the
    // order on screen.
    const auto lamp = [this, lights](const QString& caption, const QColor& color) {
        lights->addWidget(new QLabel(caption, this));
        auto* led = new controls::Lamp(this);
        led->setFixedSize(14, 14);
        led->SetActiveColor(color);
        lights->addWidget(led);
        return led;
    };
    ledOnOff = lamp(QStringLiteral("ON/OFF"), QColor(Qt::green));
    ledMuteTx = lamp(QStringLiteral("Mute TX"), QColor(Qt::red));
    ledMuteRx = lamp(QStringLiteral("Mute RX"), QColor(Qt::red));
    lights->addStretch();
    left->addLayout(keys);
    left->addLayout(lights);
    layout->addLayout(left);

    lstVwPhonebook = new QTreeWidget(this);
    lstVwPhonebook->setObjectName(QStringLiteral("lstVwPhonebook"));
    lstVwPhonebook->setColumnCount(3);
    lstVwPhonebook->setHeaderHidden(true);
    lstVwPhonebook->setRootIsDecorated(false);
    lstVwPhonebook->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstVwPhonebook->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstVwPhonebook->setColumnWidth(0, 30);
    lstVwPhonebook->setColumnWidth(1, 110);
    lstVwPhonebook->setMinimumWidth(280);
    lstVwPhonebook->installEventFilter(this);
    // Both signals are needed: clicking the row that is already selected changes no selection, and
    // moving with the arrow keys makes no click. A click on another row runs RowChosen twice,
    // which is harmless because it replaces the number instead of adding to it.
    connect(lstVwPhonebook, &QTreeWidget::itemClicked, this, [this] { RowChosen(); });
    connect(lstVwPhonebook, &QTreeWidget::itemSelectionChanged, this, [this] { RowChosen(); });
    connect(lstVwPhonebook, &QTreeWidget::itemDoubleClicked, this, [this] { RowDoubleClicked(); });
    layout->addWidget(lstVwPhonebook);
    installEventFilter(this);
}

// Handlers called by Qt do their service work through this, because an exception from shell::Check
// must not leave a slot.
bool TfrmDialer::Run(const std::function<void()>& body) {
    return shell::Guarded(m_context.prompter, body);
}

// `tag` must be one of those in kKeys: the search result is dereferenced directly, so there is no
// answer for an unknown tag.
QToolButton& TfrmDialer::Key(int tag) const {
    const auto found = std::find_if(m_keys.begin(), m_keys.end(), [tag](QToolButton* key) {
        return key->property("Tag").toInt() == tag;
    });
    return **found;
}

// Can be called again for another unit: the phone book is replaced and both telephone objects are
// fetched anew. A failure of those two getters is accepted, while the calls through shell::Check
// pass their failure to the caller. The phone-book list is not filled here; that happens on
// showing or on a report.
void TfrmDialer::BindDialer(IQVXUnitObj& unit) {
    m_unit = &unit;
    m_phonebook = std::make_unique<TPhonebook>(unit);
    qvxDialerListener.ConnectTo(unit);
    const views::UnitAddress address = views::AddressOf(unit);
    // The filter is set before anything is announced below, otherwise the lights would miss their
    // first report. It asks for PRP_ALL, and DataChanged picks out the properties it handles.
    qvxDialerListener.AddDataFilterS(address.typeId,
                                     address.deviceId,
                                     static_cast<eGroup>(255),
                                     255,
                                     255,
                                     PRP_ALL,
                                     QStringLiteral("Dialer: ALL"));
    // A unit without a telephone object leaves that side unconnected.
    m_telcoRx = nullptr;
    // Null is how the rest of the class recognises a missing side: Connected, OffHook, Muted and
    // ToggleMute test for it.
    m_telcoTx = nullptr;
    if (FAILED(unit.get_QVXTelcoRX(m_telcoRx.ReleaseAndGetAddressOf()))) {
        m_telcoRx = nullptr;
    }
    if (FAILED(unit.get_QVXTelcoTX(m_telcoTx.ReleaseAndGetAddressOf()))) {
        m_telcoTx = nullptr;
    }
    // The lights follow the state these announcements report.
    shell::Check(unit.FireDataChanged(PRP_TELCOENABLE));
    // The announcement is just a trigger: UpdateLights reads the mute state from the objects when
    // the report arrives.
    if (m_telcoRx) {
        shell::Check(m_telcoRx->FireDataChanged(PRP_MUTE));
    }
    if (m_telcoTx) {
        shell::Check(m_telcoTx->FireDataChanged(PRP_MUTE));
    }
}

// The list is reloaded at each showing. Tick is called once by hand so the clock and the status
// are filled at once and not a second later.
void TfrmDialer::showEvent(QShowEvent* event) {
    shell::TfrmBasePopup::showEvent(event);
    Run([this] {
        LoadPhonebook();
        Tick();
    });
    m_tmrDial->Start(kTickMs);
    m_context.CurrentHelpContext = kHelpContext;
}

// Fills two lists in different orders: m_names keeps phone-book order, so m_names[i] belongs to
// entry i + 1, while the visible rows are sorted. RowChosen depends on m_names staying unsorted to
// get from a row back to its entry.
void TfrmDialer::LoadPhonebook() {
    m_names.clear();
    // Clearing and refilling would otherwise signal selection changes, and RowChosen would
    // overwrite a number the user is typing.
    const QSignalBlocker block(lstVwPhonebook);
    lstVwPhonebook->clear();
    if (!m_phonebook) {
        return;
    }
    std::vector<PhonebookRow> rows;
    const int count = std::min(m_phonebook->Count(), kPhonebookEntries);
    for (int i = 1; i <= count; ++i) {
        // Entries count from 1, and reading one means making it the current one, so after a load
        // the phone book stands on the last entry read.
        m_phonebook->SetCurrent(i);
        const int speedDial = m_phonebook->CurrentSpeedDial();
        // A speed dial of 0 or less means none and shows as a blank cell.
        rows.push_back({speedDial > 0 ? QString::number(speedDial) : QString(),
                        m_phonebook->CurrentName(),
                        m_phonebook->CurrentNumber()});
        m_names << rows.back().name;
    }
    // Stable, so rows that DialerRowBefore ranks equal stay in phone-book order.
    std::stable_sort(rows.begin(), rows.end(), DialerRowBefore);
    for (const PhonebookRow& row : rows) {
        new QTreeWidgetItem(lstVwPhonebook, {row.speedDial, row.name, row.number});
    }
}

// A missing receive object or a failed query counts as not connected. Keys that act on the line
// through this test then do nothing and raise no error.
bool TfrmDialer::Connected() const {
    VARIANT_BOOL hasComm = VARIANT_FALSE;
    return m_telcoRx && SUCCEEDED(m_telcoRx->get_HasComm(&hasComm)) && hasComm != VARIANT_FALSE;
}

// An unreadable hook state counts as on hook, so digits are then collected without being dialled.
// True also proves that m_telcoRx is set.
bool TfrmDialer::OffHook() const {
    eOnOffToggle value = OFF;
    return m_telcoRx && SUCCEEDED(m_telcoRx->get_TelcoEnable(&value)) && IsOn(value);
}

bool TfrmDialer::Muted(IQVXChannel* channel) {
    eOnOffToggle value = OFF;
    return channel && SUCCEEDED(channel->get_Mute(&value)) && IsOn(value);
}

// A text of up to 90 characters is shown; a longer one is dropped whole and the label keeps what
// it had.
void TfrmDialer::SetStatusText(const QString& text) {
    if (text.size() <= DialerPresenter::kTextLimit) {
        txtLEDCallStatus->setText(text);
    }
}

// Display holds 43 characters at most, because the presenter stops updating it from the 44th on;
// the label then stays as it was too.
void TfrmDialer::ShowNumber() {
    if (m_presenter.Display().size() <= DialerPresenter::kTextLimit) {
        txtLEDCallNumber->setText(m_presenter.Display());
    }
}

// Each value is fetched just for the status that prints it, so an idle or ringing dialer makes no
// service call on its ticks.
void TfrmDialer::ShowStatus() {
    BSTR callerId;
    std::int32_t duration = 0;
    if (m_telcoRx && m_presenter.Status() == CallStatus::CallerId) {
        shell::Check(m_telcoRx->get_CallerID(&callerId));
    }
    if (m_telcoRx && m_presenter.Status() == CallStatus::Call) {
        shell::Check(m_telcoRx->get_CallDuration(&duration));
    }
    SetStatusText(m_presenter.StatusText(shell::FromBstr(callerId), duration));
}

// The presenter advances before the status is drawn, so ringing that runs out on this tick already
// shows as idle.
void TfrmDialer::Tick() {
    txtLEDClock->setText(QLocale::system().toString(m_now(), QLocale::ShortFormat));
    m_presenter.Tick();
    Run([this] { ShowStatus(); });
}

// Only the new text is sent, not the whole number: off hook with "12" shown, pressing 3 shows
// "123" and dials "3".
void TfrmDialer::AppendDigit(const QString& text, bool dial) {
    m_presenter.Append(text);
    ShowNumber();
    if (dial) {
        Dial(text);
    }
}

void TfrmDialer::Dial(const QString& text) {
    if (Connected()) {
        shell::Check(m_telcoRx->Dial(text.toStdU16String()));
    }
}

// Needs m_telcoRx and m_unit; HookKey has checked the first through Connected, KeyClick the
// second. The announcement goes out on the unit, and its report moves the presenter to the call or
// idle state.
void TfrmDialer::SetHook(bool on) {
    shell::Check(m_telcoRx->put_TelcoEnable(on ? ON : OFF));
    shell::Check(m_unit->FireDataChanged(PRP_TELCOENABLE));
}

void TfrmDialer::HookKey() {
    if (!Connected()) {
        return;
    }
    switch (HookActionFor(OffHook(), m_presenter.Number())) {
        case HookAction::HangUp:
            SetHook(false);
            break;
        case HookAction::TakeLine:
            SetHook(true);
            break;
        // The presenter's status is left alone here; it becomes a call when a PRP_TELCOENABLE
        // report finds the line off hook.
        case HookAction::DialNumber:
            SetStatusText(kDialing + u' ' + m_presenter.Number());
            Dial(m_presenter.Number());
            break;
    }
}

// A mute state that cannot be read counts as unmuted, so the toggle then mutes. The announcement
// is made on the channel itself, and the lamp changes when DataChanged hears it.
void TfrmDialer::ToggleMute(IQVXChannel* channel) {
    if (!channel) {
        return;
    }
    shell::Check(channel->put_Mute(Muted(channel) ? OFF : ON));
    shell::Check(channel->FireDataChanged(PRP_MUTE));
}

// Works on hook only, since digits pressed during a call have already gone down the line. After
// the last character is dropped the shorter number is looked up, and a matching entry becomes the
// current one of the phone book.
void TfrmDialer::ClearKey() {
    if (OffHook()) {
        return;
    }
    m_presenter.ClearLast();
    ShowNumber();
    if (m_phonebook) {
        const int index = m_phonebook->NumberIndex(m_presenter.Number());
        if (index > 0) {
            m_phonebook->SetCurrent(index);
        }
    }
}

// Common entry for the buttons and for the Backspace and Enter keys, so a key press follows the
// same rules as a click. The hook state is read at each digit and decides whether that digit is
// dialled as well as shown.
void TfrmDialer::KeyClick(int tag) {
    if (!m_unit) {
        return;
    }
    Run([&] {
        if (tag >= 0 && tag <= 9) {
            AppendDigit(QString::number(tag), OffHook());
            return;
        }
        switch (static_cast<DialerKey>(tag)) {
            case DialerKey::Star:
                AppendDigit(QStringLiteral("*"), OffHook());
                break;
            case DialerKey::Hash:
                AppendDigit(QStringLiteral("#"), OffHook());
                break;
            case DialerKey::OnOff:
                HookKey();
                break;
            case DialerKey::MuteTx:
                ToggleMute(m_telcoTx.Get());
                break;
            case DialerKey::MuteRx:
                ToggleMute(m_telcoRx.Get());
                break;
            case DialerKey::Redial: {
                BSTR last;
                // An empty last number leaves the display alone. The number is shown before ReDial
                // is called, so it stays visible if that call fails.
                if (Connected() && SUCCEEDED(shell::Check(m_telcoRx->get_LastNumber(&last))) &&
                    !last.empty()) {
                    m_presenter.SetNumber(shell::FromBstr(last));
                    SetStatusText(kDialing + u' ' + m_presenter.Number());
                    ShowNumber();
                    shell::Check(m_telcoRx->ReDial());
                }
                break;
            }
            case DialerKey::Flash:
                if (Connected()) {
                    shell::Check(m_telcoRx->HookFlash());
                }
                break;
            case DialerKey::Clear:
                ClearKey();
                break;
            case DialerKey::Close:
                close();
                break;
            case DialerKey::Phonebook: {
                TfrmPhonebookEdit editor(m_context, m_ui, this);
                // The editor lives on the stack, so closing it must not delete it.
                editor.setAttribute(Qt::WA_DeleteOnClose, false);
                editor.BindUnit(*m_unit);
                editor.exec();
                break;
            }
            case DialerKey::Null:
                if (m_telcoRx) {
                    shell::Check(m_telcoRx->Null());
                }
                break;
        }
    });
}

// Returning true swallows the key press. Digits, "*", "#" and the comma are swallowed even without
// a unit, so they never reach the focused button.
bool TfrmDialer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return shell::TfrmBasePopup::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    if (watched == lstVwPhonebook) {
        // The list takes its moving keys, which choose a row as a click does; nothing typed
        // there dials.
        return !IsListMovingKey(key->key());
    }
    const QString text = key->text();
    if (text.size() == 1 && (text[0].isDigit() || QStringLiteral("*#,").contains(text[0]))) {
        // The comma, a dialling pause, comes only from the keyboard.
        if (m_unit) {
            Run([&] { AppendDigit(text, OffHook()); });
        }
        return true;
    }
    if (key->key() == Qt::Key_Backspace) {
        KeyClick(static_cast<int>(DialerKey::Clear));
        return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        KeyClick(static_cast<int>(DialerKey::OnOff));
        return true;
    }
    return shell::TfrmBasePopup::eventFilter(watched, event);
}

// Goes from the sorted row back to the phone-book entry by name, ignoring case; of equal names the
// first entry wins. A name found at m_names[4] makes entry 5 current. A name that is not found
// falls back to the number in the row itself.
void TfrmDialer::RowChosen() {
    const QList<QTreeWidgetItem*> selected = lstVwPhonebook->selectedItems();
    if (selected.isEmpty() || !m_phonebook) {
        return;
    }
    const QTreeWidgetItem& row = *selected.front();
    Run([&] {
        const auto found = std::find_if(m_names.begin(), m_names.end(), [&](const QString& name) {
            return name.compare(row.text(1), Qt::CaseInsensitive) == 0;
        });
        if (found != m_names.end()) {
            m_phonebook->SetCurrent(static_cast<int>(found - m_names.begin()) + 1);
            // Emptying first makes the entry's number replace what was typed, and false keeps
            // choosing a row from dialling.
            m_presenter.SetNumber({});
            AppendDigit(m_phonebook->CurrentNumber(), false);
        } else {
            m_presenter.SetNumber(row.text(2));
            ShowNumber();
        }
    });
}

// Takes no row: the clicks that make up the double click have already run RowChosen and put the
// row's number in the presenter.
void TfrmDialer::RowDoubleClicked() {
    if (m_presenter.Number().isEmpty()) {
        return;
    }
    Run([this] {
        SetStatusText(kDialing + u' ' + m_presenter.Number());
        Dial(m_presenter.Number());
    });
}

void TfrmDialer::DataChanged(const shell::ListenerNotice& notice, ePropertyOrd propId) {
    Run([&] {
        switch (propId) {
            case PRP_ALL:
            case PRP_PHONEBOOK:
                LoadPhonebook();
                break;
            case PRP_MUTE:
                // Other channels of the unit report PRP_MUTE as well; just the two telephone
                // groups have lamps here.
                if (notice.group == grp_TELCOTX || notice.group == grp_TELCORX) {
                    UpdateLights();
                }
                break;
            case PRP_TELCOENABLE:
                // Going on hook clears the presenter's number, hence the ShowNumber; going off
                // hook keeps it. This also picks up a call already in progress when the unit is
                // bound.
                m_presenter.Hook(OffHook());
                ShowNumber();
                UpdateLights();
                break;
            case PRP_REDIAL:
            case PRP_DIAL:
                // Shows a number dialled from elsewhere during a call. On hook the report is
                // ignored, so a number being typed is kept.
                if (OffHook()) {
                    BSTR last;
                    shell::Check(m_telcoRx->get_LastNumber(&last));
                    m_presenter.SetNumber(shell::FromBstr(last));
                    ShowNumber();
                }
                break;
            case PRP_RING:
                m_presenter.Ring();
                break;
            case PRP_CALLERID:
                m_presenter.CallerId();
                break;
            default:
                break;
        }
    });
}

// A lamp needs a connected side as well as the state. Transmit is judged by its own object, so its
// mute lamp can be lit while the receive side is unconnected.
void TfrmDialer::UpdateLights() {
    const bool connected = Connected();
    ledOnOff->SetActive(connected && OffHook());
    ledMuteRx->SetActive(connected && Muted(m_telcoRx.Get()));
    VARIANT_BOOL txComm = VARIANT_FALSE;
    const bool txConnected =
        m_telcoTx && SUCCEEDED(m_telcoTx->get_HasComm(&txComm)) && txComm != VARIANT_FALSE;
    ledMuteTx->SetActive(txConnected && Muted(m_telcoTx.Get()));
}

}  // namespace tools
