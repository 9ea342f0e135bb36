#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>
#include <functional>

class QWidget;

namespace shell::unit_picture {

// The player's ready state, in the numbering the wrapper passes on.
enum eFlashReadyState { frsLoading, frsUninitialized, frsLoaded, frsInteractive, frsComplete };

// What TFlashWrapper needs of the player it hosts: a movie loaded from bytes, its variables by
// name, the commands it raises, its frames. GUI thread.
class MoviePlayer {
  public:
    using CommandHandler = std::function<void(const QString& command, const QString& args)>;

    virtual ~MoviePlayer() = default;

    // The player's window, a child of the wrapper.
    virtual QWidget& Widget() = 0;

    // False when the bytes are not a movie this player can show; the old movie is gone either
    // way.
    virtual bool Load(const QByteArray& data) = 0;
    virtual void SetVariable(const QString& name, const QString& value) = 0;
    virtual QString GetVariable(const QString& name) const = 0;
    // Receives every command the movie raises; one handler, replaced by the next call.
    virtual void SetCommandHandler(CommandHandler handler) = 0;

    virtual eFlashReadyState ReadyState() const = 0;
    virtual int TotalFrames() const = 0;
    virtual int FrameNum() const = 0;
    virtual void SetFrameNum(int frame) = 0;
    virtual bool Playing() const = 0;

    virtual void SetBackgroundColor(const QColor& color) = 0;
    // True stretches the movie to the window; false keeps its proportion.
    virtual void SetExactFit(bool exactFit) = 0;
    // Forgets what the user chose on the movie (the gain the wheel steps): the movie now shows
    // another unit.
    virtual void ForgetChoice() = 0;
};

}  // namespace shell::unit_picture
