#pragma once

#include <QScrollArea>

namespace shell {

// A scroll area whose view follows the keyboard focus only where the focus needs it: to a widget
// of the area out of sight, or one cut that the view can show whole. A widget larger than the view
// and partly in sight, or the focus moved out of the area, leaves the view where it is. GUI thread.
class SteadyScrollArea final : public QScrollArea {
  public:
    explicit SteadyScrollArea(QWidget* parent = nullptr) : QScrollArea(parent) {}

  protected:
    bool focusNextPrevChild(bool next) override;

  private:
    bool NeedsSight(const QWidget& focus) const;
};

}  // namespace shell
