/*
 * Shows a unit's picture from an SVG drawing. Load reads the drawing twice, once to render it and
 * once to find the elements whose ids name a channel; their rectangles in m_areas are the base of
 * painting, hit tests and point queries, and an empty m_areas means no movie. SetVariable feeds
 * m_state, which painting shows. Clicks, the wheel and the in-place editor send commands through
 * Send and leave m_state alone, so a new value appears once it is written back. Painting and hit
 * tests lay out an area with the same options, so both see the same parts.
 */
#include "console/shell/unit_picture/svg_unit_movie.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QWheelEvent>
#include <QXmlStreamReader>

#include "console/shell/controls/form_scaling.h"
#include "console/shell/unit_picture/flash_text.h"

namespace shell::unit_picture {

namespace {

// Matches a capital letter and one to three digits: "M12" gives M and 12, while "m1" and "M1234"
// are no channel areas.
const QRegularExpression kAreaId(QStringLiteral("^([A-Z])([0-9]{1,3})$"));
// A drawing whose root carries this class has no echo canceller or noise control switches.
const QString kNoNoiseControls = QStringLiteral("no-noise-controls");
constexpr int kNameLength = 16;
constexpr double kWheelStepDb = 0.5;
constexpr int kPropName = 1;
constexpr int kPropGain = 91;
constexpr double kSkinWidth = 3;
constexpr int kPropMute = 63;
// Font heights as a share of the part's height: a part 20 high gets 16 px for text and 12 px for a
// lamp's label.
constexpr double kTextShare = 0.8;
constexpr double kLabelShare = 0.6;
constexpr double kSmallestFont = 5;

const QColor kText(0xf0, 0xf0, 0xf0);
const QColor kLampOff(0x40, 0x44, 0x4c);
const QColor kLampOn(0x3c, 0xc8, 0x50);
const QColor kMuteOn(0xe0, 0x20, 0x20);
const QColor kPresenceOn(0x30, 0xe0, 0x40);
const QColor kClipOn(0xff, 0x30, 0x20);
const QColor kGateOn(0xff, 0xc0, 0x20);
const QColor kLink(0xff, 0x90, 0x20);
const QColor kHighlight(0xff, 0xe0, 0x40);
const QColor kButton(0x5a, 0x64, 0x78);
constexpr double kChosenWidth = 2;

// The name an area part carries in the commands it raises.
QString PartName(const AreaPart& part) {
    switch (part.kind) {
        case AreaPartKind::Name:
            return QStringLiteral("Name");
        case AreaPartKind::Gain:
            return QStringLiteral("Gain");
        case AreaPartKind::Lamp:
            return part.label;
        case AreaPartKind::DeviceBox:
            return QStringLiteral("btnBox");
        case AreaPartKind::Zoom:
            return QStringLiteral("btnZoom");
        case AreaPartKind::Include:
            return QStringLiteral("btnSetPreset");
        case AreaPartKind::Exclude:
            return QStringLiteral("btnClearPreset");
        // The two indicators have no name and raise no command, since HitAt skips them. Without a
        // default branch the compiler can point out a kind added later.
        case AreaPartKind::Presence:
        case AreaPartKind::Clip:
            break;
    }
    return {};
}

bool IsActive(const AreaPart& part) {
    return part.kind != AreaPartKind::Presence && part.kind != AreaPartKind::Clip;
}

// Maps a lamp's property id to its value; the same id goes out when the lamp is clicked. An id
// unknown here gives nullopt, which the callers treat as off.
std::optional<bool> LampState(const ChannelShown& shown, int propId) {
    switch (propId) {
        case kPropMute:
            return shown.mute;
        case 87:
            return shown.aec;
        case 90:
            return shown.nc;
        case 64:
            return shown.agc;
        case 159:
            return shown.nom;
        case 128:
            return shown.delay;
        case 121:
            return shown.comp;
        default:
            return std::nullopt;
    }
}

// A font `share` of the rectangle's height, smaller where the text would not fit its width.
void SetFittingFont(QPainter& painter, const QRectF& rect, const QString& text, double share) {
    QFont font = painter.font();
    const double size = std::max(kSmallestFont, rect.height() * share);
    font.setPixelSize(int(size));
    const double width = QFontMetricsF(font).horizontalAdvance(text);
    // Width grows about in step with size: 16 px text that is 120 wide in a part 60 wide drops to
    // 8 px. At the floor of 5 px the text may still be too wide. An empty text has width 0 and
    // skips the division.
    if (width > rect.width() && width > 0) {
        font.setPixelSize(int(std::max(kSmallestFont, size * rect.width() / width)));
    }
    painter.setFont(font);
}

QString ChannelText(ChannelId id) {
    return QString(QLatin1Char(id.group)) + QString::number(id.channel);
}

}  // namespace

SvgUnitMovie::SvgUnitMovie(QWidget& parent) : QWidget(&parent) {
    setMouseTracking(true);
    // StrongFocus is taken by click or Tab but not by the wheel, so turning the wheel does not
    // bring the focus here.
    setFocusPolicy(Qt::StrongFocus);
    // Its gains step with the wheel: only the one the user clicked, so that the wheel scrolls a
    // view too small for the picture without changing a gain on its way.
    controls::TakeWheelOnlyWithFocus(*this);
    // Its name and gain editors lie over the parts they edit, in the drawing's pixels.
    controls::FormScaling::PlacesOwnChildren(*this);
}

SvgUnitMovie::~SvgUnitMovie() = default;

bool SvgUnitMovie::Load(const QByteArray& data) {
    // Everything tied to the old movie goes first, so a failed load leaves an empty picture. The
    // editor is closed unsent because its channel belongs to the old movie.
    CloseEditor(false);
    m_areas.clear();
    m_state = UnitMovieState();
    m_readBack.clear();
    m_dragHighlight.reset();
    m_hover.reset();
    m_pressed.reset();
    m_chosenGain.reset();
    m_noiseControls = true;
    m_drawing = QImage();
    // Empty data is the wrapper's way to unload. The renderer may still hold an older drawing
    // then, but with m_areas empty paintEvent does not ask for it.
    if (data.isEmpty() || !m_renderer.load(data)) {
        update();
        return false;
    }
    QXmlStreamReader reader(data);
    bool root = true;
    // The renderer looks elements up by id but does not list them, so the ids come from a second
    // reading of the XML.
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        const QXmlStreamAttributes attributes = reader.attributes();
        if (root) {
            m_noiseControls = !attributes.value(QStringLiteral("class")).contains(kNoNoiseControls);
            root = false;
        }
        const QString id = attributes.value(QStringLiteral("id")).toString();
        const QRegularExpressionMatch match = kAreaId.match(id);
        // The id must match the pattern, carry a letter GroupOfLetter knows and be known to the
        // renderer. "M1" and "M01" are the same channel, and the later one replaces the earlier.
        if (match.hasMatch() && GroupOfLetter(id) != 0 && m_renderer.elementExists(id)) {
            const ChannelId channel{static_cast<char>(id.front().toLatin1()),
                                    match.captured(2).toInt()};
            // boundsOnElement leaves out the transformations of parent elements, so these are
            // applied to get document coordinates. Widget pixels are worked out at each use, so a
            // resize leaves m_areas alone.
            m_areas[channel] =
                m_renderer.transformForElement(id).mapRect(m_renderer.boundsOnElement(id));
        }
    }
    // A drawing without a single channel area counts as failed, as does XML that breaks off after
    // some areas were found.
    if (reader.hasError() || m_areas.empty()) {
        m_areas.clear();
    }
    update();
    return !m_areas.empty();
}

eFlashReadyState SvgUnitMovie::ReadyState() const {
    return m_areas.empty() ? frsUninitialized : frsComplete;
}

void SvgUnitMovie::SetBackgroundColor(const QColor& color) {
    m_background = color;
    // The background is part of the cached image, and Drawing() compares only size and pixel
    // ratio, so the cache has to be dropped here. SetExactFit does the same, as it moves the
    // drawing within an unchanged size.
    m_drawing = QImage();
    update();
}

void SvgUnitMovie::SetExactFit(bool exactFit) {
    m_exactFit = exactFit;
    m_drawing = QImage();
    update();
}

void SvgUnitMovie::ForgetChoice() {
    ChooseGain(std::nullopt);
}

void SvgUnitMovie::SetVariable(const QString& name, const QString& value) {
    if (m_areas.empty()) {
        return;
    }
    // The two queries are answered at once into m_readBack for the next GetVariable and do not
    // enter m_state.
    if (name == u"MouseFind" || name == u"DragFind") {
        Find(value, name == u"DragFind");
        return;
    }
    if (m_state.Apply(name, value)) {
        update();
    }
}

QString SvgUnitMovie::GetVariable(const QString& name) const {
    return m_readBack.value(name);
}

QRectF SvgUnitMovie::Target() const {
    const QRectF view = m_renderer.viewBoxF();
    if (m_exactFit || view.isEmpty()) {
        return rect();
    }
    // The smaller ratio keeps the whole drawing visible. A view box of 200 by 100 in a widget of
    // 300 by 300 is scaled by 1.5 to 300 by 150 and, centred, starts at y 75.
    const double scale = std::min(width() / view.width(), height() / view.height());
    QRectF target(0, 0, view.width() * scale, view.height() * scale);
    target.moveCenter(QRectF(rect()).center());
    return target;
}

QRectF SvgUnitMovie::ToWidget(const QRectF& documentRect) const {
    const QRectF view = m_renderer.viewBoxF();
    const QRectF target = Target();
    // With that same target and a view box starting at 0, 0, an area at 20, 10 sized 40 by 20
    // lands at 30, 90 sized 60 by 30.
    const double sx = target.width() / view.width();
    const double sy = target.height() / view.height();
    return QRectF(target.left() + (documentRect.left() - view.left()) * sx,
                  target.top() + (documentRect.top() - view.top()) * sy,
                  documentRect.width() * sx,
                  documentRect.height() * sy);
}

std::map<ChannelId, QRectF> SvgUnitMovie::Areas() const {
    std::map<ChannelId, QRectF> areas;
    for (const auto& [id, area] : m_areas) {
        areas.emplace(id, ToWidget(area));
    }
    return areas;
}

AreaOptions SvgUnitMovie::OptionsFor(ChannelId id) const {
    const ChannelShown* shown = m_state.Channel(id);
    return {m_noiseControls, shown ? shown->deviceType : 0, m_state.PresetMode()};
}

std::vector<AreaPart> SvgUnitMovie::Parts(ChannelId id) const {
    const auto area = m_areas.find(id);
    if (area == m_areas.end()) {
        return {};
    }
    return LayoutArea(id, ToWidget(area->second), OptionsFor(id));
}

std::optional<ChannelId> SvgUnitMovie::AreaAt(QPointF point, const QString& groups) const {
    for (const auto& [id, area] : m_areas) {
        // A null text means any group, while an empty one that is not null splits into one empty
        // entry and matches nothing. With "M|L" only areas of those two letters count; where areas
        // overlap, the first in map order wins.
        const bool listed = groups.isNull() ||
                            groups.split(QLatin1Char('|')).contains(QString(QLatin1Char(id.group)));
        if (listed && ToWidget(area).contains(point)) {
            return id;
        }
    }
    return std::nullopt;
}

std::optional<SvgUnitMovie::Hit> SvgUnitMovie::HitAt(QPointF point) const {
    const auto id = AreaAt(point, QString());
    if (!id) {
        return std::nullopt;
    }
    for (const AreaPart& part : Parts(*id)) {
        if (IsActive(part) && part.rect.contains(point)) {
            return Hit{*id, part};
        }
    }
    return std::nullopt;
}

void SvgUnitMovie::Find(const QString& value, bool drag) {
    // A drag value "0.25|0.50|M|L" in a widget of 400 by 200 asks for the point 100, 100 among
    // groups M and L.
    const QStringList fields = value.split(QLatin1Char('|'));
    bool okX = false;
    bool okY = false;
    const double x = fields.value(0).toDouble(&okX);
    const double y = fields.value(1).toDouble(&okY);
    const QString groups = drag ? fields.mid(2).join(QLatin1Char('|')) : QString();
    std::optional<ChannelId> found;
    // A drag without groups must find nothing; its text passed on could be the null text that
    // AreaAt reads as any group.
    if (okX && okY && !(drag && groups.isEmpty())) {
        found = AreaAt(QPointF(x * width(), y * height()), drag ? groups : QString());
    }
    const QString prefix = drag ? QStringLiteral("Drag") : QStringLiteral("Mouse");
    // Both answers are written on every call, so a miss replaces the last hit with an empty letter
    // and channel 0.
    m_readBack[prefix + QStringLiteral("Group")] =
        found ? QString(QLatin1Char(found->group)) : QString();
    m_readBack[prefix + QStringLiteral("Channel")] =
        found ? QString::number(found->channel) : QStringLiteral("0");
    if (drag && m_dragHighlight != found) {
        m_dragHighlight = found;
        update();
    }
}

void SvgUnitMovie::Send(const QString& command, ChannelId id, int propId, const QString& text) {
    if (m_command) {
        // A gain of -3.5 on M2 goes out as "91|M|2|1|-3.5", the field order ParseDataItem expects.
        // The text is appended after arg has run, so a "%1" in it is left as typed.
        m_command(command,
                  QStringLiteral("%1|%2|%3|1|")
                          .arg(propId)
                          .arg(QString(QLatin1Char(id.group)))
                          .arg(id.channel) +
                      text);
    }
}

void SvgUnitMovie::Hover(const std::optional<Hit>& hit) {
    // Lamps of one channel share a kind, so the property id is needed to tell them apart.
    const auto same = [](const std::optional<Hit>& a, const std::optional<Hit>& b) {
        return a.has_value() == b.has_value() &&
               (!a || (a->id == b->id && a->part.kind == b->part.kind &&
                       a->part.propId == b->part.propId));
    };
    if (same(m_hover, hit)) {
        return;
    }
    // The old part's rollout goes before the new part's rollover, so a receiver can undo the one
    // before it marks the other.
    if (m_hover) {
        Send(QStringLiteral("UserRollout"), m_hover->id, 0, PartName(m_hover->part));
    }
    m_hover = hit;
    if (m_hover) {
        Send(QStringLiteral("UserRollover"), m_hover->id, 0, PartName(m_hover->part));
    }
}

void SvgUnitMovie::ChooseGain(std::optional<ChannelId> id) {
    if (m_chosenGain != id) {
        m_chosenGain = id;
        update();
    }
}

// The pointer must be over the chosen gain itself; a gain of another channel does not count.
bool SvgUnitMovie::OwnsWheelAt(QPointF position) const {
    const auto hit = m_chosenGain ? HitAt(position) : std::nullopt;
    return hit && hit->part.kind == AreaPartKind::Gain && hit->id == *m_chosenGain;
}

void SvgUnitMovie::Activate(const Hit& hit) {
    if (hit.part.kind == AreaPartKind::Lamp) {
        const ChannelShown* shown = m_state.Channel(hit.id);
        // The command asks for the opposite of what is shown, and the lamp turns only when the new
        // state is written. A lamp never written counts as off, so its first click asks for on.
        const bool on = shown && LampState(*shown, hit.part.propId).value_or(false);
        Send(QStringLiteral("UserCallback"), hit.id, hit.part.propId, FlashBool(!on));
    } else if (hit.part.kind != AreaPartKind::Name && hit.part.kind != AreaPartKind::Gain) {
        Send(QStringLiteral("UserClick"), hit.id, 0, PartName(hit.part));
    }
}

void SvgUnitMovie::OpenEditor(const Hit& hit) {
    CloseEditor(false);
    const ChannelShown* shown = m_state.Channel(hit.id);
    const bool name = hit.part.kind == AreaPartKind::Name;
    m_editor = new QLineEdit(this);
    if (name) {
        m_editor->setMaxLength(kNameLength);
        // "^" and "|" separate values and fields in the movie's texts, so neither can be typed
        // into a name.
        m_editor->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[^\\^|]*")), m_editor));
        m_editor->setText(shown ? shown->name : QString());
    } else {
        // This lets a half-typed text such as "-" through; CloseEditor then sends nothing for it.
        m_editor->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("-?[0-9]*(\\.[0-9]*)?")), m_editor));
        m_editor->setText(shown && shown->gain ? shown->gain->trimmed() : QString());
    }
    m_editor->setGeometry(hit.part.rect.toAlignedRect());
    m_editor->installEventFilter(this);
    m_edited = hit;
    // Return is the one way to send; the other calls of CloseEditor discard the text.
    connect(m_editor, &QLineEdit::returnPressed, this, [this] { CloseEditor(true); });
    m_editor->show();
    m_editor->setFocus();
    m_editor->selectAll();
}

void SvgUnitMovie::CloseEditor(bool send) {
    if (m_editor == nullptr) {
        return;
    }
    const QString text = m_editor->text();
    const Hit hit = *m_edited;
    // The user goes on working on the picture: the focus comes back to it rather than to the
    // next control of the window.
    if (m_editor->hasFocus()) {
        setFocus(Qt::OtherFocusReason);
    }
    // The editor may be sending the signal that closes it; it goes once that returns.
    m_editor->hide();
    m_editor->setParent(nullptr);
    m_editor->deleteLater();
    // Cleared before Send, so a receiver that loads another movie, which calls CloseEditor again,
    // finds no editor left to close.
    m_editor = nullptr;
    m_edited.reset();
    if (!send) {
        return;
    }
    if (hit.part.kind == AreaPartKind::Name) {
        Send(QStringLiteral("UserCallback"), hit.id, kPropName, text);
        return;
    }
    bool ok = false;
    const double gain = text.toDouble(&ok);
    // An empty text or a lone "-" is no number and is dropped; "3" goes out as "3.0".
    if (ok) {
        Send(QStringLiteral("UserCallback"), hit.id, kPropGain, FlashGain(gain));
    }
}

void SvgUnitMovie::mouseMoveEvent(QMouseEvent* event) {
    m_pointerOver = true;
    Hover(HitAt(event->position()));
}

void SvgUnitMovie::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    CloseEditor(false);
    const auto hit = HitAt(event->position());
    Hover(hit);
    // The press only arms the part; mouseReleaseEvent acts on it. A gain is chosen at once, and a
    // left press anywhere else ends the choice.
    m_pressed = hit;
    ChooseGain(hit && hit->part.kind == AreaPartKind::Gain ? std::optional(hit->id) : std::nullopt);
}

void SvgUnitMovie::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // Cleared whatever follows, so a press serves one release. Qt sends a double click in place of
    // the second press, so its release finds nothing armed: double-clicking a lamp switches it
    // once, not twice.
    const auto pressed = std::exchange(m_pressed, std::nullopt);
    const auto hit = HitAt(event->position());
    // Press and release must meet on the same part, so moving off before the release cancels the
    // click.
    if (pressed && hit && pressed->id == hit->id && pressed->part.kind == hit->part.kind &&
        pressed->part.propId == hit->part.propId) {
        Activate(*hit);
    }
}

void SvgUnitMovie::mouseDoubleClickEvent(QMouseEvent* event) {
    const auto hit = HitAt(event->position());
    if (event->button() == Qt::LeftButton && hit &&
        (hit->part.kind == AreaPartKind::Name || hit->part.kind == AreaPartKind::Gain)) {
        OpenEditor(*hit);
    }
}

void SvgUnitMovie::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Space) {
        QWidget::keyPressEvent(event);
        return;
    }
    // A key changes nothing on the unit: Space over a gain chooses it as a click does, and over
    // any other part it does nothing.
    const auto hit = HitAt(mapFromGlobal(QCursor::pos()));
    if (hit && hit->part.kind == AreaPartKind::Gain) {
        ChooseGain(hit->id);
    }
}

void SvgUnitMovie::wheelEvent(QWheelEvent* event) {
    const bool own = OwnsWheel(event->position(), event->modifiers());
    const ChannelShown* shown = own ? m_state.Channel(*m_chosenGain) : nullptr;
    bool ok = false;
    const double gain = shown && shown->gain ? shown->gain->toDouble(&ok) : 0.0;
    // An ignored wheel event goes on to the parent, so a scrolling view gets it. That covers a
    // gain not yet written, one that is no number, and a purely sideways turn.
    if (!ok || event->angleDelta().y() == 0) {
        event->ignore();
        return;
    }
    // Each event is one step, however far the wheel turned, counted from the shown gain: "-3.0"
    // becomes "-2.5" upward and "-3.5" downward.
    const double step = event->angleDelta().y() > 0 ? kWheelStepDb : -kWheelStepDb;
    Send(QStringLiteral("UserCallback"), *m_chosenGain, kPropGain, FlashGain(gain + step));
}

void SvgUnitMovie::leaveEvent(QEvent* event) {
    m_pointerOver = false;
    Hover(std::nullopt);
    QWidget::leaveEvent(event);
}

void SvgUnitMovie::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    EndChoiceWhereFocusLeft();
}

bool SvgUnitMovie::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        WatchHolders();
    }
    return QWidget::event(event);
}

bool SvgUnitMovie::eventFilter(QObject* watched, QEvent* event) {
    // The editor is watched for losing the focus, and the holders for moving, as in a scrolling
    // view, where the picture slides under a still pointer. No event is held back.
    if (watched == m_editor) {
        if (event->type() == QEvent::FocusOut) {
            EndChoiceWhereFocusLeft();
        }
    } else if (event->type() == QEvent::Move) {
        FollowPointer();
    }
    return QWidget::eventFilter(watched, event);
}

void SvgUnitMovie::WatchHolders() {
    // Installing a filter again moves it, so a holder is watched once.
    for (QWidget* holder = parentWidget(); holder; holder = holder->parentWidget()) {
        holder->installEventFilter(this);
        if (holder->isWindow()) {
            break;
        }
    }
}

void SvgUnitMovie::FollowPointer() {
    if (!m_pointerOver || !isVisible()) {
        return;
    }
    const QPoint global = QCursor::pos();
    const QWidget& top = *window();
    // childAt gives the topmost widget there, so a picture covered at the pointer gets a leave
    // instead of a move. sendEvent runs event filters too, so the wrapper's OnMouseMove and
    // OnMouseLeave fire as for real input.
    if (top.childAt(top.mapFromGlobal(global)) == this) {
        QMouseEvent moved(QEvent::MouseMove,
                          mapFromGlobal(QPointF(global)),
                          QPointF(global),
                          Qt::NoButton,
                          QGuiApplication::mouseButtons(),
                          QGuiApplication::keyboardModifiers());
        QCoreApplication::sendEvent(this, &moved);
    } else {
        QEvent left(QEvent::Leave);
        QCoreApplication::sendEvent(this, &left);
    }
}

void SvgUnitMovie::EndChoiceWhereFocusLeft() {
    // The choice ends where the user moved the focus on; it stays while another window is
    // active, a menu is open, or the picture's own name or gain editor holds the focus.
    const QWidget* focus = window()->focusWidget();
    // focusWidget is the window's own record and is kept while another window is active, which is
    // why the choice survives that. No record at all ends it.
    if (!focus || (focus != this && !isAncestorOf(focus))) {
        ChooseGain(std::nullopt);
    }
}

void SvgUnitMovie::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    if (m_areas.empty()) {
        painter.fillRect(rect(), m_background);
        return;
    }
    painter.drawImage(QPointF(0, 0), Drawing());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_state.SkinColor(), kSkinWidth));
    painter.setBrush(Qt::NoBrush);
    // The 3 px pen is centred on its line, so an inset of half of it, 1.5, keeps the whole frame
    // inside the target.
    painter.drawRect(
        Target().adjusted(kSkinWidth / 2, kSkinWidth / 2, -kSkinWidth / 2, -kSkinWidth / 2));
    for (const auto& [id, area] : m_areas) {
        PaintArea(painter, id, ToWidget(area));
    }
    const auto origin = m_state.LinkOrigin();
    // An origin for which the drawing has no area is treated as none, and targets without an area
    // are skipped.
    const auto from = origin ? m_areas.find(*origin) : m_areas.end();
    painter.setBrush(Qt::NoBrush);
    if (from != m_areas.end() && m_state.Connect()) {
        painter.setPen(QPen(kLink, 2));
        for (const ChannelId target : m_state.LinkTargets()) {
            const auto to = m_areas.find(target);
            if (to != m_areas.end()) {
                painter.drawLine(ToWidget(from->second).center(), ToWidget(to->second).center());
            }
        }
        painter.drawRect(ToWidget(from->second));
    }
    if (m_dragHighlight) {
        painter.setPen(QPen(kHighlight, 3));
        // at() finds the area: the highlight comes from AreaAt over this same map, and Load clears
        // the two together.
        painter.drawRect(ToWidget(m_areas.at(*m_dragHighlight)));
    }
    PaintChosenGain(painter);
}

void SvgUnitMovie::PaintChosenGain(QPainter& painter) const {
    if (!m_chosenGain) {
        return;
    }
    for (const AreaPart& part : Parts(*m_chosenGain)) {
        if (part.kind == AreaPartKind::Gain) {
            painter.setPen(QPen(kHighlight, kChosenWidth));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(part.rect.adjusted(-1, -1, 1, 1));
        }
    }
}

const QImage& SvgUnitMovie::Drawing() const {
    // Only the written values change from one paint to the next; the drawing is rendered once
    // per size.
    const qreal ratio = devicePixelRatioF();
    // A null image has size 0, which is how SetBackgroundColor, SetExactFit and Load force a new
    // rendering.
    if (m_drawing.deviceIndependentSize() != QSizeF(size()) ||
        m_drawing.devicePixelRatio() != ratio) {
        // At ratio 2 a widget of 300 by 200 gets 600 by 400 pixels. The ratio is set before the
        // painter starts, so Target() can be used in widget coordinates.
        m_drawing = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        m_drawing.setDevicePixelRatio(ratio);
        m_drawing.fill(m_background);
        QPainter painter(&m_drawing);
        painter.setRenderHint(QPainter::Antialiasing);
        m_renderer.render(&painter, Target());
    }
    return m_drawing;
}

void SvgUnitMovie::PaintArea(QPainter& painter, ChannelId id, const QRectF& area) const {
    static const ChannelShown kNothing;
    const ChannelShown* found = m_state.Channel(id);
    // A channel never written is drawn from default values, not left out.
    const ChannelShown& shown = found ? *found : kNothing;
    if (m_state.Gate(id)) {
        painter.fillRect(QRectF(area.left(), area.top(), 3, area.height()), kGateOn);
    }
    for (const AreaPart& part : LayoutArea(id, area, OptionsFor(id))) {
        PaintPart(painter, shown, id, part);
    }
    if (m_state.PresetMode() && shown.presetExcluded) {
        // Laid over the finished parts, so an excluded channel is dimmed as a whole.
        painter.fillRect(area, QColor(0, 0, 0, 110));
    }
}

void SvgUnitMovie::PaintPart(QPainter& painter,
                             const ChannelShown& shown,
                             ChannelId id,
                             const AreaPart& part) const {
    const auto text = [&](const QString& line, Qt::Alignment align, double share) {
        SetFittingFont(painter, part.rect, line, share);
        painter.setPen(kText);
        painter.drawText(part.rect, align | Qt::AlignVCenter, line);
    };
    const auto button = [&](const QColor& color) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRoundedRect(part.rect, 2, 2);
    };
    switch (part.kind) {
        case AreaPartKind::Name:
            // A channel without a name shows its id, such as "M3".
            text(shown.name.isEmpty() ? ChannelText(id) : shown.name, Qt::AlignLeft, kTextShare);
            break;
        case AreaPartKind::Gain:
            text(shown.gain ? shown.gain->trimmed() : QString(), Qt::AlignLeft, kTextShare);
            break;
        case AreaPartKind::Lamp: {
            const bool on = LampState(shown, part.propId).value_or(false);
            button(on ? (part.propId == kPropMute ? kMuteOn : kLampOn) : kLampOff);
            text(part.label, Qt::AlignHCenter, kLabelShare);
            break;
        }
        case AreaPartKind::DeviceBox: {
            button(kButton);
            // The symbol is an element of the same drawing: device type 7 looks for the id
            // "device7". A drawing without it shows the bare button.
            const QString element = QStringLiteral("device%1").arg(shown.deviceType);
            if (m_renderer.elementExists(element)) {
                m_renderer.render(&painter, element, part.rect.adjusted(1, 1, -1, -1));
            }
            break;
        }
        case AreaPartKind::Zoom: {
            button(kButton);
            // A magnifier: a ring and its handle.
            const QRectF ring(part.rect.left() + part.rect.width() * 0.2,
                              part.rect.top() + part.rect.height() * 0.2,
                              part.rect.width() * 0.45,
                              part.rect.height() * 0.45);
            painter.setPen(QPen(kText, 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(ring);
            // A circle leaves the corner of its bounding box free by about 0.146 of the width on
            // each axis, so starting 0.15 in from the corner puts the handle's end on the ring.
            painter.drawLine(
                ring.bottomRight() - QPointF(ring.width() * 0.15, ring.height() * 0.15),
                part.rect.bottomRight() -
                    QPointF(part.rect.width() * 0.2, part.rect.height() * 0.2));
            break;
        }
        case AreaPartKind::Include:
            button(shown.presetIncluded.value_or(false) ? kLampOn : kButton);
            text(QStringLiteral("+"), Qt::AlignHCenter, kTextShare);
            break;
        case AreaPartKind::Exclude:
            button(shown.presetExcluded ? kMuteOn : kButton);
            text(QStringLiteral("-"), Qt::AlignHCenter, kTextShare);
            break;
        case AreaPartKind::Presence:
            painter.setPen(Qt::NoPen);
            // Presence and clip are asked of m_state by channel; they are not among the values
            // read from shown.
            painter.setBrush(m_state.Presence(id) ? kPresenceOn : kLampOff);
            painter.drawEllipse(part.rect);
            break;
        case AreaPartKind::Clip:
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_state.Clip(id) ? kClipOn : kLampOff);
            painter.drawEllipse(part.rect);
            break;
    }
}

}  // namespace shell::unit_picture
