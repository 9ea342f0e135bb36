#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "console/shell/dll_res.h"
#include "console/shell/tree_images.h"

namespace test {

// The pixels of `picture`, in one format so that two pictures compare by content.
inline QImage Pixels(const QPixmap& picture) {
    return picture.toImage().convertToFormat(QImage::Format_ARGB32);
}

// The pixels of resource bitmap `resId` shown the way the trees show it: `transparent`
// see-through.
inline QImage ResourcePixels(const shell::TDLLRes& res,
                             int resId,
                             const QColor& transparent = Qt::magenta) {
    return Pixels(shell::Masked(res.LoadBitmap(resId), transparent));
}

// The pixels `icon` shows at the size of resource bitmap `resId`; null for an empty icon.
inline QImage IconPixels(const QIcon& icon, const shell::TDLLRes& res, int resId) {
    return icon.isNull() ? QImage() : Pixels(icon.pixmap(res.LoadBitmap(resId).size()));
}

}  // namespace test
