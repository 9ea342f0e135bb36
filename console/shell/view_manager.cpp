/*
 * Keeps a factory for each registered view in a fixed slot and later makes the views on one
 * stacked layout. Registration has to be finished before CreateViews runs, because a slot filled
 * later gets no view from it.
 */
#include "console/shell/view_manager.h"

#include <QStackedLayout>

#include "console/shell/qvx_view.h"

namespace shell {

TViewManager::TViewManager() = default;

TViewManager::~TViewManager() = default;

void TViewManager::RegisterView(std::function<TfrmQVXView*(QWidget* parent)> formClass,
                                const QString& caption,
                                int index) {
    // An index outside the slots throws std::out_of_range here, a negative one too since it
    // becomes a huge unsigned number; Data answers the same index with null.
    std::unique_ptr<TViewFormData>& slot = m_slots.at(static_cast<std::size_t>(index));
    if (slot) {
        throw DuplicateViewError(
            QStringLiteral("Duplicate form: %1, %2").arg(caption, slot->Caption).toStdString());
    }
    slot = std::make_unique<TViewFormData>(TViewFormData{std::move(formClass), caption, nullptr});
}

void TViewManager::CreateViews(QWidget& panel) {
    m_stack = new QStackedLayout(&panel);
    for (int index = 0; index < kSlots; ++index) {
        TViewFormData* data = Data(index);
        if (!data) {
            continue;
        }
        TfrmQVXView* view = data->FormClass(&panel);
        view->m_viewData = data;
        view->m_viewIndex = index;
        data->Form = view;
        m_stack->addWidget(view);
        // The stack makes the first widget it receives current and shows it, so each view is
        // hidden after it is added.
        view->hide();
    }
}

TViewFormData* TViewManager::Data(int index) {
    if (index < 0 || index >= kSlots) {
        return nullptr;
    }
    return m_slots[static_cast<std::size_t>(index)].get();
}

TfrmQVXView* TViewManager::Form(int index) {
    TViewFormData* data = Data(index);
    return data ? data->Form : nullptr;
}

void TViewManager::ShowView(int index) {
    if (TfrmQVXView* view = Form(index); view && m_stack) {
        m_stack->setCurrentWidget(view);
        // The stack sizes only its current view: one hidden while the panel was laid out
        // still has its first size and takes its place now.
        m_stack->invalidate();
        m_stack->activate();
    }
}

}  // namespace shell
