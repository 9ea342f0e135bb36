#include "console/views/label_editor_page.h"

#include <QFocusEvent>
#include <QScrollBar>
#include <QValidator>
#include <algorithm>

#include "console/shell/console_context.h"
#include "console/shell/dll_res.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/service_error.h"
#include "console/views/name_key_filter.h"
#include "console/views/strip_rules.h"
#include "console/views/unit_notice.h"
#include "service/idl/site_interfaces.h"

namespace views {

namespace {

constexpr int kChannelNameLength = 16;
constexpr int kUnitNameLength = 15;
constexpr int kWheelStep = 36;

// The page's font in the forms' pixels; each widget given it is scaled for a larger font as it
// is polished, so none is given a size already scaled.
QFont PageFont(bool bold) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    font.setBold(bold);
    return font;
}

// A network name: upper-case letters, digits and '-'; lower case is raised, anything else
// refused, typed or pasted.
class UnitNameValidator final : public QValidator {
  public:
    using QValidator::QValidator;

    State validate(QString& input, int&) const override {
        input = input.toUpper();
        for (const QChar c : input) {
            if (!((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-')) {
                return Invalid;
            }
        }
        return Acceptable;
    }
};

}  // namespace

// Sets a flag of the page for its life.
class TfrmLabelEditorForm::FlagGuard {
  public:
    explicit FlagGuard(bool& flag) : m_flag(flag) { m_flag = true; }

    ~FlagGuard() { m_flag = false; }

    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

  private:
    bool& m_flag;
};

QString UnitNameError(const QString& name) {
    if (name.isEmpty()) {
        return QStringLiteral("Device Name cannot be blank.");
    }
    if (name.front().isDigit()) {
        return QStringLiteral("Numbers are not allowed in the first position of a network name.");
    }
    if (name.front() == u'-') {
        return QStringLiteral(
            "A minus sign (-) in the first position of a network name is only for gateway use.");
    }
    return {};
}

TfrmLabelEditorForm::TfrmLabelEditorForm(shell::ConsoleContext& context,
                                         const shell::TUserInterface& ui,
                                         QWidget* parent)
    : QWidget(parent),
      m_context(context),
      m_ui(ui),
      m_scroll(new QScrollArea(this)),
      m_box(new QWidget) {
    m_box->setFont(PageFont(false));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidget(m_box);
    m_scroll->verticalScrollBar()->setSingleStep(kWheelStep / 3);
    connect(&m_listener,
            &shell::TkwQVXListener::DataChanged,
            this,
            [this](const shell::ListenerNotice& notice, ePropertyOrd propId) {
                shell::Guarded(m_context.prompter, [&] { DataChanged(notice, propId); });
            });
}

TfrmLabelEditorForm::~TfrmLabelEditorForm() {
    m_listener.Clear();
    m_listener.Disconnect();
}

void TfrmLabelEditorForm::Setup(IQVXUnitObj& unit) {
    m_unit = &unit;
    m_writing = false;
    m_refreshing = false;
    m_leaving = false;
    m_abandoned = false;
    Build();
    LoadNames();
    ListenToChannelNames(m_listener, unit, grp_ALL);
    m_unitName->setFocus();
}

void TfrmLabelEditorForm::Build() {
    const auto count = [this](eGroup group) {
        short value = 0;
        shell::Check(m_unit->get_ChannelCount(group, &value));
        return std::max<int>(0, value);
    };
    const LabelChannelCounts counts{count(grp_M),
                                    count(grp_L),
                                    count(grp_TELCORX),
                                    count(grp_E),
                                    count(grp_P),
                                    count(grp_F),
                                    count(grp_O),
                                    count(grp_TELCOTX)};
    const UnitAddress address = AddressOf(*m_unit);
    const int s = m_ui.Spacing;
    m_layout = LayoutLabelPage(address.typeId, counts, s, kRowHeight);
    const auto& columns = m_layout.columns;
    const int width = columns[1] - columns[0] - s;
    const QFont bold = PageFont(true);

    auto* model = new QLabel(
        m_context.dllRes ? m_context.dllRes->UnitTypeName(address.typeId) : QString(), m_box);
    model->move(columns[1], 0);
    model->adjustSize();
    // The names' row under the model's line, in the forms' pixels as the sections under it.
    const int headerTop = kRowHeight;
    const auto addLabel = [&](const QString& text, QRect rect, bool isBold) {
        auto* label = new QLabel(text, m_box);
        label->setGeometry(rect);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (isBold) {
            label->setFont(bold);
        }
        return label;
    };
    const auto addEdit = [&](QRect rect, int maxLength) {
        auto* edit = new QLineEdit(m_box);
        edit->setGeometry(rect);
        edit->setMaxLength(maxLength);
        connect(edit, &QLineEdit::textEdited, this, [this, edit] { m_typed.insert(edit); });
        return edit;
    };
    addLabel(QStringLiteral("Site Name"), QRect(columns[0], headerTop, width, kRowHeight), true);
    m_siteName = addEdit(QRect(columns[1], headerTop, width, kRowHeight), kUnitNameLength);
    m_siteName->setObjectName(QStringLiteral("edtSiteName"));
    m_siteName->setReadOnly(true);
    m_siteName->setEnabled(false);
    addLabel(QStringLiteral("Unit Name"), QRect(columns[2], headerTop, width, kRowHeight), true);
    m_unitName = addEdit(QRect(columns[3], headerTop, width, kRowHeight), kUnitNameLength);
    m_unitName->setObjectName(QStringLiteral("edtUnitName"));
    m_unitName->setValidator(new UnitNameValidator(m_unitName));
    connect(m_unitName, &QLineEdit::editingFinished, this, [this] {
        // Enter leaves the focus in the name and goes on to the editor's Ok, which checks it.
        if (!m_unitName->hasFocus()) {
            LeaveUnitName();
        }
    });

    for (const LabelSectionHeading& heading : m_layout.headings) {
        addLabel(heading.text, heading.rect, true);
    }
    auto* separators = new SeparatorKeyFilter(m_box);
    for (const LabelRow& row : m_layout.rows) {
        addLabel(row.caption, row.label, false);
        QLineEdit* edit = addEdit(row.edit, kChannelNameLength);
        edit->installEventFilter(separators);
        edit->installEventFilter(this);
        m_edits[{row.group, row.channel}] = edit;
    }
    // The box as large as what it holds once each child has its place for the font (a larger
    // font scales the new rows when they are polished).
    m_box->ensurePolished();
    for (QWidget* child : m_box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->ensurePolished();
    }
    const QRect held = m_box->childrenRect();
    m_box->resize(std::max(columns[3] + width, held.right() + 1) + s,
                  std::max(m_layout.bottom, held.bottom() + 1) + s);
    m_scroll->setGeometry(rect());
}

void TfrmLabelEditorForm::LoadNames() {
    const FlagGuard refreshing(m_refreshing);
    com::ComPtr<IDispatch> parent;
    shell::Check(m_unit->get_Parent(parent.ReleaseAndGetAddressOf()));
    if (const auto site = parent ? parent.As<IQVXSite>() : nullptr) {
        BSTR name;
        shell::Check(site->get_Name(&name));
        m_siteName->setText(shell::FromBstr(name));
    }
    BSTR unitName;
    shell::Check(m_unit->get_Name(&unitName));
    ShowName(*m_unitName, shell::FromBstr(unitName));
    for (const auto& [key, edit] : m_edits) {
        LoadChannel(static_cast<eGroup>(key.first), static_cast<short>(key.second));
    }
}

void TfrmLabelEditorForm::LoadChannel(eGroup group, short channel) {
    QLineEdit* edit = ChannelEdit(group, channel);
    if (!edit) {
        return;
    }
    BSTR name;
    shell::Check(m_unit->get_ChildLookup(group, channel, &name));
    QString& held = m_held[{group, channel}];
    held = shell::FromBstr(name);
    ShowName(*edit, held);
}

// A name the unit holds reaches its edit unless the user has changed the edit's text and not yet
// written it; an edit that shows it already keeps its cursor and selection.
void TfrmLabelEditorForm::ShowName(QLineEdit& edit, const QString& name) {
    if (!m_typed.contains(&edit) && edit.text() != name) {
        edit.setText(name);
    }
}

QLineEdit* TfrmLabelEditorForm::ChannelEdit(eGroup group, short channel) const {
    const auto found = m_edits.find({group, channel});
    return found == m_edits.end() ? nullptr : found->second;
}

// A channel's edit is left as it loses the focus for anything but its own popup menu, whether its
// text changed since it was last left or not.
bool TfrmLabelEditorForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        const auto left = std::ranges::find_if(
            m_edits, [watched](const auto& entry) { return entry.second == watched; });
        if (left != m_edits.end()) {
            LeaveChannelEdit(static_cast<eGroup>(left->first.first),
                             static_cast<short>(left->first.second));
        }
    }
    return QWidget::eventFilter(watched, event);
}

// An edit's leave writes and checks only while no reload, other leave or Escape is under way.
bool TfrmLabelEditorForm::Leaves() const {
    return !m_refreshing && !m_leaving && !m_abandoned;
}

void TfrmLabelEditorForm::LeaveChannelEdit(eGroup group, short channel) {
    if (Leaves()) {
        Leaving([&] { WriteChannelName(group, channel); });
    }
}

void TfrmLabelEditorForm::LeaveUnitName() {
    if (Leaves()) {
        Leaving([this] { CheckUnitName(); });
    }
}

void TfrmLabelEditorForm::LeaveFor(QWidget& ok) {
    const FlagGuard leaving(m_leaving);
    ok.setFocus();
}

bool TfrmLabelEditorForm::AcceptUnitName() {
    bool accepted = false;
    return Leaving([&] {
               try {
                   accepted = CheckUnitName();
               } catch (...) {
                   m_unitName->setFocus();
                   throw;
               }
           }) &&
           accepted;
}

bool TfrmLabelEditorForm::WriteChannelNames(const std::function<void()>& reveal) {
    return Leaving([&] {
        for (const LabelRow& row : m_layout.rows) {
            try {
                WriteChannelName(row.group, row.channel);
            } catch (...) {
                reveal();
                ChannelEdit(row.group, row.channel)->setFocus();
                throw;
            }
        }
    });
}

void TfrmLabelEditorForm::Abandon() {
    m_abandoned = true;
}

// Runs one edit's leave, its failure shown as an error box, after which the page's window is
// active again (the box belongs to the main window, which the window manager activates as the
// box closes).
bool TfrmLabelEditorForm::Leaving(const std::function<void()>& leave) {
    const FlagGuard leaving(m_leaving);
    if (shell::Guarded(m_context.prompter, leave)) {
        return true;
    }
    activateWindow();
    return false;
}

void TfrmLabelEditorForm::WriteChannelName(eGroup group, short channel) {
    QLineEdit* edit = ChannelEdit(group, channel);
    if (!edit || !m_unit) {
        return;
    }
    QString& held = m_held[{group, channel}];
    const QString name = edit->text();
    if (name == held) {
        m_typed.erase(edit);
        return;
    }
    if (!IsValidChannelName(name)) {
        edit->setText(held);
        m_typed.erase(edit);
        m_context.prompter.MessageForm(QString::fromLatin1(kSeparatorInNameText),
                                       QStringLiteral("Error"),
                                       shell::kMbOk | shell::kMbIconError,
                                       true);
        edit->activateWindow();
        return;
    }
    const FlagGuard writing(m_writing);
    shell::Check(m_unit->put_ChildLookup(group, channel, name.toStdU16String()));
    held = name;
    m_typed.erase(edit);
    // The names going to the bus are announced as the bus channel they name.
    const auto row = std::find_if(m_layout.rows.begin(), m_layout.rows.end(), [&](const auto& r) {
        return r.group == group && r.channel == channel;
    });
    AnnounceChange(m_listener, *m_unit, group, row->announced, 0, PRP_CHILDNAME);
}

bool TfrmLabelEditorForm::CheckUnitName() {
    if (!m_unit) {
        return true;
    }
    const QString name = m_unitName->text();
    if (const QString error = UnitNameError(name); !error.isEmpty()) {
        m_unitName->setFocus();
        m_context.prompter.MessageForm(
            error, QStringLiteral("Error"), shell::kMbOk | shell::kMbIconError, true);
        // The box belongs to the main window, which the window manager activates as it closes.
        m_unitName->activateWindow();
        return false;
    }
    WriteUnitName(name);
    return true;
}

void TfrmLabelEditorForm::WriteUnitName(const QString& name) {
    BSTR before;
    shell::Check(m_unit->get_Name(&before));
    shell::Check(m_unit->put_Name(name.toStdU16String()));
    m_typed.erase(m_unitName);
    VARIANT_BOOL hasComm = VARIANT_FALSE;
    shell::Check(m_unit->get_HasComm(&hasComm));
    // Only a new name needs the restart: keys that leave the name as it was (Escape, the
    // arrows, a letter typed and taken back) ask nothing.
    if (!hasComm || shell::FromBstr(before) == name) {
        return;
    }
    const int answer = m_context.prompter.MessageForm(
        QStringLiteral("This Unit will need to be restarted for the change to take effect.  Do "
                       "you want to Restart it now?"),
        QStringLiteral("Confirm"),
        shell::kMbYesNo | shell::kMbIconQuestion,
        true);
    // The box belongs to the main window, which the window manager activates as it closes.
    m_unitName->activateWindow();
    if (answer != shell::kIdYes) {
        return;
    }
    const UnitAddress address = AddressOf(*m_unit);
    com::ComPtr<IDispatch> parent;
    shell::Check(m_unit->get_Parent(parent.ReleaseAndGetAddressOf()));
    if (const auto site = parent ? parent.As<IQVXSite>() : nullptr) {
        const QString command = QStringLiteral("#%1%2 RESET")
                                    .arg(shell::UnitTypeLetter(address.typeId))
                                    .arg(address.deviceId, 0, 16)
                                    .toUpper();
        shell::Check(site->SiteCommand(command.toStdU16String()));
    }
}

void TfrmLabelEditorForm::DataChanged(const shell::ListenerNotice& notice, ePropertyOrd propId) {
    if (m_writing || !m_unit) {
        return;
    }
    if (propId == PRP_ALL) {
        LoadNames();
        return;
    }
    const FlagGuard refreshing(m_refreshing);
    if (notice.group == grp_UNKNOWN) {
        BSTR name;
        shell::Check(m_unit->get_Name(&name));
        ShowName(*m_unitName, shell::FromBstr(name));
    } else if (LabelSectionOfGroup(notice.group) >= 0) {
        LoadChannel(notice.group, notice.channel);
    }
}

void TfrmLabelEditorForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_context.CurrentHelpContext = kHelpContext;
    m_scroll->setGeometry(rect());
}

void TfrmLabelEditorForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_scroll->setGeometry(rect());
}

}  // namespace views
