/*
 * Copies a unit's live state into a preset, which goes either to a file or to a preset object the
 * caller supplies. Both public entries take the tree lock, see that the target hangs under this
 * unit, and run SaveAsPreset, which copies the GPIO commands and the matrix cells, sets the group
 * and macro selections and commits. A failing step does not stop the later ones; the first failure
 * is what the caller gets back.
 */
#include <vector>

#include "service/model/document_file.h"
#include "service/objects/gpio.h"
#include "service/objects/matrix.h"
#include "service/objects/preset.h"
#include "service/objects/unit_obj.h"

namespace {

constexpr short kPins = 25;

// The first failure of a run of steps that all run.
void Keep(HRESULT& first, HRESULT hr) {
    // Success codes such as S_FALSE are not kept. Given S_OK, E_FAIL, E_POINTER in turn, the
    // result is E_FAIL.
    if (SUCCEEDED(first) && FAILED(hr)) {
        first = hr;
    }
}

}  // namespace

HRESULT CCOMQVXUnitObj::SaveAsPresetToFile(const BSTR& fileName) {
    if (fileName.empty()) {
        return Error(kErrRange, base_obj_text::kNoNameToSave);
    }
    const com::ComPtr<CCOMQVXPreset> target = CCOMQVXPreset::CreateObject();
    if (!target) {
        return E_OUTOFMEMORY;
    }
    HRESULT hr = S_OK;
    std::vector<std::uint8_t> image;
    {
        Guard guard(*this);
        target->Attach(this);
        // A failure here does not end the save: the image is still built and written with whatever
        // was copied, and the failure is returned at the end.
        hr = SaveAsPreset(*target);
        target->Attach(nullptr);
        mem::CMemObjCollection store;
        target->SaveToStore(target->GetIndexLevel(), true, false, &store);
        image = store.Serialize();
    }
    // The file is written without the tree lock held.
    std::filesystem::path refusedLink;
    if (const std::error_code failed = core::WriteDocumentFile(fileName, image, &refusedLink)) {
        const HRESULT written =
            Error(kErrNotFound, core::WriteFailureText(fileName, failed, refusedLink));
        // When both the copy and the write fail, the copy's code wins, as it came first.
        return FAILED(hr) ? hr : written;
    }
    return hr;
}

HRESULT CCOMQVXUnitObj::SaveAsPresetToPreset(IQVXPreset* preset) {
    auto* target =
        preset ? dynamic_cast<CCOMQVXPreset*>(core::LiveObjects::FindByDispatch(preset)) : nullptr;
    if (target == nullptr) {
        return Error(kErrNotFound, unit_text::kNoPreset);
    }
    // The lookup yields a bare pointer, so this reference keeps the preset alive until the copy is
    // over.
    const com::ComPtr<CCOMQVXPreset> hold(target);
    Guard guard(*this);
    CQVXBaseObj* parent = target->GetParent();
    // A preset under another parent is refused. One without a parent is attached for the copy
    // only, and one already under this unit stays attached.
    if (parent != nullptr && parent != this) {
        return Error(kErrRange, unit_text::kForeignPreset);
    }
    if (parent == nullptr) {
        target->Attach(this);
    }
    const HRESULT hr = SaveAsPreset(*target);
    if (parent == nullptr) {
        target->Attach(nullptr);
    }
    return hr;
}

HRESULT CCOMQVXUnitObj::SaveAsPreset(CCOMQVXPreset& target) {
    // Read before the copy and handed back to SetPresetMode after the commit. There is no early
    // return in between, so the restore and the clearing of m_saveTarget run even when steps fail.
    const bool mode = m_presetMode;
    const std::int32_t listener = m_presetListener;
    // Points at the caller's object, so it must be null again before this method returns.
    m_saveTarget = &target;
    target.SetListener(true);
    HRESULT hr = CopyPinsInto(target);
    Keep(hr, CopyRowsInto(target));
    for (short group = 1; group <= m_counts.gating; ++group) {
        Keep(hr, target.put_MixerSelect(group, -1));
    }
    for (short macro = 1; macro <= 255; ++macro) {
        Keep(hr, target.put_MacroSelect(macro, 0));
    }
    Keep(hr, target.Commit());
    target.SetListener(false);
    SetPresetMode(mode, listener);
    m_saveTarget = nullptr;
    return hr;
}

HRESULT CCOMQVXUnitObj::CopyPinsInto(CCOMQVXPreset& target) {
    // A unit without a GPIO child has no pins to copy, which counts as success.
    CQVXUnitChild* child = FindChild(UnitChildKind::Gpio, 1);
    auto* gpio = child ? dynamic_cast<CCOMQVXGPIO*>(&child->BaseObject()) : nullptr;
    if (gpio == nullptr) {
        return S_OK;
    }
    HRESULT hr = S_OK;
    short current = 1;
    short ports = 1;
    gpio->get_ContextPort(&current);
    gpio->get_NumPorts(&ports);
    // With two ports and port 2 current, the order is 2, then 1; with port 1 current it is 1, then
    // 2.
    for (short port = 1; port <= ports; ++port) {
        // The current port first, then the other.
        const short number = port == 1 ? current : static_cast<short>(current == 1 ? 2 : 1);
        // get_GPIO takes no port, so the port has to be selected on the object first. A port that
        // cannot be selected is skipped without touching the result.
        if (FAILED(gpio->put_ContextPort(number))) {
            continue;
        }
        for (short pin = 1; pin <= kPins; ++pin) {
            for (const VARIANT_BOOL active : {VARIANT_FALSE, VARIANT_TRUE}) {
                BSTR command;
                if (FAILED(gpio->get_GPIO(pin, active, &command))) {
                    continue;
                }
                const short state = active == VARIANT_TRUE ? 1 : 0;
                Keep(hr, target.put_HasGPIO(pin, state, number, 1));
                Keep(hr, target.put_GPIO(pin, state, number, command));
            }
        }
    }
    // Puts back the selection that the loop moved.
    gpio->put_ContextPort(current);
    return hr;
}

HRESULT CCOMQVXUnitObj::CopyRowsInto(CCOMQVXPreset& target) {
    auto* matrix = dynamic_cast<CCOMQVXMatrix*>(GetMatrix());
    if (matrix == nullptr || !matrix->HasTable()) {
        return S_OK;
    }
    HRESULT hr = S_OK;
    short rows = 0;
    short columns = 0;
    target.get_NumRows(&rows);
    target.get_NumCols(&columns);
    for (short row = 0; row < rows; ++row) {
        Keep(hr, target.put_PresetInclude(row, VARIANT_TRUE));
        // Cells are read by position but written by channel and group, so both maps translate the
        // zero-based row and column.
        const CCOMQVXMatrix::Channel input = matrix->GetInputMap(static_cast<std::size_t>(row));
        for (short column = 0; column < columns; ++column) {
            const CCOMQVXMatrix::Channel output =
                matrix->GetOutputMap(static_cast<std::size_t>(column));
            const auto state = static_cast<eMatrixStatus>(
                matrix->CellAt({static_cast<std::size_t>(row), static_cast<std::size_t>(column)})
                    .state);
            Keep(hr,
                 target.put_Status(input.channel,
                                   static_cast<eGroup>(input.group),
                                   output.channel,
                                   static_cast<eGroup>(output.group),
                                   state));
        }
    }
    return hr;
}
