#pragma once

#include <QTreeWidget>

namespace shell {

// A tree of object-library files under one root: a file node drags its name (the node's text)
// as a file to import; the root does not drag.
class ObjectFileTree : public QTreeWidget {
  public:
    using QTreeWidget::QTreeWidget;

  protected:
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
};

}  // namespace shell
