#include "console/shell/tree_images.h"

#include <QBitmap>

#include "console/shell/dll_res.h"

namespace shell {
namespace {

// The resource bitmap of every index, a row for each kind of picture.
constexpr std::array<int, TreeImages::kCount> kBitmaps{
    170, 168, 169, 227, 284, 285,                                // unit types 50 to 55
    166, 158, 159,                                               // 6 to 8
    167, 165, 161, 160, 162,                                     // 9 to 13
    190, 191, 192, 232,                                          // 14 to 17
    231, 229, 230,                                               // 18 to 20
    288, 283, 193,                                               // 21 to 23
    256, 257, 258, 259, 260, 261, 262, 263, 264, 265, 266, 267,  // 24 to 35
    163, 271, 273, 274,                                          // 36 to 39
};

}  // namespace

QPixmap Masked(QPixmap picture, const QColor& transparent) {
    if (!picture.isNull()) {
        picture.setMask(picture.createMaskFromColor(transparent));
    }
    return picture;
}

TreeImages::TreeImages(const TDLLRes* resources) {
    if (!resources) {
        return;
    }
    for (int index = 0; index < kCount; ++index) {
        // The online mark's see-through colour is lime, every other picture's fuchsia.
        const QColor transparent = index == kOnlineMark ? QColor(Qt::green) : QColor(Qt::magenta);
        m_pictures[index] = Masked(resources->LoadBitmap(kBitmaps[index]), transparent);
    }
}

QPixmap TreeImages::Picture(int index) const {
    return index >= 0 && index < kCount ? m_pictures[index] : QPixmap();
}

QIcon TreeImages::Image(int index) const {
    const QPixmap picture = Picture(index);
    return picture.isNull() ? QIcon() : QIcon(picture);
}

}  // namespace shell
