/*
 * Builds the group boxes and pictures of pages at given places and turns a bool into a two-state
 * property value.
 */
#include "console/processing/config/page_widgets.h"

#include "console/shell/dll_res.h"
#include "console/shell/qvx_utilities.h"

namespace processing {

QGroupBox* MakeBox(QWidget& parent, const char* title, const QRect& rect) {
    auto* box = new QGroupBox(QString::fromLatin1(title), &parent);
    box->setGeometry(rect);
    return box;
}

QLabel* MakePicture(QWidget& parent,
                    const shell::TDLLRes* resources,
                    int resId,
                    const QPoint& at,
                    const char* name) {
    auto* picture = new QLabel(&parent);
    picture->setObjectName(QLatin1String(name));
    // Without resources the label is still made, named and placed, only without a pixmap.
    // adjustSize() comes after the pixmap because it takes the size from it.
    if (resources) {
        picture->setPixmap(resources->LoadBitmap(resId));
    }
    picture->move(at);
    picture->adjustSize();
    return picture;
}

eOnOffToggle OnOff(bool on) {
    return static_cast<eOnOffToggle>(shell::BoolToOle(on));
}

}  // namespace processing
