#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <array>

namespace shell {

class TDLLRes;

// `picture` with every pixel of the colour `transparent` see-through; a null one stays null.
QPixmap Masked(QPixmap picture, const QColor& transparent);

// The forty small pictures the console's trees show by index (unit models, groups, object
// kinds, the online mark), read once from the resource library. An index without a picture,
// or every index without a resource library, shows nothing. GUI thread.
class TreeImages {
  public:
    static constexpr int kCount = 40;
    // The mark drawn over an online unit's picture.
    static constexpr int kOnlineMark = 37;

    explicit TreeImages(const TDLLRes* resources = nullptr);

    // Null for an index out of range or a picture the library lacks.
    QPixmap Picture(int index) const;
    QIcon Image(int index) const;

  private:
    std::array<QPixmap, kCount> m_pictures;
};

}  // namespace shell
