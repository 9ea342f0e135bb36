#pragma once

#include <QLabel>
#include <QString>

namespace controls {

// A one-line label whose text, where it is wider than the room the layout gives, ends in "…"
// and is shown whole in the tool tip. GUI thread.
class ElidedLabel final : public QLabel {
  public:
    using QLabel::QLabel;

    void SetFullText(const QString& text);

    const QString& FullText() const { return m_full; }

    // The room of the whole text, though it shows less.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void Elide();

    QString m_full;
};

}  // namespace controls
