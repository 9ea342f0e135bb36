#pragma once

#include <QColor>
#include <QString>
#include <cstdint>

namespace shell {

// A colour the design gives as 0x00BBGGRR.
inline QColor ColorFromBgr(std::uint32_t bgr) {
    return QColor::fromRgb(static_cast<int>(bgr & 0xFF),
                           static_cast<int>((bgr >> 8) & 0xFF),
                           static_cast<int>((bgr >> 16) & 0xFF));
}

// The colours and font of the program's forms (the set "UI"); the program keeps the defaults.
struct TUserInterface {
    int Spacing = 6;  // extra pixels added to computed control heights and positions
    std::uint32_t CaptionColor = 0x666633;
    std::uint32_t ActiveFrameColor = 0x33CCFF;
    std::uint32_t SelectedFrameColor = 0x3299FF;
    std::uint32_t FontColor = 0x000000;
    QString FontName = QStringLiteral("Arial");
    std::uint32_t FormColor = 0xDDDDDD;
    std::uint32_t ListColor = 0xFFFFFF;
    std::uint32_t PanelColor = 0xDDDDDD;
    std::uint32_t FocusColor = 0x33CCFF;
    std::uint32_t SelectionFontColor = 0x000000;
    std::uint32_t SelectionColor = 0x3299FF;
    QString Name = QStringLiteral("UI");
};

}  // namespace shell
