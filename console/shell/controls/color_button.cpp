/*
 * Paints buttons with a face colour of their own and gives speed buttons a group state. Both
 * classes take the colour from FaceColor::Face at paint time, so the setters only store values and
 * ask for a repaint. The push button fills its face over the style's bevel, while the speed button
 * hands the colour to the style through the palette. A speed button keeps its lasting state in
 * m_down, apart from Qt's own down flag, which follows the mouse.
 */
#include "console/shell/controls/color_button.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace controls {

namespace {

// The style's pixels between a button's outer edge and its face.
constexpr int kFrameWidth = 2;

}  // namespace

QColor FaceColor::Face(const QWidget& button) const {
    const QWidget* parent = button.parentWidget();
    // A colour that was never set is invalid and counts as the parent's, so clearing ParentColor
    // alone changes nothing on screen.
    if (m_parentColor || !m_color.isValid()) {
        return parent ? parent->palette().color(parent->backgroundRole())
                      : button.palette().color(QPalette::Button);
    }
    return m_color;
}

TColorButton::TColorButton(const QString& caption, QWidget* parent)
    : QPushButton(caption, parent) {}

void TColorButton::SetColor(const QColor& color) {
    m_color = color;
    m_parentColor = false;
    update();
}

void TColorButton::SetParentColor(bool parentColor) {
    m_parentColor = parentColor;
    update();
}

QString TColorButton::DisplayedCaption() const {
    QString caption = text();
    if (!isEnabled()) {
        const qsizetype mark = caption.indexOf('&');
        if (mark >= 0) {
            caption.remove(mark, 1);
        }
    }
    return caption;
}

void TColorButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    // The style marks the keyboard focus only as it draws a whole push button, not its parts.
    QStyleOptionFocusRect focus;
    // State and focus rectangle are taken from the whole button here, before option.rect is
    // narrowed to the face for the label.
    focus.QStyleOption::operator=(option);
    focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
    QRect face = rect().adjusted(kFrameWidth, kFrameWidth, -kFrameWidth, -kFrameWidth);
    const bool pressed = isDown() || isChecked();
    if (pressed) {
        face.translate(1, 1);
    }
    painter.fillRect(face, Face(*this));
    option.text = DisplayedCaption();
    option.rect = face;
    painter.drawControl(QStyle::CE_PushButtonLabel, option);
    if (option.state & QStyle::State_HasFocus) {
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
    if (OnDrawButton) {
        OnDrawButton(painter, face);
    }
}

TColorSpeedButton::TColorSpeedButton(QWidget* parent) : QToolButton(parent) {}

void TColorSpeedButton::SetColor(const QColor& color) {
    m_color = color;
    m_parentColor = false;
    update();
}

void TColorSpeedButton::SetParentColor(bool parentColor) {
    m_parentColor = parentColor;
    update();
}

void TColorSpeedButton::SetDown(bool down) {
    if (down == m_down) {
        return;
    }
    m_down = down;
    setDown(down);
    // Lowering the others recurses one level only, since a call with false skips this block.
    if (down && m_groupIndex > 0 && parentWidget()) {
        for (TColorSpeedButton* other :
             parentWidget()->findChildren<TColorSpeedButton*>(Qt::FindDirectChildrenOnly)) {
            if (other != this && other->m_groupIndex == m_groupIndex) {
                other->SetDown(false);
            }
        }
    }
}

void TColorSpeedButton::mouseReleaseEvent(QMouseEvent* event) {
    const bool inside = rect().contains(event->position().toPoint());
    QToolButton::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !inside || !isEnabled()) {
        // Qt's release handling clears its down flag, so a button that is to stay down must be set
        // down again.
        setDown(m_down);
        return;
    }
    if (m_groupIndex > 0) {
        // Clicking the down button raises it only with AllowAllUp; otherwise SetDown(true) changes
        // nothing and returns early, which is why setDown follows here as well.
        SetDown(m_down ? !m_allowAllUp : true);
    }
    setDown(m_down);
    if (OnClick) {
        OnClick();
    }
}

void TColorSpeedButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The style paints its bevel in the button colour: a raised button's face takes ours.
    if (!autoRaise()) {
        option.palette.setColor(QPalette::Button, Face(*this));
    }
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}

}  // namespace controls
