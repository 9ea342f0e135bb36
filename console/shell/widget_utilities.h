#pragma once

#include <functional>
#include <initializer_list>
#include <memory>

#include "console/shell/timer_source.h"

class QAbstractItemView;
class QLineEdit;
class QWidget;

namespace shell {

// Shows or hides every control of the list that is not null.
void SetControlsVisible(std::initializer_list<QWidget*> controls, bool visible);

// Makes every edit of the list that is not null read-only or editable.
void SetEditsReadOnly(std::initializer_list<QLineEdit*> edits, bool readOnly);

// Marks `control` and all its children to show a picture of what they drag; drag sources ask
// ShowsDragImages before they give their drag a picture.
void EnableDragImages(QWidget& control);
bool ShowsDragImages(const QWidget& control);

// Lock: a visible list stops redrawing. Unlock: it redraws again, with itself and every child
// repainted.
void LockListRedraw(QAbstractItemView& list, bool lock);

// Runs `next` once `seconds` (rounded to milliseconds) have passed on the timer source, on the
// GUI thread, without blocking anything meanwhile. Destroying the returned timer first means
// `next` never runs.
std::unique_ptr<ConsoleTimer> WaitSeconds(TimerSource& timers,
                                          double seconds,
                                          std::function<void()> next);

}  // namespace shell
