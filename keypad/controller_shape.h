#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <cstdint>

namespace keypad {

// A key outline over the keypad picture: a rounded rectangle with a clear brush and a 3-pixel
// pen, its caption centred at the bottom inside the pen. It carries its key tag and reports a
// click.
class TQvxControllerShape final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kPenWidth = 3;

    TQvxControllerShape(QString caption, QWidget* parent = nullptr);

    const QString& Caption() const { return m_caption; }

    void SetCaption(const QString& caption);

    std::int32_t Tag() const { return m_tag; }

    void SetTag(std::int32_t tag) { m_tag = tag; }

    QColor PenColor() const { return m_pen; }

    void SetPenColor(const QColor& color);

    // Where the caption is drawn: inside the outline, its bottom a pixel above the pen.
    QRect CaptionRect() const;

  signals:
    void clicked(std::int32_t tag);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // How far in from the edge the pen's middle runs.
    static int Inset();

    QString m_caption;
    std::int32_t m_tag = 0;
    QColor m_pen = Qt::white;
};

}  // namespace keypad
