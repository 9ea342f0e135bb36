#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QRect>
#include <array>
#include <vector>

#include "console/shell/qvx_view.h"

namespace shell {
class ConsoleContext;
struct TUserInterface;
}  // namespace shell

namespace tools {

inline constexpr int kProgramStringCount = 8;
inline constexpr int kProgramStringLength = 80;

struct StringRow {
    QRect label;
    QRect edit;
};

// The eight label-over-edit rows of the program strings view in a client `width`: labels
// `labelWidth` wide, labels and edits `editHeight` high, rows `spacing` apart.
std::vector<StringRow> ArrangeStringRows(int width, int labelWidth, int editHeight, int spacing);

// View 7, "String": the bound unit's eight program strings as eight lines. A line is written
// when it is left; a change of the strings made elsewhere reloads all eight. GUI thread.
class TQVXStringBuilder : public shell::TfrmQVXView {
  public:
    static constexpr int kViewIndex = 7;
    static constexpr int kHelpContext = 64;

    TQVXStringBuilder(shell::ConsoleContext& context,
                      const shell::TUserInterface& ui,
                      QWidget* parent = nullptr);
    ~TQVXStringBuilder() override;

    void ViewActivated() override;
    void UnitChanged() override;

    // Edit k holds program string k + 1.
    QLineEdit& Line(int k) { return *m_edits.at(static_cast<std::size_t>(k)); }

    QLabel& Caption(int k) { return *m_labels.at(static_cast<std::size_t>(k)); }

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void Arrange();
    void LoadStrings();
    void LineLeft(int k);

    shell::ConsoleContext& m_context;
    int m_spacing;
    std::array<QLabel*, kProgramStringCount> m_labels{};
    std::array<QLineEdit*, kProgramStringCount> m_edits{};
};

}  // namespace tools
