/*
 * Paints a checkable button with a lamp strip above its caption and passes Qt's button signals on
 * to two optional callbacks. The checked state lives in QAbstractButton. LampTop places both
 * parts: the lamp starts there and the caption rectangle begins right below it, so a change to it
 * moves the painting and the result of PaintedTexts together.
 */
#include "console/shell/controls/led_switch.h"

#include <QPainter>
#include <algorithm>

namespace controls {

namespace {

constexpr int kLampHeight = 5;
constexpr int kMargin = 3;
constexpr int kFrame = 1;

}  // namespace

TLedSwitch::TLedSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    // A click flips the check before it emits clicked, so OnChange runs ahead of OnChangeUser;
    // setChecked emits toggled alone.
    connect(this, &QAbstractButton::toggled, this, [this] {
        if (OnChange) {
            OnChange();
        }
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (OnChangeUser) {
            OnChangeUser();
        }
    });
}

void TLedSwitch::SetActiveColor(const QColor& colour) {
    m_activeColour = colour;
    update();
}

QSize TLedSwitch::sizeHint() const {
    const QFontMetrics metrics(font());
    return {std::max(40, metrics.horizontalAdvance(text()) + 4 * kMargin),
            metrics.height() + kLampHeight + 4 * kMargin};
}

int TLedSwitch::LampTop() const {
    // With an ascent of 12, a height of 24 leaves 6 and the top is clamped to 3; a height of 20
    // leaves 2, which is used as it is; a height of 17 leaves -1, raised to 1 so that the lamp
    // stays below the frame line.
    const int spare = height() - kFrame - fontMetrics().ascent() - kLampHeight;
    return std::clamp(spare, kFrame, kMargin);
}

std::vector<PaintedText> TLedSwitch::PaintedTexts() const {
    if (text().isEmpty()) {
        return {};
    }
    const int top = LampTop() + kLampHeight;
    return {{text(), QRect(kFrame, top, width() - 2 * kFrame, height() - kFrame - top), font()}};
}

void TLedSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& colours = palette();
    const QRect face = rect().adjusted(0, 0, -1, -1);
    painter.fillRect(face, colours.color(isDown() ? QPalette::Mid : QPalette::Button));
    painter.setPen(colours.color(isDown() ? QPalette::Shadow : QPalette::Light));
    painter.drawLine(face.topLeft(), face.topRight());
    painter.drawLine(face.topLeft(), face.bottomLeft());
    painter.setPen(colours.color(isDown() ? QPalette::Light : QPalette::Shadow));
    painter.drawLine(face.bottomLeft(), face.bottomRight());
    painter.drawLine(face.topRight(), face.bottomRight());
    const QRect lamp(kMargin * 2, LampTop(), width() - kMargin * 4, kLampHeight);
    painter.fillRect(lamp, isChecked() ? m_activeColour : m_activeColour.darker(400));
    painter.setPen(isEnabled() ? colours.color(QPalette::ButtonText)
                               : colours.color(QPalette::Mid));
    for (const PaintedText& caption : PaintedTexts()) {
        PaintText(painter, caption);
    }
    if (hasFocus()) {
        painter.setPen(Qt::DotLine);
        painter.drawRect(rect().adjusted(2, 2, -3, -3));
    }
}

}  // namespace controls
