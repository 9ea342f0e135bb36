#pragma once

#include <memory>
#include <string>

#include "manager/release_activation.h"

class QMessageBox;

namespace manager {

// The kinds of box the manager shows, each with an OK button.
enum class BoxKind { Information, Warning, Error, Confirmation };

// Where every box of the manager goes: the window's own and the activation's messages. GUI
// thread; returns when the box is answered.
class MessageBoxes {
  public:
    virtual ~MessageBoxes() = default;

    virtual void Show(BoxKind kind, const std::string& text) = 0;
};

// The box QtMessageBoxes shows for `kind` and `text`, not yet shown.
std::unique_ptr<QMessageBox> MakeMessageBox(BoxKind kind, const std::string& text);

// Modal Qt boxes titled "Dovrance Manager". Where nobody can see a window (the offscreen
// platform) the box's text goes to standard error and the box counts as answered.
class QtMessageBoxes final : public MessageBoxes {
  public:
    void Show(BoxKind kind, const std::string& text) override;
};

// The activation's error messages, as error boxes.
class BoxReporter final : public ActivationReporter {
  public:
    explicit BoxReporter(MessageBoxes& boxes) : m_boxes(boxes) {}

    void ReportError(const std::string& message) override { m_boxes.Show(BoxKind::Error, message); }

  private:
    MessageBoxes& m_boxes;
};

}  // namespace manager
