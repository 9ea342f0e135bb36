#pragma once

#include <QObject>

namespace views {

// Refuses the keys of the channel names' separators ('^' and '|') in the edits it watches.
class SeparatorKeyFilter final : public QObject {
  public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace views
