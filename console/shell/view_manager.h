#pragma once

#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <stdexcept>

class QStackedLayout;
class QWidget;

namespace shell {

class TfrmQVXView;

// One registered view: how to make it, its tab's caption and, once made, the view.
struct TViewFormData {
    std::function<TfrmQVXView*(QWidget* parent)> FormClass;
    QString Caption;
    TfrmQVXView* Form = nullptr;
};

// A second registration for one slot.
class DuplicateViewError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The registry of the ten views by index (0 Unit, 1 Channel, 2 Matrix, 3 AEC Reference,
// 4 Macro, 5 Gating, 6 Control, 7 String, 8 Event Scheduler, 9 Database). Each view library
// registers through an explicit function the program calls; a slot nobody registered stays
// empty (its view not made, showing it does nothing). Belongs to the console context. GUI
// thread.
class TViewManager {
  public:
    static constexpr int kSlots = 10;

    TViewManager();
    ~TViewManager();

    // Throws DuplicateViewError "Duplicate form: <new caption>, <registered caption>".
    void RegisterView(std::function<TfrmQVXView*(QWidget* parent)> formClass,
                      const QString& caption,
                      int index);

    // Makes every registered view on `panel`, stacked, hidden and unbound; once.
    void CreateViews(QWidget& panel);

    // Null for an empty slot.
    TViewFormData* Data(int index);

    TfrmQVXView* Form(int index);

    // Brings the view of slot `index` to the front of the panel; nothing for an empty slot.
    void ShowView(int index);

  private:
    std::array<std::unique_ptr<TViewFormData>, kSlots> m_slots;
    QStackedLayout* m_stack = nullptr;
};

}  // namespace shell
