/*
 * Draws a column of unit cards and keeps their selection, focus and routing marks in step. The
 * list creates and deletes the cards, orders them, and holds the pointer to the selected card and
 * the focus flag, both of which the cards read and write as its friend. A card stores its caption,
 * picture, letters and connection text when its item is set or refreshed; painting only draws what
 * is stored. A routing request goes from the list to its cards, and each card drops its old marks
 * before asking which of its own groups take part.
 */
#include "console/views/unit_cards.h"

#include <QFocusEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "console/shell/controls/form_scaling.h"
#include "console/shell/dll_res.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/routing_queries.h"
#include "console/shell/service_error.h"
#include "console/shell/site_item.h"
#include "console/shell/site_manager.h"
#include "console/shell/tree_images.h"
#include "console/shell/unit_item.h"

namespace views {
namespace {

struct CardLook {
    int unitType;
    const char* letters;
    int pictureId;
};

// The order of the letters is the order of the boxes on the card, because a letter's position in
// the text is also its index for LetterRect and m_marked. For type 52, "LOTR" puts L in box 0 and
// R in box 3.
constexpr std::array<CardLook, 6> kCardLooks{{
    {50, "MLOPFTR", 176},
    {51, "MLOPF", 177},
    {52, "LOTR", 178},
    {53, "MLPF", 226},
    {54, "MLOPFTR", 286},
    {55, "MLOPF", 287},
}};

constexpr int kOtherPictureId = 269;
constexpr int kOnlineOverlayId = 269;

struct LetterLook {
    char letter;
    std::uint32_t color;
};

// Values are 0x00BBGGRR, so the red byte is the lowest: 0x00FFFF for O is red plus green, which is
// yellow, and 0xFFFF00 for P is cyan.
constexpr std::array<LetterLook, 7> kLetterLooks{{
    {'M', 0x00FF00},
    {'L', 0x0080FF},
    {'O', 0x00FFFF},
    {'P', 0xFFFF00},
    {'F', 0xFF8080},
    {'R', 0xFF80FF},
    {'T', 0xC08080},
}};

constexpr std::uint32_t kWhite = 0xFFFFFF;

// The pointer refers to the static table, so it stays valid for the whole run. It is null for a
// type without a row, and the callers replace that with empty letters or the fallback picture.
const CardLook* LookOf(int unitType) {
    const auto found = std::ranges::find(kCardLooks, unitType, &CardLook::unitType);
    return found == kCardLooks.end() ? nullptr : &*found;
}

// The letters of the groups a routing involves; the bus has none.
QString RoutedLetters(const shell::TRoutedGroups& groups) {
    QString letters;
    // The order here decides only the order of the returned text. ShowRouting marks letter by
    // letter, so it need not match the order of the boxes.
    const std::pair<bool, char> marks[] = {{groups.Mic, 'M'},
                                           {groups.Line, 'L'},
                                           {groups.TelcoRx, 'R'},
                                           {groups.Processing, 'P'},
                                           {groups.Fader, 'F'},
                                           {groups.Output, 'O'},
                                           {groups.TelcoTx, 'T'}};
    for (const auto& [marked, letter] : marks) {
        if (marked) {
            letters += QLatin1Char(letter);
        }
    }
    return letters;
}

}  // namespace

QString CardLetters(int unitType) {
    const CardLook* look = LookOf(unitType);
    return look ? QString::fromLatin1(look->letters) : QString();
}

std::uint32_t LetterColor(QChar letter) {
    // A character outside Latin-1 becomes 0 here, which matches no row, so it ends up white like
    // any other unknown letter.
    const auto found = std::ranges::find(kLetterLooks, letter.toLatin1(), &LetterLook::letter);
    return found == kLetterLooks.end() ? kWhite : found->color;
}

int CardPictureId(int unitType) {
    const CardLook* look = LookOf(unitType);
    return look ? look->pictureId : kOtherPictureId;
}

TUnitViewPanel::TUnitViewPanel(TUnitViewPanelList& list, QWidget* host)
    : QWidget(host), m_list(list) {
    setFixedHeight(kHeight);
    // StrongFocus accepts both Tab and a click; focusInEvent tells the two apart by the reason of
    // the event.
    setFocusPolicy(Qt::StrongFocus);
    setFont(QFont(QStringLiteral("Arial"), 8));
}

// Passing null empties the card. The letters must be set before the marks, since m_marked gets one
// entry per letter and both are read with the same index. The two refreshes come last because they
// read m_item and m_unit. The card stores plain pointers and owns neither the item nor the unit.
void TUnitViewPanel::SetUnitItem(shell::TQVXUnitItem* item) {
    m_item = item;
    m_unit = item ? item->Unit() : nullptr;
    m_letters = item ? CardLetters(item->TypeID()) : QString();
    m_marked.assign(static_cast<std::size_t>(m_letters.size()), false);
    RefreshCaption();
    RefreshPicture();
}

void TUnitViewPanel::RefreshCaption() {
    m_caption = m_unit ? shell::UnitCaption(m_unit) : QString();
    update();
}

void TUnitViewPanel::RefreshPicture() {
    // Both results are reset first, so a card whose unit has gone offline or lost the connection
    // does not keep its old overlay or link text.
    m_picture = {};
    m_connection.clear();
    if (!m_item) {
        update();
        return;
    }
    const bool online = m_item->State() == 2;
    if (const shell::TDLLRes* resources = m_list.Resources()) {
        m_picture =
            shell::Masked(resources->LoadBitmap(CardPictureId(m_item->TypeID())), Qt::white);
        // A QPainter cannot start on a null pixmap, so the overlay is drawn only when the card's
        // own bitmap has loaded.
        if (online && !m_picture.isNull()) {
            QPainter painter(&m_picture);
            painter.drawPixmap(
                0, 0, shell::Masked(resources->LoadBitmap(kOnlineOverlayId), Qt::white));
        }
    }
    IQVXSite& site = m_item->SiteItem().Site();
    com::ComPtr<IDispatch> connected;
    // The site is asked only for an online unit. The returned object is converted to IQVXUnitObj
    // before the comparison so that pointers of the same interface are compared; only the card
    // whose unit the site is connected through gets a link text.
    if (online && SUCCEEDED(site.get_ConnectedUnit(connected.ReleaseAndGetAddressOf())) &&
        connected && connected.As<IQVXUnitObj>().Get() == m_unit) {
        BSTR address;
        shell::Check(site.get_TCPAddress(&address));
        // The link counts as USB when the site's address equals the manager's USB address, and as
        // IP for any other address.
        m_connection = shell::FromBstr(address) == m_list.Manager().GetUSBDHCPString()
                           ? QStringLiteral("USB")
                           : QStringLiteral("IP");
    }
    update();
}

// Selecting takes the selection from the previous card, records this one in the list and only then
// selects the item. As m_selected is already true by that time, a call back into this method for
// the same card ends at the early return instead of looping. Deselecting changes only this card's
// flag and leaves the list's pointer and the item alone.
void TUnitViewPanel::SetSelected(bool selected) {
    if (!selected) {
        m_selected = false;
        update();
        return;
    }
    if (m_selected) {
        return;
    }
    if (m_list.m_selected && m_list.m_selected != this) {
        m_list.m_selected->SetSelected(false);
    }
    m_selected = true;
    m_list.m_selected = this;
    update();
    if (m_item && !m_item->Selected()) {
        m_item->SetSelected(true);
    }
}

void TUnitViewPanel::ShowRouting(shell::TQVXUnitItem* unit, int group, int channel) {
    // Clearing comes before the null check, so a call without a unit works as a plain reset of the
    // marks and the name.
    ClearHighlights();
    if (!unit || !m_unit) {
        return;
    }
    // Only the card that owns the channel shows its name, shortened to the space that paintEvent
    // gives it. The marks below are worked out for this card whether or not it owns the channel.
    if (unit == m_item) {
        BSTR name;
        shell::Check(m_unit->get_ChildLookup(group, static_cast<short>(channel), &name));
        const QFont font(QStringLiteral("Arial"), 8);
        m_routedName = shell::ShortenText(shell::FromBstr(name), font, RoutedNameWidth());
    }
    const QString letters =
        RoutedLetters(shell::GetRoutedGroups(m_unit, unit->Unit(), group, channel));
    for (const QChar letter : letters) {
        HighlightLetter(letter);
    }
}

void TUnitViewPanel::HighlightLetter(QChar letter) {
    // A letter that the card does not have changes nothing: R on an "MLOPF" card finds no box.
    for (int index = 0; index < m_letters.size(); ++index) {
        if (m_letters.at(index) == letter) {
            m_marked[static_cast<std::size_t>(index)] = true;
        }
    }
    update();
}

void TUnitViewPanel::ClearHighlights() {
    std::fill(m_marked.begin(), m_marked.end(), false);
    m_routedName.clear();
    update();
}

QRect TUnitViewPanel::LetterRect(int index) const {
    // Box 2 starts at 38 + 15 * 2 = 68 in design pixels and is 13 wide, so it ends before 81 and
    // leaves a gap of 2 to box 3 at 83.
    return Place(QRect(QPoint(kLetterLeft + kLetterStep * index, kLetterTop), kLetterSize));
}

QRect TUnitViewPanel::Place(const QRect& design) const {
    // The card is drawn in the forms' pixels; with larger fonts it grows with them.
    const double ratio = controls::FormScaling::AppliedRatio(*this);
    const auto scaled = [ratio](int pixels) {
        return controls::FormScaling::Scaled(pixels, ratio);
    };
    // QRect's right and bottom are inclusive, so the edge just past the rectangle is scaled and 1
    // is taken off afterwards. At a ratio of 2, a box from 38 to 50 becomes 76 to 101, which is 26
    // wide, twice 13. Scaling the inclusive edge directly would give 100 and lose a pixel.
    return QRect(QPoint(scaled(design.left()), scaled(design.top())),
                 QPoint(scaled(design.right() + 1) - 1, scaled(design.bottom() + 1) - 1));
}

int TUnitViewPanel::RoutedNameWidth() const {
    // Keeps 60 design pixels free: the name is drawn from 40, which leaves 20 at the right edge.
    // ShowRouting shortens to this same width, so the two must stay together.
    return width() - Place(QRect(0, 0, 60, 1)).width();
}

void TUnitViewPanel::paintEvent(QPaintEvent*) {
    const shell::TUserInterface& ui = m_list.UserInterface();
    QPainter painter(this);
    // Focus shows only on a selected card: focus colour while it has the focus, selection colour
    // otherwise. The white caption strip is painted over this fill and therefore has to come after
    // it.
    const QColor fill = !m_selected  ? QColor(Qt::white)
                        : hasFocus() ? shell::ColorFromBgr(ui.FocusColor)
                                     : shell::ColorFromBgr(ui.SelectionColor);
    painter.fillRect(rect(), fill);
    const QRect caption(0, 0, width(), Place(QRect(0, 0, 1, 14)).height());
    painter.fillRect(caption, Qt::white);
    QFont captionFont(QStringLiteral("Arial"), 8);
    captionFont.setBold(m_selected);
    painter.setFont(captionFont);
    painter.setPen(m_selected ? shell::ColorFromBgr(ui.SelectionFontColor) : QColor(Qt::black));
    painter.drawText(caption.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, m_caption);
    if (!m_picture.isNull()) {
        const QRect picture = Place(QRect(2, 14, 32, 32));
        painter.drawPixmap(picture.topLeft(), m_picture.scaled(picture.size()));
    }
    painter.setFont(QFont(QStringLiteral("Arial"), 7));
    for (int index = 0; index < m_letters.size(); ++index) {
        const QRect box = LetterRect(index);
        const QChar letter = m_letters.at(index);
        painter.fillRect(
            box,
            shell::ColorFromBgr(m_marked[static_cast<std::size_t>(index)] ? LetterColor(letter)
                                                                          : kWhite));
        painter.setPen(Qt::black);
        // With a one-pixel pen, drawRect reaches one pixel beyond the rectangle's width and
        // height; shrinking it keeps the outline inside the filled box.
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        painter.drawText(box, Qt::AlignCenter, QString(letter));
    }
    if (!m_routedName.isEmpty()) {
        painter.setFont(QFont(QStringLiteral("Arial"), 8));
        painter.setPen(Qt::white);
        const QRect name = Place(QRect(40, 39, 1, 19));
        painter.drawText(QRect(name.left(), name.top(), RoutedNameWidth(), name.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         m_routedName);
    }
    if (!m_connection.isEmpty()) {
        QFont bold(QStringLiteral("Arial"), 9);
        bold.setBold(true);
        painter.setFont(bold);
        painter.setPen(Qt::blue);
        painter.drawText(Place(QRect(2, 44, 32, 14)), Qt::AlignCenter, m_connection);
    }
}

void TUnitViewPanel::mousePressEvent(QMouseEvent*) {
    // Gaining the focus already selects the card through focusInEvent. The call after it covers a
    // card that had the focus before the click and so gets no such event.
    setFocus(Qt::MouseFocusReason);
    SetSelected(true);
}

// An unselected card takes the selection when the focus was already inside the list, when it was
// clicked, or when nothing is selected yet. Otherwise the focus came from outside, for instance by
// Tab, and is handed on to the selected card, so that entering the list does not change the
// selection.
void TUnitViewPanel::focusInEvent(QFocusEvent* event) {
    if (!m_selected) {
        if (m_list.m_focused || event->reason() == Qt::MouseFocusReason || !m_list.m_selected) {
            SetSelected(true);
        } else {
            m_list.m_selected->setFocus();
        }
    }
    // Must follow the test above, which needs to know whether the list had the focus before this
    // event.
    m_list.m_focused = true;
    update();
}

void TUnitViewPanel::focusOutEvent(QFocusEvent*) {
    // Looks at the cards instead of just clearing the flag, because the focus may have moved to
    // another card of this list. focusInEvent relies on that to tell moving within the list from
    // entering it.
    m_list.m_focused = std::ranges::any_of(
        m_list.m_cards, [](const TUnitViewPanel* card) { return card->hasFocus(); });
    update();
}

// The layout is installed on the host, which must not have one already. The stretch stays its last
// entry and pushes the cards to the top. The user interface settings are copied into m_ui, so
// later changes to the caller's object do not reach the cards.
TUnitViewPanelList::TUnitViewPanelList(QWidget& host,
                                       shell::TQVXSiteManager& manager,
                                       const shell::TDLLRes* resources,
                                       const shell::TUserInterface& ui)
    : m_host(host), m_manager(manager), m_resources(resources), m_ui(ui) {
    auto* layout = new QVBoxLayout(&m_host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch(1);
}

TUnitViewPanelList::~TUnitViewPanelList() {
    // The cards hold a reference to this list but are children of the host, so they have to be
    // deleted here before the list goes.
    Clear();
}

// The new card goes after the existing ones and before the stretch. With `sort` false a caller can
// add several cards and call Sort once; until then their tab order has not been set.
TUnitViewPanel* TUnitViewPanelList::Add(shell::TQVXUnitItem* item, bool sort) {
    auto* card = new TUnitViewPanel(*this, &m_host);
    card->Index = Count();
    m_cards.push_back(card);
    static_cast<QVBoxLayout*>(m_host.layout())->insertWidget(card->Index, card);
    card->SetUnitItem(item);
    card->show();
    if (sort) {
        Sort();
    }
    return card;
}

void TUnitViewPanelList::Free(TUnitViewPanel* card) {
    // The list's pointer is dropped before the card is deleted, since SetSelected and focusInEvent
    // would otherwise follow it into freed memory. The remaining cards keep their old Index until
    // Sort runs, which is why Remove calls it.
    if (m_selected == card) {
        m_selected = nullptr;
    }
    std::erase(m_cards, card);
    delete card;
}

void TUnitViewPanelList::Clear() {
    while (!m_cards.empty()) {
        Free(m_cards.back());
    }
}

void TUnitViewPanelList::Remove(const shell::TQVXUnitItem* item) {
    const auto found = std::ranges::find(m_cards, item, &TUnitViewPanel::UnitItem);
    if (found == m_cards.end()) {
        return;
    }
    Free(*found);
    Sort();
}

void TUnitViewPanelList::Sort() {
    // Pairs compare by type first and then by device id: (50, 3) comes before (51, 1). A card
    // without an item gets (0, 0), and cards with equal keys keep their present order.
    const auto key = [](const TUnitViewPanel* card) {
        shell::TQVXUnitItem* item = card->UnitItem();
        return item ? std::pair{item->TypeID(), item->GetDeviceID()} : std::pair{0, 0};
    };
    std::ranges::stable_sort(m_cards,
                             [&](const auto* a, const auto* b) { return key(a) < key(b); });
    auto* layout = static_cast<QVBoxLayout*>(m_host.layout());
    QWidget* previous = nullptr;
    for (int index = 0; index < Count(); ++index) {
        TUnitViewPanel* card = Items(index);
        card->Index = index;
        // Each card is taken out and put back at its own index. As the cards before it are already
        // in place, this rebuilds the order from the top and leaves the stretch at the end.
        layout->removeWidget(card);
        layout->insertWidget(index, card);
        if (previous) {
            // Tab order does not follow the layout by itself, so each card is chained to the one
            // drawn above it.
            QWidget::setTabOrder(previous, card);
        }
        previous = card;
    }
}

TUnitViewPanel* TUnitViewPanelList::FindByUnit(const IQVXUnitObj* unit) const {
    // Needed because a card without an item has a null unit and would match a search for null.
    if (!unit) {
        return nullptr;
    }
    const auto found = std::ranges::find(m_cards, unit, &TUnitViewPanel::Unit);
    return found == m_cards.end() ? nullptr : *found;
}

void TUnitViewPanelList::ClearHighlights() {
    for (TUnitViewPanel* card : m_cards) {
        card->ClearHighlights();
    }
}

void TUnitViewPanelList::ShowRoutingAll(shell::TQVXUnitItem* unit, int group, int channel) {
    // The request goes to cards of uninvolved units too, because ShowRouting is also what removes
    // their earlier marks.
    for (TUnitViewPanel* card : m_cards) {
        card->ShowRouting(unit, group, channel);
    }
}

void TUnitViewPanelList::RefreshCaptions() {
    for (TUnitViewPanel* card : m_cards) {
        card->RefreshCaption();
    }
}

}  // namespace views
