#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "console/shell/unit_picture/movie_player.h"

namespace shell {
class TDLLRes;
}

namespace shell::unit_picture {

enum eFlashScaleMode {
    fsmShowAll,
    fsmNoBorder,
    fsmExactFit,
    fsmNfoScale,
    fsmLow,
    fsmAutoLow,
    fsmAutoHigh,
    fsmHigh,
    FlashScaleBest,
    fsmAutoMedium,
    fsmMedium
};

enum eFlashQuality { fqLow, fqHigh, fqAutoLow, fqAutoHigh };

// A control that hosts a movie player (none while DisablePlayer), loads its movie from a file or
// from the resource file, and gives access to the movie's variables and frames. The player's
// mouse input passes through the wrapper, whose own events then fire. GUI thread.
class TFlashWrapper : public QWidget {
  public:
    using PlayerFactory = std::function<std::unique_ptr<MoviePlayer>(QWidget& parent)>;

    // `factory` makes the player when DisablePlayer becomes false.
    explicit TFlashWrapper(PlayerFactory factory, QWidget* parent = nullptr);
    ~TFlashWrapper() override;

    bool DisablePlayer() const { return m_player == nullptr; }

    // False creates and sets up the player; true frees it.
    void SetDisablePlayer(bool disable);

    MoviePlayer* Player() const { return m_player.get(); }

    eFlashScaleMode ScaleMode() const { return m_scaleMode; }

    // Exact fit stretches the movie; every other mode keeps its proportion.
    void SetScaleMode(eFlashScaleMode mode);

    eFlashQuality Quality() const { return m_quality; }

    void SetQuality(eFlashQuality quality) { m_quality = quality; }

    bool Loop() const { return m_loop; }

    void SetLoop(bool loop) { m_loop = loop; }

    bool OptimizedPaint() const { return m_optimizedPaint; }

    void SetOptimizedPaint(bool optimized) { m_optimizedPaint = optimized; }

    // Keeps right-button presses from the player; the wrapper's own events still fire.
    bool SuppressMenu() const { return m_suppressMenu; }

    void SetSuppressMenu(bool suppress) { m_suppressMenu = suppress; }

    QColor Color() const { return m_color; }

    void SetColor(const QColor& color);

    QString MovieDir() const { return m_movieDir; }

    void SetMovieDir(const QString& folder) { m_movieDir = folder; }

    // "[ Set ]" after a movie was embedded, else empty.
    QString EmbeddedMovie() const;
    // Loads the file `name` (must exist) as the embedded movie; empty unloads the movie shown,
    // wherever it came from. The error text when it fails.
    std::optional<QString> SetEmbeddedMovie(const QString& name);

    // The file of the movie shown unless it is embedded or from the resource file.
    QString RuntimeMovie() const { return m_runtimeMovie; }

    // Loads `name`, first from MovieDir, then as given; empty unloads a run-time movie. The
    // error text ("File Not Found: " and the path tried) when it fails.
    std::optional<QString> SetRuntimeMovie(const QString& name);
    // Loads movie `resId` of the resource file (null when none is registered). The error text
    // when it fails.
    std::optional<QString> LoadMovieFromResource(const TDLLRes* resources, int resId);

    int FrameNum() const;
    void SetFrameNum(int frame);
    // 0 until the movie is loaded.
    int TotalFrames() const;
    bool Playing() const;

    bool MovieSet() const { return m_movieSet; }

    // Nothing happens without a player or a loaded movie; reads are then empty.
    void SetMovieVariable(const QString& name, const QString& value);
    QString GetMovieVariable(const QString& name) const;
    // Nothing happens without a player.
    void ForgetChoice();

    std::function<void(const QString& command, const QString& args)> OnFSCommand;
    std::function<void(int percent)> OnProgress;
    std::function<void(eFlashReadyState state)> OnReadyStateChange;
    std::function<void(Qt::MouseButton button, QPoint pos)> OnMouseDown;
    std::function<void(QPoint pos)> OnMouseMove;
    std::function<void(Qt::MouseButton button, QPoint pos)> OnMouseUp;
    std::function<void()> OnClick;
    std::function<void()> OnDblClick;
    std::function<void()> OnMouseLeave;
    std::function<void(QPoint pos)> OnContextPopup;

  protected:
    // A command of the movie; the wrapper passes it to OnFSCommand.
    virtual void MovieCommand(const QString& command, const QString& args);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void SetUpPlayer();
    void ReleasePlayer();
    std::optional<QString> LoadBytes(const QByteArray& data, const QString& failure);
    std::optional<QString> LoadFile(const QString& path);
    void Unload();
    void FireMouse(QEvent& event);

    PlayerFactory m_factory;
    std::unique_ptr<MoviePlayer> m_player;
    eFlashScaleMode m_scaleMode = fsmExactFit;
    eFlashQuality m_quality = fqHigh;
    bool m_loop = true;
    bool m_optimizedPaint = true;
    bool m_suppressMenu = true;
    QColor m_color{Qt::white};
    QString m_movieDir;
    bool m_movieSet = false;
    QString m_embeddedName;
    QString m_runtimeMovie;
};

}  // namespace shell::unit_picture
