#pragma once

#include <QString>
#include <functional>

#include "console/shell/form_bases.h"
#include "platform/com/com_ptr.h"
#include "service/idl/base_obj_interfaces.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace shell {
class ConsoleContext;
class TDLLRes;
}  // namespace shell

namespace views {

// What the export dialog offers for one object: the file extension (without the dot), the
// proposed name and the prompt.
struct ExportTarget {
    QString extension;
    QString proposedName;
    QString prompt;

    bool operator==(const ExportTarget&) const = default;
};

// Reads what the dialog offers for `object`. Throws std::runtime_error "Export channel object
// is nil" without an object and "Export channel object is not supported" for a kind that has
// no object files; shell::ServiceError when the service refuses a read.
ExportTarget PrepareExport(const shell::TDLLRes& dllRes, IDispatch* object);

// The "Export Object" dialog (TfrmExportChannel): the prompt, the name (at most 30
// characters; the characters no file name takes are dropped as typed), Export and Cancel.
// Export writes the object with its children into the objects folder under the checked name
// and the extension, asking before it replaces a file, and stays open when the name breaks
// the rule, the user answers No or the service cannot write. Holds a reference to the object
// for its life. GUI thread.
class TfrmExportChannel final : public shell::TfrmBasePopup {
  public:
    TfrmExportChannel(shell::ConsoleContext& context,
                      const shell::TUserInterface& ui,
                      com::ComPtr<IQVXBaseObj> object,
                      ExportTarget target,
                      QWidget* owner = nullptr);

    // Called with the written file's name (with its extension) before the dialog closes.
    std::function<void(const QString& fileName)> OnExported;

    QLabel& MessageLabel() { return *m_message; }

    QLineEdit& NameEdit() { return *m_name; }

    QPushButton& ExportButton() { return *m_export; }

    QPushButton& CancelButton() { return *m_cancel; }

  private:
    void btnExportClick();
    // False when the dialog stays open.
    bool Export();

    shell::ConsoleContext& m_context;
    com::ComPtr<IQVXBaseObj> m_object;
    ExportTarget m_target;
    QLabel* m_message;
    QLineEdit* m_name;
    QPushButton* m_export;
    QPushButton* m_cancel;
};

// ShowExportChannel: opens the dialog for `object` modally and returns when it has closed;
// does nothing while one is open. The errors of PrepareExport reach the caller before any
// dialog is shown. `exported` as TfrmExportChannel::OnExported.
void ShowExportChannel(shell::ConsoleContext& context,
                       const shell::TUserInterface& ui,
                       IDispatch& object,
                       std::function<void(const QString& fileName)> exported);

// The open dialog, or null.
TfrmExportChannel* OpenExportChannel();

}  // namespace views
