#pragma once

#include <QComboBox>
#include <QPixmap>
#include <functional>

#include "console/shell/user_interface.h"

namespace views {

// The site navigation's selector of the open sites, drawn by the console: the chosen entry and
// the list's current one in the selection colour, the others white, and the site being
// connected marked with a picture in front of its name. Each drawn entry's name becomes the
// hint. GUI thread.
class TSiteSelector final : public QComboBox {
  public:
    static constexpr int kItemHeight = 18;
    static constexpr int kMarkedTextLeft = 22;
    static constexpr int kTextLeft = 2;

    TSiteSelector(const shell::TUserInterface& ui, QPixmap connectingMark, QWidget* parent);

    // Whether the entry carrying `data` is the site being connected; none: no entry is.
    std::function<bool(const QVariant& data)> IsConnecting;

    // Draws entry `index` into `rect`; `selected` gives it the selection colour.
    void DrawEntry(QPainter& painter, const QRect& rect, int index, bool selected);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    class EntryDelegate;

    const shell::TUserInterface m_ui;
    const QPixmap m_connectingMark;
};

}  // namespace views
