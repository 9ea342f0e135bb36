#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QMap>
#include <QRectF>
#include <QSvgRenderer>
#include <QWidget>
#include <map>
#include <optional>

#include "console/shell/controls/value_wheel.h"
#include "console/shell/unit_picture/movie_player.h"
#include "console/shell/unit_picture/unit_movie_layout.h"
#include "console/shell/unit_picture/unit_movie_state.h"

class QLineEdit;

namespace shell::unit_picture {

// The unit picture's player: a front panel drawn in SVG, one element per channel whose id is
// the group letter and channel ("M3", "E13"), a one-frame movie. It paints the written values
// over the drawing (routing links while "Connect" is on), finds the channel under a point, and
// raises the operator's clicks and edits as commands. Writes are painted once per pass of the event
// loop. The wheel steps the gain the user chose (by a click on it or by Space with the pointer over
// it; drawn framed) while the picture holds the focus; elsewhere it scrolls what holds the
// picture. Space switches and sends nothing. GUI thread.
class SvgUnitMovie : public QWidget, public MoviePlayer, public controls::WheelParts {
  public:
    explicit SvgUnitMovie(QWidget& parent);
    ~SvgUnitMovie() override;

    QWidget& Widget() override { return *this; }

    bool Load(const QByteArray& data) override;
    void SetVariable(const QString& name, const QString& value) override;
    QString GetVariable(const QString& name) const override;

    void SetCommandHandler(CommandHandler handler) override { m_command = std::move(handler); }

    eFlashReadyState ReadyState() const override;

    int TotalFrames() const override { return m_areas.empty() ? 0 : 1; }

    int FrameNum() const override { return 0; }

    void SetFrameNum(int /*frame*/) override {}

    bool Playing() const override { return false; }

    void SetBackgroundColor(const QColor& color) override;
    void SetExactFit(bool exactFit) override;
    void ForgetChoice() override;

    // The channel areas in the widget's coordinates.
    std::map<ChannelId, QRectF> Areas() const;
    // The parts of a channel's area as now laid out; empty for a channel the drawing lacks.
    std::vector<AreaPart> Parts(ChannelId id) const;

    const UnitMovieState& State() const { return m_state; }

    std::optional<ChannelId> DragHighlight() const { return m_dragHighlight; }

    // The channel whose gain the user chose, until a click elsewhere, the focus moved on from the
    // picture or its editor, a new drawing or ForgetChoice.
    std::optional<ChannelId> ChosenGain() const { return m_chosenGain; }

  protected:
    bool OwnsWheelAt(QPointF position) const override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Hit {
        ChannelId id;
        AreaPart part;
    };

    QRectF Target() const;
    // The background and the drawing at the widget's size.
    const QImage& Drawing() const;
    QRectF ToWidget(const QRectF& documentRect) const;
    AreaOptions OptionsFor(ChannelId id) const;
    std::optional<ChannelId> AreaAt(QPointF point, const QString& groups) const;
    std::optional<Hit> HitAt(QPointF point) const;
    void Find(const QString& value, bool drag);
    void Hover(const std::optional<Hit>& hit);
    void ChooseGain(std::optional<ChannelId> id);
    void EndChoiceWhereFocusLeft();
    // Watches what holds the picture, up to its window, for the moves that carry it under a
    // still pointer.
    void WatchHolders();
    // What lies under the pointer after the picture moved under it, told as the pointer's own
    // move or leave.
    void FollowPointer();
    void Send(const QString& command, ChannelId id, int propId, const QString& text);
    void Activate(const Hit& hit);
    void OpenEditor(const Hit& hit);
    void CloseEditor(bool send);
    void PaintArea(QPainter& painter, ChannelId id, const QRectF& area) const;
    void PaintChosenGain(QPainter& painter) const;
    void PaintPart(QPainter& painter,
                   const ChannelShown& shown,
                   ChannelId id,
                   const AreaPart& part) const;

    // Rendering does not change the drawing.
    mutable QSvgRenderer m_renderer;
    mutable QImage m_drawing;
    std::map<ChannelId, QRectF> m_areas;
    bool m_noiseControls = true;
    UnitMovieState m_state;
    QMap<QString, QString> m_readBack;
    std::optional<ChannelId> m_dragHighlight;
    std::optional<Hit> m_hover;
    // Whether the pointer is over the picture, as its moves and its leaving tell.
    bool m_pointerOver = false;
    std::optional<Hit> m_pressed;
    std::optional<ChannelId> m_chosenGain;
    QLineEdit* m_editor = nullptr;
    std::optional<Hit> m_edited;
    CommandHandler m_command;
    QColor m_background{Qt::black};
    bool m_exactFit = true;
};

}  // namespace shell::unit_picture
