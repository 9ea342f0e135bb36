#pragma once

#include <QDialog>

#include "console/shell/user_interface.h"

namespace shell {

// The base of the console's popups and run-time dialogs: kept above the window it was opened
// from (the owner's window, else the active window), destroyed when closed, and painted in
// the form colour and font of the settings. A popup that exists at most once is held by a
// QPointer, which its destruction clears. GUI thread.
class TfrmBasePopup : public QDialog {
  public:
    explicit TfrmBasePopup(const TUserInterface& ui, QWidget* owner = nullptr);
};

// The base of the property dialogs: a fixed-size dialog in the form colour of the settings,
// its font as designed (Arial, 8 points), centred on its owner.
class TfrmQVXForm : public QDialog {
  public:
    explicit TfrmQVXForm(const TUserInterface& ui, QWidget* owner = nullptr);

    void setVisible(bool visible) override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    bool m_sizeFixed = false;
};

// Gives `widget` the background colour `bgr` (0x00BBGGRR).
void SetFormColor(QWidget& widget, std::uint32_t bgr);

}  // namespace shell
