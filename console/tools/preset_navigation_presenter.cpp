/*
 * Keeps one preset of the bound unit current and open in a service transaction, and carries out
 * the operator's operations on it. Bind sets the unit, SelectPreset then makes a preset current,
 * and the other operations work on m_preset, doing nothing or returning a neutral value while it
 * is null. Save, clear, copy, paste and load end the transaction on their way and open a new one
 * as their last step. KeepingTransaction wraps those steps and tries to reopen the transaction
 * when Check throws. EndPresetEdit is the way out: it closes the transaction and takes the context
 * object away from the views.
 */
#include "console/tools/preset_navigation_presenter.h"

#include <QFileInfo>

#include "console/shell/controls/preset_mask.h"
#include "console/shell/service_error.h"
#include "console/views/object_names.h"
#include "console/shell/qvx_utilities.h"

namespace tools {

namespace {

using controls::TBitMask;
using shell::Check;

}  // namespace

// A condition outside the three known ones also ends as kNotSet, because the switch has no default
// and falls through to the last return.
int MaskStateOfCondition(ePinCondition condition) {
    switch (condition) {
        case PC_LOW:
            return TBitMask::kLow;
        case PC_HIGH:
            return TBitMask::kHigh;
        case PC_DONTCARE:
            break;
    }
    return TBitMask::kNotSet;
}

// Reverses MaskStateOfCondition for its three results; any other state becomes PC_DONTCARE, so an
// unexpected cell value never demands a pin level.
ePinCondition ConditionOfMaskState(int state) {
    switch (state) {
        case TBitMask::kLow:
            return PC_LOW;
        case TBitMask::kHigh:
            return PC_HIGH;
        default:
            return PC_DONTCARE;
    }
}

// For one operation's run: the views' redraw locked, the wait cursor shown, or both.
class PresetNavigationPresenter::Scope {
  public:
    // A callback the host left empty turns its flag off here, so the destructor skips it too and
    // each call made is undone exactly once.
    Scope(const PresetNavigationHost& host, bool lock, bool busy)
        : m_host(host), m_lock(lock && host.lockViewsRedraw), m_busy(busy && host.waitCursor) {
        if (m_lock) {
            m_host.lockViewsRedraw(true);
        }
        if (m_busy) {
            m_host.waitCursor(true);
        }
    }

    // Undoes in reverse order, also while an exception passes through, so a refused service call
    // can't leave the views locked or the wait cursor showing.
    ~Scope() {
        if (m_busy) {
            m_host.waitCursor(false);
        }
        if (m_lock) {
            m_host.lockViewsRedraw(false);
        }
    }

    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

  private:
    const PresetNavigationHost& m_host;
    bool m_lock;
    bool m_busy;
};

PresetNavigationPresenter::PresetNavigationPresenter(shell::Prompter& prompter,
                                                     PresetNavigationHost host)
    : m_prompter(prompter), m_host(std::move(host)) {}

// Only swaps the references: nothing is committed, rolled back or taken from the views here, so
// EndPresetEdit belongs before it. With m_current at 0, which is no preset number, the next
// SelectPreset is never mistaken for a repeat.
void PresetNavigationPresenter::Bind(com::ComPtr<IQVXUnitObj> unit) {
    m_unit = std::move(unit);
    m_preset = nullptr;
    m_current = 0;
}

// Null without a unit. The number isn't checked here; callers pass 1 to kPresetCount.
com::ComPtr<IQVXPreset> PresetNavigationPresenter::PresetOf(int number) const {
    com::ComPtr<IQVXPreset> preset;
    if (m_unit) {
        Check(m_unit->get_QVXPreset(static_cast<short>(number), preset.ReleaseAndGetAddressOf()));
    }
    return preset;
}

bool PresetNavigationPresenter::HasPreset(int number) const {
    VARIANT_BOOL has = VARIANT_FALSE;
    if (m_unit) {
        Check(m_unit->get_HasPreset(static_cast<short>(number), &has));
    }
    return has != VARIANT_FALSE;
}

QString PresetNavigationPresenter::PresetCaption(int number) const {
    if (!HasPreset(number)) {
        return QString::number(number);
    }
    // HasPreset was true, so a unit is bound and PresetOf has something to ask. The number is
    // filled in before the name, so a name containing "%1" is shown as typed. Preset 3 named
    // "Lobby" gives "*3 Lobby"; without data it gives "3".
    BSTR name;
    Check(PresetOf(number)->get_Name(&name));
    return QStringLiteral("*%1 %2").arg(number).arg(shell::FromBstr(name));
}

QStringList PresetNavigationPresenter::Captions() const {
    QStringList captions;
    for (int number = 1; number <= kPresetCount; ++number) {
        captions << PresetCaption(number);
    }
    return captions;
}

bool PresetNavigationPresenter::Dirty() const {
    short dirty = 0;
    if (m_preset) {
        Check(m_preset->get_PresetDirty(&dirty));
    }
    return dirty != 0;
}

// Asks the service each time instead of remembering a flag, because a step that failed halfway may
// or may not have ended the transaction.
bool PresetNavigationPresenter::InTransaction() const {
    short mode = 0;
    if (m_preset) {
        Check(m_preset->get_PresetMode(&mode));
    }
    return mode != 0;
}

bool PresetNavigationPresenter::Editing() const {
    return m_preset && InTransaction();
}

void PresetNavigationPresenter::KeepingTransaction(const std::function<void()>& steps) {
    try {
        steps();
    } catch (...) {
        // Outside a transaction the views' edits would reach the unit uncaptured while the
        // console still shows preset mode. A refused reopening leaves Editing false.
        short mode = 1;
        // Reopens only when the service positively reports mode 0. If the step failed before the
        // transaction ended, the mode is still nonzero and the operator's edits stay as they are.
        if (m_preset && SUCCEEDED(m_preset->get_PresetMode(&mode)) && mode == 0) {
            Scope busy(m_host, false, true);
            // The result is left unchecked on purpose of the rethrow below: a throw here would
            // replace the failure that the caller needs to see.
            m_preset->BeginTrans();
        }
        throw;
    }
}

std::array<int, kPresetMaskPositions> PresetNavigationPresenter::MaskStates() const {
    std::array<int, kPresetMaskPositions> states{};
    for (int position = 1; position <= kPresetMaskPositions; ++position) {
        ePinCondition condition = PC_DONTCARE;
        if (m_preset) {
            Check(m_preset->get_PinMask(static_cast<short>(position), &condition));
        }
        // The service counts positions from 1 and the array from 0, so position 10 lands in
        // states[9]. Without a preset all ten cells read as not set.
        states[static_cast<std::size_t>(position - 1)] = MaskStateOfCondition(condition);
    }
    return states;
}

QString PresetNavigationPresenter::Name() const {
    BSTR name;
    if (m_preset) {
        Check(m_preset->get_Name(&name));
    }
    return shell::FromBstr(name);
}

QString PresetNavigationPresenter::Description() const {
    BSTR description;
    if (m_preset) {
        Check(m_preset->get_Description(&description));
    }
    return shell::FromBstr(description);
}

// Needs a current preset; the callers test for it. Yes commits and No rolls back, and either
// answer ends the transaction, so the caller has to open the next one if editing goes on.
bool PresetNavigationPresenter::AskToSave() {
    const int answer =
        m_prompter.MessageForm(QStringLiteral("Save Changes to Preset %1?").arg(m_current),
                               QStringLiteral("Confirm"),
                               shell::kMbYesNo | shell::kMbIconQuestion,
                               true);
    if (answer != shell::kIdYes && answer != shell::kIdNo) {
        return false;
    }
    // The wait cursor starts only after the answer, so it isn't shown over the question.
    Scope busy(m_host, false, true);
    Check(answer == shell::kIdYes ? m_preset->Commit() : m_preset->RollBack());
    return true;
}

bool PresetNavigationPresenter::SelectPreset(int number) {
    if (number == m_current || !m_unit || number < 1 || number > kPresetCount) {
        return false;
    }
    Scope scope(m_host, true, false);
    // Fetched before the old preset is touched: if the unit refuses, the exception leaves the old
    // transaction and its edits alone.
    const com::ComPtr<IQVXPreset> preset = PresetOf(number);
    bool closed = false;
    // A refused BeginTrans (data still coming in for the new preset) keeps the old one.
    KeepingTransaction([&] {
        if (m_preset && Dirty() && !AskToSave()) {
            // The return leaves only the lambda, so the flag tells the outer function that the
            // question was closed.
            closed = true;
            return;
        }
        Scope busy(m_host, false, true);
        // Asked again because AskToSave may just have ended the transaction; a clean preset is
        // still in one and is rolled back here.
        if (m_preset && InTransaction()) {
            Check(m_preset->RollBack());
        }
        Check(preset->BeginTrans());
    });
    if (closed) {
        return false;
    }
    // Reached only once the new transaction is open. Until then m_preset is the old preset, which
    // is the one KeepingTransaction reopens: going from 3 to 7, a refusal by 7 leaves 3 current.
    m_current = number;
    m_preset = preset;
    if (m_host.setContext) {
        m_host.setContext(m_preset.Get());
    }
    return true;
}

bool PresetNavigationPresenter::EndPresetEdit() {
    Scope scope(m_host, true, false);
    if (m_preset && InTransaction()) {
        if (Dirty()) {
            if (!AskToSave()) {
                return false;
            }
        } else {
            Check(m_preset->RollBack());
        }
    }
    // The views lose the context only after the transaction was closed; a closed question returns
    // earlier and leaves them editing.
    if (m_host.setContext) {
        m_host.setContext(nullptr);
    }
    return true;
}

bool PresetNavigationPresenter::Save() {
    if (!m_preset || !Dirty()) {
        return false;
    }
    Scope scope(m_host, true, false);
    // Commit ends the transaction, so a new one follows at once to keep the preset editable. If
    // only BeginTrans fails, the save itself still stands.
    KeepingTransaction([this] {
        Check(m_preset->Commit());
        Check(m_preset->BeginTrans());
    });
    return true;
}

bool PresetNavigationPresenter::ClearPreset() {
    if (!m_preset || m_prompter.MessageForm(QStringLiteral("Clear preset?"),
                                            QStringLiteral("Confirm"),
                                            shell::kMbYesNo | shell::kMbIconQuestion,
                                            true) != shell::kIdYes) {
        return false;
    }
    Scope scope(m_host, true, false);
    // The defaults are loaded inside the open transaction and the commit then stores them. If
    // OpenDefault fails, the transaction is normally still open and nothing needs reopening.
    KeepingTransaction([this] {
        Check(m_preset->OpenDefault(VARIANT_FALSE, VARIANT_TRUE));
        Check(m_preset->Commit());
        Check(m_preset->BeginTrans());
    });
    return true;
}

void PresetNavigationPresenter::CopyPreset() {
    if (!m_preset) {
        return;
    }
    if (Dirty()) {
        m_prompter.MessageForm(QStringLiteral("Preset must be saved before copying!"),
                               QStringLiteral("Warning"),
                               shell::kMbOk | shell::kMbIconWarning,
                               true);
        return;
    }
    Scope scope(m_host, true, false);
    // The preset is clean at this point, so the commit serves to leave the transaction before Copy
    // runs.
    KeepingTransaction([this] {
        Check(m_preset->Commit());
        Check(m_preset->Copy(VARIANT_TRUE, VARIANT_TRUE));
        Check(m_preset->BeginTrans());
    });
}

bool PresetNavigationPresenter::CanPaste() const {
    VARIANT_BOOL can = VARIANT_FALSE;
    if (m_preset) {
        Check(m_preset->get_CanPaste(&can));
    }
    return can != VARIANT_FALSE;
}

void PresetNavigationPresenter::PastePreset() {
    if (!m_preset) {
        return;
    }
    Scope scope(m_host, true, false);
    // Unsaved edits are rolled back before the paste. No question is asked and CanPaste isn't
    // consulted here, so both are up to the caller.
    KeepingTransaction([this] {
        Check(m_preset->RollBack());
        Check(m_preset->Paste(VARIANT_TRUE));
        Check(m_preset->BeginTrans());
    });
}

bool PresetNavigationPresenter::CanExport() {
    if (!m_preset) {
        return false;
    }
    QString warning;
    // Unsaved edits are tested first, so a preset that is both dirty and without stored data gets
    // the request to save.
    if (Dirty()) {
        warning = QStringLiteral("Preset must be saved before exporting!");
    } else if (!HasPreset(m_current)) {
        warning = QStringLiteral("Preset doesn't contain any data.");
    }
    if (warning.isEmpty()) {
        return true;
    }
    m_prompter.MessageForm(
        warning, QStringLiteral("Warning"), shell::kMbOk | shell::kMbIconWarning, true);
    return false;
}

bool PresetNavigationPresenter::LoadPresetFile(const QString& path) {
    if (!m_preset || !QFileInfo(path).isFile()) {
        return false;
    }
    // Asks only when there is something to lose, either unsaved edits or stored data; an untouched
    // empty preset is loaded into directly.
    if ((Dirty() || HasPreset(m_current)) &&
        m_prompter.MessageForm(QStringLiteral("Overwrite current preset?"),
                               QStringLiteral("Comfirm"),
                               shell::kMbYesNo | shell::kMbIconWarning,
                               true) != shell::kIdYes) {
        return false;
    }
    Scope scope(m_host, true, true);
    // A damaged file leaves the preset as it was rolled back, in a new transaction.
    KeepingTransaction([&] {
        Check(m_preset->RollBack());
        Check(m_preset->OpenDocument(path.toStdU16String(), VARIANT_TRUE, VARIANT_FALSE));
        Check(m_preset->BeginTrans());
    });
    return true;
}

void PresetNavigationPresenter::SetName(const QString& name) {
    if (!m_preset) {
        return;
    }
    // Refused characters are dropped before the cut, so they don't use up the 16 places: 18 typed
    // characters with 2 refused ones keep all 16 others.
    QString kept;
    for (const QChar character : name) {
        if (!views::IsRefusedObjectNameChar(character)) {
            kept += character;
        }
    }
    Check(m_preset->put_Name(kept.left(kPresetNameLength).toStdU16String()));
    Check(m_preset->FireDataChanged(PRP_NAME));
}

void PresetNavigationPresenter::SetDescription(const QString& description) {
    if (!m_preset) {
        return;
    }
    Check(m_preset->put_Description(description.left(kPresetDescriptionLength).toStdU16String()));
    Check(m_preset->FireDataChanged(PRP_DESCRIPTION));
}

void PresetNavigationPresenter::SetMaskPosition(int position, int state) {
    if (m_preset) {
        // Positions count from 1, as in MaskStates.
        Check(m_preset->put_PinMask(static_cast<short>(position), ConditionOfMaskState(state)));
    }
}

}  // namespace tools
