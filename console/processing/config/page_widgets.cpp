#include "console/processing/config/page_widgets.h"

#include "console/shell/qvx_utilities.h"

namespace processing {

QGroupBox* MakeBox(QWidget& parent, const char* title, const QRect& rect) {
    auto* box = new QGroupBox(QString::fromLatin1(title), &parent);
    box->setGeometry(rect);
    return box;
}

eOnOffToggle OnOff(bool on) {
    return static_cast<eOnOffToggle>(shell::BoolToOle(on));
}

}  // namespace processing
