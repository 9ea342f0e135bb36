/*
 * Builds the console's message box and the three pieces it is made from: line breaking, the size
 * rule and the drawn icon. The constructor works in one pass: it splits the flags, makes the
 * labels, icon and buttons, breaks text too wide for the screen, then measures the labels and
 * places everything by hand. The order matters, as the form's size follows from the labels' final
 * fonts and line breaks and from the width of the button row. The answer comes from the buttons,
 * each of which ends the dialog with its own result.
 */
#include "console/shell/message_form.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QStringList>
#include <QTextLayout>
#include <algorithm>
#include <limits>

#include "console/shell/controls/form_scaling.h"
#include "console/shell/qt_prompter.h"

namespace shell {

namespace {

constexpr int kIconSize = 32;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kButtonGap = 8;
constexpr int kDetailsGap = 8;
// The widest a box grows, as a part of the screen it shows on: a longer line is broken.
constexpr double kMostOfTheScreen = 5.0 / 8.0;

struct IconLook {
    QColor colour;
    QChar mark;
};

// MessageIcon::None leaves the switch and gets a default IconLook; MessageIconPicture returns
// before asking for it.
IconLook LookOf(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Error:
            return {QColor(0xC6, 0x28, 0x28), QChar(0x00D7)};
        case MessageIcon::Question:
            return {QColor(0x1E, 0x5A, 0xA8), QChar('?')};
        case MessageIcon::Warning:
            return {QColor(0xE0, 0xA0, 0x00), QChar('!')};
        case MessageIcon::Information:
            return {QColor(0x1E, 0x5A, 0xA8), QChar('i')};
        case MessageIcon::None:
            break;
    }
    return {};
}

// The widest the text of a box may stand on the screen of `anchor` (the primary screen without
// one), the box's margins around it and at least `least`.
int TextRoom(const QWidget* anchor, int margins, int least) {
    // With no screen at all the room is unlimited, so no line is ever broken. Otherwise an
    // available width of 1920 gives 1200 pixels, less the margins; `least` wins on a screen too
    // narrow for that.
    const QScreen* screen = anchor ? anchor->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        return std::numeric_limits<int>::max();
    }
    const int widest = static_cast<int>(screen->availableGeometry().width() * kMostOfTheScreen);
    return std::max(widest - margins, least);
}

}  // namespace

QString WrappedText(const QString& text, const QFont& font, int width) {
    QStringList lines;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        // An empty paragraph is passed on as it is, so blank lines between paragraphs survive.
        if (paragraph.isEmpty()) {
            lines.append(paragraph);
            continue;
        }
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width must be set before the line's range is read: it decides how many
            // characters the line takes and where the next createLine() goes on.
            line.setLineWidth(width);
            QString part = paragraph.mid(line.textStart(), line.textLength());
            // The blank a line was broken at ends it unseen.
            while (part.size() > 1 && part.back().isSpace()) {
                // At least one character stays, so a line of nothing but blanks does not become
                // empty.
                part.chop(1);
            }
            lines.append(part);
        }
        layout.endLayout();
    }
    return lines.join(QLatin1Char('\n'));
}

// The larger of two needs sets the width. At ratio 1 a text of 200 by 16 over three buttons (span
// 241) gives max(295, 261) by 138; a text of 100 would leave the width to the buttons, at 261.
QSize MessageFormSize(QSize text, int buttonSpan, double ratio) {
    return {std::max(text.width() + controls::FormScaling::Scaled(95, ratio),
                     buttonSpan + controls::FormScaling::Scaled(20, ratio)),
            text.height() + controls::FormScaling::Scaled(122, ratio)};
}

QPixmap MessageIconPicture(MessageIcon icon, int size) {
    if (icon == MessageIcon::None) {
        return {};
    }
    const IconLook look = LookOf(icon);
    QPixmap picture(size, size);
    // A new pixmap's content is undefined, so it is cleared before the shape is drawn; the corners
    // stay transparent.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.colour);
    if (icon == MessageIcon::Warning) {
        // At size 32 the corners are (16, 1), (31, 30) and (1, 30), a pixel or more inside the
        // edge so that smoothing is not cut off.
        const QPolygonF triangle{{size / 2.0, 1.0}, {size - 1.0, size - 2.0}, {1.0, size - 2.0}};
        painter.drawPolygon(triangle);
    } else {
        painter.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    }
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(size * 3 / 5);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // The rectangle is moved down by a tenth of the size, which sets the mark a little below the
    // middle, where the triangle is wide enough for it.
    painter.drawText(QRect(0, size / 10, size, size), Qt::AlignCenter, look.mark);
    return picture;
}

TfrmMessages::TfrmMessages(const QString& text,
                           const QString& caption,
                           int flags,
                           QWidget* mainWindow,
                           const QString& details)
    : QDialog(mainWindow), m_flags(SplitMessageFlags(flags)) {
    // The form sizes itself below for its text as drawn, its margins, icon and buttons scaled
    // there: the form scaling would grow the text's room once more.
    controls::FormScaling::PlacesOwnChildren(*this);
    // The style is applied now instead of at the first show, because everything below is measured
    // from it.
    ensurePolished();
    const double ratio = controls::FormScaling::Ratio(*this);
    const auto px = [ratio](int pixels) { return controls::FormScaling::Scaled(pixels, ratio); };
    setWindowTitle(caption);
    lblText = new QLabel(WithLineBreaks(text), this);
    // Plain text keeps characters such as < in a message from being read as markup.
    lblText->setTextFormat(Qt::PlainText);
    if (!details.isEmpty()) {
        lblDetails = new QLabel(WithLineBreaks(details), this);
        lblDetails->setTextFormat(Qt::PlainText);
        lblDetails->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QFont small = lblDetails->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        lblDetails->setFont(small);
        QPalette grey = lblDetails->palette();
        grey.setColor(QPalette::WindowText, Qt::darkGray);
        lblDetails->setPalette(grey);
    }
    imgIcon = new QLabel(this);
    const int iconSize = px(kIconSize);
    imgIcon->setPixmap(MessageIconPicture(m_flags.icon, iconSize));
    imgIcon->setVisible(m_flags.icon != MessageIcon::None);

    auto* row = new QWidget(this);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    const int gap = px(kButtonGap);
    rowLayout->setSpacing(gap);
    const QSize button(px(kButtonWidth), px(kButtonHeight));
    // The last button added also becomes the answer for closing the box: Cancel, No or OK. A new
    // kind of row needs a case here, since front() below requires at least one button.
    switch (m_flags.buttons) {
        case MessageButtons::YesNoCancel:
            AddButton(row, QStringLiteral("&Yes"), kIdYes, button);
            AddButton(row, QStringLiteral("&No"), kIdNo, button);
            AddButton(row, QStringLiteral("&Cancel"), kIdCancel, button);
            break;
        case MessageButtons::YesNo:
            AddButton(row, QStringLiteral("&Yes"), kIdYes, button);
            AddButton(row, QStringLiteral("&No"), kIdNo, button);
            break;
        case MessageButtons::Ok:
            AddButton(row, QStringLiteral("&OK"), kIdOk, button);
            break;
    }
    m_buttons.front()->setDefault(true);
    const int count = static_cast<int>(m_buttons.size());
    // The exact width of the row, with gaps only between the buttons: at ratio 1 three take 3 * 75
    // + 2 * 8 = 241, one takes 75.
    const int span = count * button.width() + (count - 1) * gap;

    // A text wider than the screen allows is broken into lines, at blanks where it can be.
    const int room = TextRoom(mainWindow, MessageFormSize({}, 0, ratio).width(), span);
    // Runs after the details got their smaller font, as each label is measured and broken in its
    // own. lblDetails is null when there are no details.
    for (QLabel* label : {lblText, lblDetails}) {
        if (label && label->sizeHint().width() > room) {
            label->setText(WrappedText(label->text(), label->font(), room));
        }
    }

    const QSize textSize = lblText->sizeHint();
    const QSize detailsSize = lblDetails ? lblDetails->sizeHint() : QSize();
    const int detailsGap = px(kDetailsGap);
    // Without details detailsSize is an invalid QSize, -1 wide, so the text's width wins and no
    // gap is added.
    const QSize block(std::max(textSize.width(), detailsSize.width()),
                      textSize.height() + (lblDetails ? detailsGap + detailsSize.height() : 0));
    const QSize size = MessageFormSize(block, span, ratio);
    setFixedSize(size);
    const int textLeft = px(m_flags.icon == MessageIcon::None ? 47 : 63);
    // Centres the block in the height above the bottom 52 pixels, which are kept for the buttons.
    // At ratio 1 a text 16 high in a form 138 high starts at (138 - 52 - 16) / 2 = 35.
    const int textTop = (size.height() - px(52) - block.height()) / 2;
    imgIcon->setGeometry(px(16), (size.height() - px(52) - iconSize) / 2, iconSize, iconSize);
    lblText->setGeometry(textLeft, textTop, textSize.width(), textSize.height());
    if (lblDetails) {
        lblDetails->setGeometry(textLeft,
                                textTop + textSize.height() + detailsGap,
                                detailsSize.width(),
                                detailsSize.height());
    }
    row->setGeometry((size.width() - span) / 2, size.height() - px(42), span, button.height());
    if (mainWindow) {
        // rect() already has its final size from setFixedSize above, so the two centres meet.
        // Without a main window no position is set here.
        move(mainWindow->geometry().center() - rect().center());
    }
}

// The row's layout must exist before the first call. The row owns the button as its parent;
// m_buttons only points to it.
void TfrmMessages::AddButton(QWidget* row, const QString& caption, int result, QSize size) {
    auto* button = new controls::TColorButton(caption, row);
    button->setFixedSize(size);
    row->layout()->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
    m_buttons.push_back(button);
    m_lastResult = result;
}

}  // namespace shell
