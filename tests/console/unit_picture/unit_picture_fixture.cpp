/*
 * Drives the wrapper with a real SvgUnitMovie in place of a recording player, and keeps each
 * callback as a line of text in events. The constructor shows the wrapper with its player enabled,
 * and Load then brings in a movie. Tests find a target with Part and pass a point to Move, Click
 * or DoubleClick, which send mouse events straight to the movie widget.
 */
#include "tests/console/unit_picture/unit_picture_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>

namespace test {

using shell::unit_picture::GroupLetter;
using shell::unit_picture::SvgUnitMovie;

UnitPicture::UnitPicture()
    : flash([](QWidget& parent) { return std::make_unique<SvgUnitMovie>(parent); }, logger) {
    // Attached before the player is enabled, so that records from then on are captured.
    log.AddSink(capture);
    flash.resize(654, 608);
    flash.SetColor(Qt::black);
    flash.SetDisablePlayer(false);
    flash.OnQVXUser = [this](const shell::unit_picture::TQVXFlashDataItem& d) {
        events.push_back(QStringLiteral("UserCallback %1|%2|%3|%4|%5")
                             .arg(d.PropId)
                             .arg(GroupLetter(d.Group))
                             .arg(d.Channel)
                             .arg(d.Item)
                             .arg(d.Text));
    };
    // Groups are turned back into letters, so a click on Mute for group 3, channel 2 reads
    // "UserClick Mute M2".
    const auto click = [this](const char* kind) {
        return [this, kind](const QString& button, int group, int channel) {
            events.push_back(QStringLiteral("%1 %2 %3%4")
                                 .arg(QLatin1String(kind), button, GroupLetter(group))
                                 .arg(channel));
        };
    };
    flash.OnQVXUserClick = click("UserClick");
    flash.OnQVXUserRollover = click("UserRollover");
    flash.OnQVXUserRollout = click("UserRollout");
    flash.show();
}

void UnitPicture::Load(int resId) {
    const auto failure = flash.LoadMovieFromResource(&resources, resId);
    // The message is evaluated only on failure, so the optional holds a value when it is read. A
    // failed ASSERT leaves only this method; the calling test runs on.
    ASSERT_EQ(failure, std::nullopt) << failure->toStdString();
    // Follows the load because writes made without a movie are lost.
    flash.SetShowConnect(true);
}

SvgUnitMovie& UnitPicture::Movie() const {
    // The unchecked cast relies on the constructor's factory, which makes only SvgUnitMovie. The
    // player must be enabled, as Player() is null otherwise.
    return static_cast<SvgUnitMovie&>(flash.Player()->Widget());
}

QImage UnitPicture::Grab() {
    return flash.grab().toImage();
}

QRectF UnitPicture::Part(shell::unit_picture::ChannelId id,
                         shell::unit_picture::AreaPartKind kind,
                         int propId) const {
    for (const auto& part : Movie().Parts(id)) {
        if (part.kind == kind && part.propId == propId) {
            return part.rect;
        }
    }
    // Marks the test as failed but goes on with a null rectangle, whose centre is (0, 0).
    ADD_FAILURE() << "no such part of " << id.group << id.channel;
    return {};
}

namespace {

// A move carries no button, so it acts as a hover. On release the button is named as the cause but
// left out of the held buttons, as Qt reports it.
void SendMouse(QWidget& window, QEvent::Type type, QPointF at) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type,
                      at,
                      window.mapToGlobal(at),
                      button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &event);
}

}  // namespace

void UnitPicture::Move(QPointF at) {
    SendMouse(Movie(), QEvent::MouseMove, at);
}

void UnitPicture::Click(QPointF at) {
    SendMouse(Movie(), QEvent::MouseButtonPress, at);
    SendMouse(Movie(), QEvent::MouseButtonRelease, at);
}

// Repeats the order Qt delivers: press, release, double-click, release. The double-click event
// stands in for the second press.
void UnitPicture::DoubleClick(QPointF at) {
    Click(at);
    SendMouse(Movie(), QEvent::MouseButtonDblClick, at);
    SendMouse(Movie(), QEvent::MouseButtonRelease, at);
}

}  // namespace test
