#pragma once

#include <QColor>
#include <QTabBar>
#include <QTabWidget>
#include <functional>

namespace shell {

// A tab bar that asks its owner before the user changes the tab (a mouse press on another
// tab, a key, the wheel) and paints every tab in one colour with its caption centred. Changes
// made by code are not asked about. GUI thread.
class VetoTabBar : public QTabBar {
  public:
    explicit VetoTabBar(QWidget* parent = nullptr);

    // Answers whether the current tab may be left for `index`; none allows every change.
    std::function<bool(int index)> CanChange;

    void SetTabColor(const QColor& color);

    QColor TabColor() const { return m_color; }

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    bool Allowed(int index) const;

    QColor m_color = Qt::lightGray;
};

// A tab widget over a VetoTabBar.
class VetoTabWidget : public QTabWidget {
  public:
    explicit VetoTabWidget(QWidget* parent = nullptr);

    VetoTabBar& Bar() const { return *m_bar; }

  private:
    VetoTabBar* m_bar;
};

}  // namespace shell
