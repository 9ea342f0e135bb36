/*
 * Exports one service object into a file of the objects folder. ShowExportChannel makes sure no
 * dialog is open, has PrepareExport read the extension, proposed name and prompt, then runs the
 * dialog modally. The Export button leads through btnExportClick to Export, which checks the name,
 * asks before replacing a file and has the object save itself. One shared pointer to the open
 * dialog serves both ShowExportChannel and OpenExportChannel.
 */
#include "console/views/object_export.h"

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <filesystem>
#include <stdexcept>

#include "console/shell/console_context.h"
#include "console/shell/controls/color_button.h"
#include "console/shell/dll_res.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/service_error.h"
#include "console/views/object_export_table.h"
#include "console/views/object_names.h"
#include "service/idl/channel_interfaces.h"
#include "service/idl/control_interfaces.h"
#include "service/idl/preset_interfaces.h"
#include "service/idl/unit_interfaces.h"

namespace views {

namespace {

// Returned by reference so that ShowExportChannel can set it. As a QPointer it turns null by
// itself when the dialog is destroyed.
QPointer<TfrmExportChannel>& OpenDialog() {
    static QPointer<TfrmExportChannel> open;
    return open;
}

// Climbs from the object to its parent unit and translates that unit's device type into a unit
// type. A parent that is no unit gives 0, which lies outside the unit types 50 to 55.
int OwningUnitType(IQVXBaseObj& object) {
    com::ComPtr<IDispatch> parent;
    shell::Check(object.get_Parent(parent.ReleaseAndGetAddressOf()));
    const auto unit = parent.As<IQVXUnitObj>();
    if (!unit) {
        return 0;
    }
    LONG unitType = 0;
    shell::Check(unit->get_TypeID(&unitType));
    LONG deviceType = 0;
    shell::Check(unit->get_DeviceTypeID(unitType, &deviceType));
    return shell::UnitTypeFromDeviceType(deviceType);
}

// The object's own name and number for the kinds named after them.
std::pair<QString, int> NameAndNumber(IQVXBaseObj& object, int objectType) {
    BSTR name;
    short number = 0;
    if (objectType == ID_QVXMacro) {
        const auto macro = com::QueryAs<IQVXMacro>(&object);
        shell::Check(macro->get_Name(&name));
        shell::Check(macro->get_MacroNo(&number));
    } else {
        const auto preset = com::QueryAs<IQVXPreset>(&object);
        shell::Check(preset->get_Name(&name));
        shell::Check(preset->get_PresetNo(&number));
    }
    return {shell::FromBstr(name), number};
}

}  // namespace

ExportTarget PrepareExport(const shell::TDLLRes& dllRes, IDispatch* object) {
    if (!object) {
        throw std::runtime_error("Export channel object is nil");
    }
    const auto base = com::QueryAs<IQVXBaseObj>(object);
    LONG typeId = 0;
    if (base) {
        shell::Check(base->get_TypeID(&typeId));
    }
    // An object without the base interface and a type without a table row both end in the same
    // "not supported" error.
    const ObjectFileKind* kind = base ? FindObjectFileKind(typeId) : nullptr;
    if (!kind) {
        throw std::runtime_error("Export channel object is not supported");
    }
    ExportTarget target;
    // The parent unit is read just for kinds whose extension carries a model letter. For the
    // others ObjectFileExtension does not look at the unit type, so 0 will do.
    target.extension =
        ObjectFileExtension(dllRes, *kind, kind->perModel ? OwningUnitType(*base) : 0);
    switch (kind->proposed) {
        case ProposedNameKind::ChannelName: {
            const auto channel = base.As<IQVXChannel>();
            if (!channel) {
                throw std::runtime_error("Export channel object is not supported");
            }
            BSTR name;
            short number = 0;
            shell::Check(channel->get_Name(&name));
            shell::Check(channel->get_Channel(&number));
            target.proposedName = shell::FromBstr(name);
            target.prompt =
                QStringLiteral("Export %1 %2 as")
                    .arg(shell::GroupName(kind->group), shell::ChannelLabel(kind->group, number));
            break;
        }
        case ProposedNameKind::Fixed:
            target.proposedName = QString::fromLatin1(kind->fixedName);
            target.prompt = QStringLiteral("Export %1 as").arg(QLatin1String(kind->kindText));
            break;
        case ProposedNameKind::NameOrNumber: {
            const auto [name, number] = NameAndNumber(*base, typeId);
            const QString kindText = QString::fromLatin1(kind->kindText);
            // A macro numbered 4 without a name is proposed as "Macro 4"; one named "Intro" is
            // proposed as "Intro". The prompt reads "Export Macro 4 as" in both cases, since it
            // uses the number and not the name.
            target.proposedName =
                name.isEmpty() ? QStringLiteral("%1 %2").arg(kindText).arg(number) : name;
            target.prompt = QStringLiteral("Export %1 %2 as").arg(kindText).arg(number);
            break;
        }
    }
    return target;
}

// The label and the edit take their texts from m_target, not from the moved-out parameter. This
// relies on m_target being declared before them in the class, because members are initialised in
// declaration order.
TfrmExportChannel::TfrmExportChannel(shell::ConsoleContext& context,
                                     const shell::TUserInterface& ui,
                                     com::ComPtr<IQVXBaseObj> object,
                                     ExportTarget target,
                                     QWidget* owner)
    : shell::TfrmBasePopup(ui, owner),
      m_context(context),
      m_object(std::move(object)),
      m_target(std::move(target)),
      m_message(new QLabel(m_target.prompt, this)),
      m_name(new QLineEdit(m_target.proposedName, this)),
      m_export(new controls::TColorButton(QStringLiteral("Export"), this)),
      m_cancel(new controls::TColorButton(QStringLiteral("Cancel"), this)) {
    setWindowTitle(QStringLiteral("Export Object"));
    setFixedSize(278, 123);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    setFont(font);
    m_message->setObjectName(QStringLiteral("lblMessage"));
    m_message->setGeometry(16, 12, 246, 16);
    m_name->setObjectName(QStringLiteral("edtExportName"));
    m_name->setGeometry(16, 36, 246, 21);
    m_name->setMaxLength(kMaxObjectNameLength);
    m_name->setStyleSheet(QStringLiteral("QLineEdit { background: white; color: black; }"));
    // The edit is the filter's parent, so the filter is deleted along with it.
    m_name->installEventFilter(new ObjectNameKeyFilter(m_name));
    m_export->setObjectName(QStringLiteral("btnExport"));
    m_export->setGeometry(56, 80, 75, 25);
    m_export->setDefault(true);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    m_cancel->setGeometry(147, 80, 75, 25);
    // An auto-default button becomes the default when it gets the focus; switching that off leaves
    // Export as the default button.
    m_cancel->setAutoDefault(false);
    connect(m_export, &QPushButton::clicked, this, [this] { btnExportClick(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_name->setFocus();
}

void TfrmExportChannel::btnExportClick() {
    // Stays false when Export throws, so the dialog is accepted only after a completed export.
    bool done = false;
    shell::Guarded(m_context.prompter, [&] { done = Export(); });
    if (done) {
        accept();
    }
}

bool TfrmExportChannel::Export() {
    // A pasted "../x" or "a/b" would write outside the objects folder: the whole name is
    // checked, not only the keys typed.
    const std::optional<QString> name = CheckedObjectName(m_name->text());
    if (!name) {
        m_context.prompter.MessageForm(QStringLiteral("Invalid object name."),
                                       QStringLiteral("Error"),
                                       shell::kMbOk | shell::kMbIconError,
                                       true);
        return false;
    }
    // The extension is kept without its dot, so the dot is added here. The length limit was
    // applied to the name alone.
    const QString fileName = *name + QLatin1Char('.') + m_target.extension;
    const std::filesystem::path path =
        m_context.directories.ObjectsDir() / fileName.toStdU16String();
    // The question is asked only when the file exists, and any answer but Yes returns before the
    // existing file is touched.
    if (std::filesystem::exists(path) &&
        m_context.prompter.MessageForm(
            QStringLiteral("An object by this name already exists. Overwrite?"),
            QStringLiteral("Warning"),
            shell::kMbYesNo | shell::kMbIconWarning,
            true) != shell::kIdYes) {
        return false;
    }
    // A refused save throws here, so OnExported hears only of files the service reported as
    // written.
    shell::Check(m_object->SaveDocument(path.u16string(), VARIANT_TRUE, VARIANT_FALSE));
    if (OnExported) {
        OnExported(fileName);
    }
    return true;
}

void ShowExportChannel(shell::ConsoleContext& context,
                       const shell::TUserInterface& ui,
                       IDispatch& object,
                       std::function<void(const QString& fileName)> exported) {
    QPointer<TfrmExportChannel>& open = OpenDialog();
    // exec() below runs its own event loop, so this function can be entered again while a dialog
    // is up. The second call returns without an error and drops its callback.
    if (open) {
        return;
    }
    if (!context.dllRes) {
        throw std::runtime_error("The resource file is not loaded.");
    }
    // Must come before the shared pointer is set: if it throws, no dialog exists and the next call
    // can still open one.
    ExportTarget target = PrepareExport(*context.dllRes, &object);
    auto* dialog =
        new TfrmExportChannel(context, ui, com::QueryAs<IQVXBaseObj>(&object), std::move(target));
    dialog->OnExported = std::move(exported);
    // Tells after exec() whether the dialog still exists. If it was already destroyed the guard is
    // null and the delete at the end does nothing; otherwise that delete frees it.
    const QPointer<TfrmExportChannel> guard = dialog;
    open = dialog;
    dialog->exec();
    // Closed: a next call may open a new one although this one is only deleted later.
    open = nullptr;
    delete guard.data();
}

TfrmExportChannel* OpenExportChannel() {
    return OpenDialog();
}

}  // namespace views
