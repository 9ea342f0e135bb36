/*
 * Holds one site: its document record, a fixed table of unit slots addressed by unit type and
 * device id, and the COM properties and events through which clients use them. Units enter the
 * table through CreateUnit, whether a client adds them or a stored document names them, and leave
 * through RemoveUnit. Opening a document decodes the file into a separate store, creates the units
 * found there and then loads their values; saving runs the opposite way. The tree lock guards this
 * state and is left during file access and while the engine disconnects.
 */
#include "service/objects/site.h"

#include <algorithm>
#include <string>

#include "platform/text/code_page.h"
#include "service/codec/bin_packet.h"
#include "service/codec/command_numbers.h"
#include "service/codec/unit_models.h"
#include "service/model/document_file.h"
#include "service/objects/listener.h"
#include "service/objects/meter_view.h"
#include "service/objects/site_document.h"
#include "service/objects/unit_base.h"

namespace {

constexpr std::u16string_view kTypeOrIdOutOfRange = u"Type or ID out of Range.";
constexpr std::u16string_view kDeviceExists = u"Device Already Exists at that DeviceID.";
constexpr std::u16string_view kNoDevice = u"A Device does not Exist at that DeviceID";
constexpr std::u16string_view kUnitNotCreated = u"The unit object could not be created.";
constexpr std::u16string_view kDeviceAOutOfRange = u"Device A out of Range";
constexpr std::u16string_view kDeviceBOutOfRange = u"Device B out of Range";
constexpr std::u16string_view kNoUnitThere = u"Unit does not exist at that address.";
constexpr std::u16string_view kCannotBuildImage = u"Failed to copy data to file stream";
constexpr std::u16string_view kWallPlate =
    u"WallPlate object found. WallPlate objects will not be processed!";
constexpr std::u16string_view kNoQvxNet = u"QVX NET doesn't exist! Skipping.";
constexpr std::uint32_t kQvxNetRecordType = 33;

bool TypeMatches(eObjectType wanted, std::int32_t unitType) {
    return wanted == ID_QVXAll || wanted == unitType;
}

// The user name and password are kept in fields of the TCP address's size.
constexpr std::size_t kLongestCredential = SiteRecord::kTcpAddressCapacity - 1;

std::u16string RangeText(std::size_t maxLength) {
    // The text is plain ASCII, so widening it character by character gives correct UTF-16.
    const std::string text = "Value must be 0-" + std::to_string(maxLength) + " characters.";
    return std::u16string(text.begin(), text.end());
}

BSTR CopyOf(const std::u16string& text) {
    return BSTR(text);
}

}  // namespace

// Construction, lifetime and events.

com::ComPtr<CCOMQVXSite> CCOMQVXSite::Create(SiteOptions options) {
    com::ComPtr<CCOMQVXSite> site = com::Make<CCOMQVXSite>();
    // Start runs when a smart pointer already holds the site, so a reference taken and released
    // during start-up cannot destroy it.
    site->Start(std::move(options));
    return site;
}

// Resets the record, the credentials and the safety mute; the unit table is not touched. The
// version is written again because the fresh record has lost it, and snprintf cuts a long one and
// still terminates it.
void CCOMQVXSite::SetDefaults() {
    m_record = SiteRecord{};
    std::snprintf(m_record.version, sizeof m_record.version, "%s", m_serviceVersion.c_str());
    m_tcpUser.clear();
    m_tcpPass.clear();
    m_safetyMute = 0;
}

HRESULT CCOMQVXSite::FindConnectionPoint(const IID& iid, IConnectionPoint** point) {
    if (!point) {
        return E_POINTER;
    }
    *point = nullptr;
    // The site has a single outgoing interface. The result is nulled before this test, so a
    // refused request leaves no stale pointer with the caller.
    if (iid != _IQVXSiteEvents::kIid) {
        return CONNECT_E_NOCONNECTION;
    }
    m_siteEvents.AddRef();
    *point = &m_siteEvents;
    return S_OK;
}

void CCOMQVXSite::FireDataChanged(ePropertyOrd propertyOrd, short /*flag*/) {
    // The listener hub hears of the change first, with the site's address, and the site's own
    // event sinks after it.
    NotifyListeners(
        [propertyOrd](CQVXListeners& hub, const ChangeAddress& address, IDispatch* sender) {
            hub.NotifyDataChanged(address, sender, propertyOrd);
        });
    FireSite([propertyOrd](_IQVXSiteEvents* sink) { return sink->DataChanged(propertyOrd); });
}

void CCOMQVXSite::FireDirtyChanged(bool dirty) {
    FireSite(
        [dirty](_IQVXSiteEvents* sink) { return sink->DirtyChanged(com::ToVariantBool(dirty)); });
}

void CCOMQVXSite::FireQualityChanged(eQuality quality) {
    // Noted before anyone is told, so a sink that calls back during the event finds the signalled
    // quality up to date.
    SetLastSignalledQuality(quality);
    NotifyListeners([quality](CQVXListeners& hub, const ChangeAddress& address, IDispatch* sender) {
        hub.NotifyQualityChanged(address, sender, quality);
    });
    FireSite([quality](_IQVXSiteEvents* sink) { return sink->QualityChanged(quality); });
}

void CCOMQVXSite::FireSiteError(std::int32_t errorNumber, std::u16string_view text, bool async) {
    // One BSTR is built here and captured by value, so the closures do not depend on the caller's
    // text view.
    BSTR message{std::u16string(text)};
    if (async) {
        FireSite([errorNumber, message](_IQVXSiteEvents* sink) {
            return sink->AsyncError(errorNumber, message);
        });
    } else {
        FireSite([errorNumber, message](_IQVXSiteEvents* sink) {
            return sink->Error(errorNumber, message);
        });
    }
}

void CCOMQVXSite::FireAsyncUpdate(std::u16string_view text, std::int32_t percent) {
    FireSite([message = BSTR(std::u16string(text)), percent](_IQVXSiteEvents* sink) {
        return sink->AsyncUpdate(message, percent);
    });
}

void CCOMQVXSite::FireAsyncFinish(eAsyncFinish code, std::u16string_view why) {
    // A failed connect is followed by its disconnect, whose CLOSED must not wipe the reason.
    if (code != ASYNCFINISH_CLOSED) {
        // This guard ends with the block, so it is not held by this method while the sinks run. A
        // sink that reads get_LastConnectError on this event finds the new reason already stored.
        Guard guard(*this);
        m_lastConnectError = why;
    }
    FireSite([code](_IQVXSiteEvents* sink) { return sink->AsyncFinish(code); });
}

void CCOMQVXSite::FireAsyncError(std::int32_t code, std::u16string_view text) {
    FireSiteError(code, text, true);
}

void CCOMQVXSite::FireAnimateComm() {
    FireSite([](_IQVXSiteEvents* sink) { return sink->AnimateComm(); });
}

void CCOMQVXSite::FireAsyncRequestUserPassword() {
    FireSite([](_IQVXSiteEvents* sink) { return sink->AsyncRequestUserPassword(); });
}

void CCOMQVXSite::FireConversionError(std::int32_t code, std::u16string_view text) {
    FireSite([code, message = BSTR(std::u16string(text))](_IQVXSiteEvents* sink) {
        return sink->ConversionError(code, message);
    });
}

// Lets one error through and swallows the later ones until m_errorReported is cleared elsewhere.
// While the site is online it also notes that the loss was reported, and it does so before the
// early return, so a swallowed error still counts.
void CCOMQVXSite::ReportAsyncError(std::u16string_view text, std::int32_t code) {
    {
        Guard guard(*this);
        if (m_online) {
            m_lossReported = true;
        }
        if (m_errorReported) {
            return;
        }
        m_errorReported = true;
    }
    FireAsyncError(code, text);
}

// Stores which unit changed before firing PRP_CHILDNAME, because the event carries just the
// property id and a sink reads the rest through the get_Child properties. A name that is too long
// is cut, not refused.
void CCOMQVXSite::SetChildInfo(eObjectType unitType,
                               std::int32_t deviceId,
                               std::u16string_view name) {
    Guard guard(*this);
    m_childDeviceType = unitType;
    m_childDeviceId = static_cast<std::uint16_t>(deviceId);
    m_childName = std::u16string(name.substr(0, kMaxTextLength));
    FireDataChanged(PRP_CHILDNAME, 0);
}

// Plain properties.

HRESULT CCOMQVXSite::PutText(char16_t* field,
                             std::size_t capacity,
                             std::size_t maxLength,
                             const BSTR& value,
                             ePropertyOrd propertyOrd) {
    Guard guard(*this);
    // The field keeps a terminator: a text that does not fit it is refused, rather than dropped
    // while the caller is told it was taken, and the refusal names the limit that holds.
    const std::size_t longest = std::min(maxLength, capacity - 1);
    // With a capacity of 21 and a maximum of 40, longest is 20: a text of 20 characters is stored,
    // one of 21 is refused with "Value must be 0-20 characters." The capacity must be at least 1,
    // or the subtraction wraps.
    if (value.size() > longest) {
        return Error(kErrRange, RangeText(longest));
    }
    SetWideProperty(propertyOrd, field, capacity, value, true, false);
    return S_OK;
}

HRESULT CCOMQVXSite::get_Author(BSTR* value) {
    return Get(value,
               [this] { return CopyOf(FieldText(m_record.author, SiteRecord::kAuthorCapacity)); });
}

HRESULT CCOMQVXSite::put_Author(const BSTR& value) {
    return PutText(m_record.author, SiteRecord::kAuthorCapacity, kMaxTextLength, value, PRP_AUTHOR);
}

HRESULT CCOMQVXSite::get_Description(BSTR* value) {
    return Get(value, [this] {
        return CopyOf(FieldText(m_record.description, SiteRecord::kDescriptionCapacity));
    });
}

HRESULT CCOMQVXSite::put_Description(const BSTR& value) {
    return PutText(m_record.description,
                   SiteRecord::kDescriptionCapacity,
                   kMaxDescriptionLength,
                   value,
                   PRP_DESCRIPTION);
}

HRESULT CCOMQVXSite::get_FilePassword(BSTR* value) {
    return Get(value, [this] {
        return CopyOf(FieldText(m_record.filePassword, SiteRecord::kFilePasswordCapacity));
    });
}

HRESULT CCOMQVXSite::put_FilePassword(const BSTR& value) {
    return PutText(m_record.filePassword,
                   SiteRecord::kFilePasswordCapacity,
                   kMaxTextLength,
                   value,
                   PRP_FILEPASSWORD);
}

HRESULT CCOMQVXSite::get_TCPAddress(BSTR* value) {
    return Get(value, [this] {
        return CopyOf(FieldText(m_record.tcpAddress, SiteRecord::kTcpAddressCapacity));
    });
}

HRESULT CCOMQVXSite::put_TCPAddress(const BSTR& value) {
    return PutText(m_record.tcpAddress,
                   SiteRecord::kTcpAddressCapacity,
                   kMaxTextLength,
                   value,
                   PRP_TCPADDRESS);
}

HRESULT CCOMQVXSite::get_TCPPort(short* value) {
    // The interface has a signed short while the record keeps the port unsigned: port 50000 reads
    // as -15536, and the put turns that back into 50000.
    return Get(value, [this] { return static_cast<short>(m_record.tcpPort); });
}

HRESULT CCOMQVXSite::put_TCPPort(short value) {
    Guard guard(*this);
    // Without the cast both sides would be promoted to int, and a negative short such as -15536
    // would never equal the stored 50000, so each put of a high port would mark the site dirty.
    if (m_record.tcpPort != static_cast<std::uint16_t>(value)) {
        m_record.tcpPort = static_cast<std::uint16_t>(value);
        SetDirty(true);
    }
    return S_OK;
}

HRESULT CCOMQVXSite::get_LastConnectError(BSTR* value) {
    return Get(value, [this] { return CopyOf(m_lastConnectError); });
}

HRESULT CCOMQVXSite::get_TCPUser(BSTR* value) {
    return Get(value, [this] { return CopyOf(m_tcpUser); });
}

HRESULT CCOMQVXSite::put_TCPUser(const BSTR& value) {
    Guard guard(*this);
    // The user name and password live beside m_record, not in it, so PutText and its field
    // capacity do not apply and the limit is tested here.
    if (value.size() > kLongestCredential) {
        return Error(kErrRange, RangeText(kLongestCredential));
    }
    if (m_tcpUser != value) {
        m_tcpUser = value;
        SetDirty(true);
    }
    return S_OK;
}

HRESULT CCOMQVXSite::get_TCPPass(BSTR* value) {
    return Get(value, [this] { return CopyOf(m_tcpPass); });
}

HRESULT CCOMQVXSite::put_TCPPass(const BSTR& value) {
    Guard guard(*this);
    if (value.size() > kLongestCredential) {
        return Error(kErrRange, RangeText(kLongestCredential));
    }
    static constexpr std::u16string_view kCancel = u"{CANCEL}";
    // A client answers a password request with {CANCEL} to give up. Lower-case a to z is folded,
    // so {cancel} matches too, and because both ends are passed the lengths must agree: a password
    // that merely begins with the word is an ordinary one.
    const bool cancel = std::equal(
        value.begin(), value.end(), kCancel.begin(), kCancel.end(), [](char16_t a, char16_t b) {
            return (a >= u'a' && a <= u'z' ? a - (u'a' - u'A') : a) == b;
        });
    // Written on each accepted put, so an ordinary password after a cancel clears the flag. A
    // cancel keeps the earlier password and does not mark the site dirty.
    m_credentialsCancelled = cancel;
    if (!cancel && m_tcpPass != value) {
        m_tcpPass = value;
        SetDirty(true);
    }
    return S_OK;
}

// Returns true when the user cancelled, and then leaves both output strings as they were. The pair
// is copied under one lock, so the two are read at the same moment.
bool CCOMQVXSite::GetCredentials(std::u16string& user, std::u16string& password) {
    Guard guard(*this);
    if (!m_credentialsCancelled) {
        user = m_tcpUser;
        password = m_tcpPass;
    }
    return m_credentialsCancelled;
}

HRESULT CCOMQVXSite::get_MacroUnit(int* value) {
    return Get(value, [this] { return m_macroUnit; });
}

HRESULT CCOMQVXSite::put_MacroUnit(int value) {
    Guard guard(*this);
    // The model's own range: Plux units take device ids up to 15.
    const unit_model::UnitModel* model = unit_model::FindUnitModel(m_macroDeviceType);
    // The limit comes from the macro device type, so that has to be put before the unit. A type
    // that is no known unit model is held to 0 to 7.
    const int highest = model ? model->maxDeviceId : 7;
    if (std::optional<RangeError> error = CheckRange(value, 0, highest)) {
        return RangeFailure(*error);
    }
    // An id within the range is not enough: a unit must occupy the address at this moment.
    // Removing the unit later does not reset the macro unit.
    if (!FindUnit(m_macroDeviceType, value)) {
        return Error(kErrRange, kNoUnitThere);
    }
    m_macroUnit = value;
    return S_OK;
}

HRESULT CCOMQVXSite::get_MacroRecord(int* value) {
    return Get(value, [this] { return m_macroRecord; });
}

HRESULT CCOMQVXSite::put_MacroRecord(int value) {
    Guard guard(*this);
    if (std::optional<RangeError> error = CheckRange(value, 0, 255)) {
        return RangeFailure(*error);
    }
    m_macroRecord = value;
    return S_OK;
}

HRESULT CCOMQVXSite::get_MacroDeviceType(eObjectType* value) {
    return Get(value, [this] { return m_macroDeviceType; });
}

HRESULT CCOMQVXSite::put_MacroDeviceType(eObjectType value) {
    Guard guard(*this);
    // Taken without a check and without looking at the macro unit again; put_MacroUnit tests its
    // value against the type that is set when it is called.
    m_macroDeviceType = value;
    return S_OK;
}

HRESULT CCOMQVXSite::get_ChildDeviceID(short* value) {
    return Get(value, [this] { return static_cast<short>(m_childDeviceId); });
}

HRESULT CCOMQVXSite::get_ChildName(BSTR* value) {
    return Get(value, [this] { return CopyOf(m_childName); });
}

HRESULT CCOMQVXSite::get_ChildDeviceType(eObjectType* value) {
    return Get(value, [this] { return m_childDeviceType; });
}

HRESULT CCOMQVXSite::get_ChildGroup(eGroup* value) {
    return Get(value, [this] { return m_childGroup; });
}

HRESULT CCOMQVXSite::get_ChildChannel(short* value) {
    return Get(value, [this] { return static_cast<short>(m_childChannel); });
}

HRESULT CCOMQVXSite::get_ChildPropID(ePropertyOrd* value) {
    return Get(value, [this] { return m_childPropId; });
}

HRESULT CCOMQVXSite::put_ChildPropID(ePropertyOrd value) {
    Guard guard(*this);
    m_childPropId = value;
    return S_OK;
}

HRESULT CCOMQVXSite::get_SafetyMute(VARIANT_BOOL* value) {
    // m_safetyMute is a number, not a flag: any value above 0 reads as muted.
    return Get(value, [this] { return com::ToVariantBool(m_safetyMute > 0); });
}

HRESULT CCOMQVXSite::get_MetersEnabled(VARIANT_BOOL* value) {
    return Get(value, [this] { return com::ToVariantBool(m_meters && m_meters->IsEnabled()); });
}

HRESULT CCOMQVXSite::put_MetersEnabled(VARIANT_BOOL value) {
    Guard guard(*this);
    // Without a meter collection the put still succeeds and changes nothing, and the get goes on
    // reading false.
    if (m_meters) {
        m_meters->SetEnabled(value != VARIANT_FALSE);
    }
    return S_OK;
}

std::shared_ptr<CQVXMeterCollection> CCOMQVXSite::GetMeterPoller() {
    return m_meters;
}

HRESULT CCOMQVXSite::get_QVXMeterView(IDispatch** value) {
    return Get(value, [this] {
        // Detach passes the reference on to the caller; the temporary smart pointer would
        // otherwise release it at the end of the expression. Without a meter view the result is a
        // null pointer.
        return m_meterView ? m_meterView->GetDispatch().Detach() : static_cast<IDispatch*>(nullptr);
    });
}

HRESULT CCOMQVXSite::get_QVXSiteRefSel(IDispatch** value) {
    return Get(value, [this] {
        return m_refSel ? m_refSel->GetDispatch().Detach() : static_cast<IDispatch*>(nullptr);
    });
}

// The unit table.

CCOMQVXSite::Slot* CCOMQVXSite::FindSlot(std::int32_t unitType, std::int32_t deviceId) {
    // A negative index means that this type and id have no place in the table. The pointer
    // returned leads into the table itself, so it is to be used under the lock.
    const int slot = site_units::UnitSlotIndex(unitType, deviceId);
    return slot < 0 ? nullptr : &m_slots[static_cast<std::size_t>(slot)];
}

// Gives null both for an address outside the table and for an empty slot. CreateUnit and
// RemoveUnit call FindSlot instead, as they report the two cases with different errors.
SiteUnit* CCOMQVXSite::FindUnit(std::int32_t unitType, std::int32_t deviceId) {
    Slot* slot = FindSlot(unitType, deviceId);
    return slot ? slot->unit.get() : nullptr;
}

bool CCOMQVXSite::GetUnitComm(std::int32_t unitType, std::int32_t deviceId) {
    Guard guard(*this);
    const Slot* slot = FindSlot(unitType, deviceId);
    // An address that has no slot counts as in communication, so a caller using this as a gate is
    // not held back by it. SetUnitComm ignores such an address.
    return slot == nullptr || slot->inComm;
}

void CCOMQVXSite::SetUnitComm(std::int32_t unitType, std::int32_t deviceId, bool on) {
    Guard guard(*this);
    if (Slot* slot = FindSlot(unitType, deviceId)) {
        slot->inComm = on;
    }
}

// Fills an empty slot, makes the unit a child of the site and, if there is a connection, connects
// it or asks whether it is there. The method takes no lock: get_AddUnit and OpenDocument hold it
// already. Each failure returns before the table is changed and leaves the result null.
HRESULT CCOMQVXSite::CreateUnit(eObjectType unitType, std::int32_t deviceId, SiteUnit** created) {
    *created = nullptr;
    Slot* slot = FindSlot(unitType, deviceId);
    if (slot && slot->unit) {
        return Error(kErrRange, kDeviceExists);
    }
    if (!slot) {
        return Error(kErrRange, kTypeOrIdOutOfRange);
    }
    // A missing factory and a factory that returns nothing end in the same error.
    std::unique_ptr<SiteUnit> unit = m_unitFactory ? m_unitFactory(unitType) : nullptr;
    if (!unit) {
        return Error(kErrNotFound, kUnitNotCreated);
    }
    // The reference stays valid after the move below, since the slot takes over the pointer and
    // the object itself does not move.
    SiteUnit& added = *unit;
    slot->unit = std::move(unit);
    ++m_unitCount;
    SetDirty(true);
    AddChild(&added.Base(), 0, static_cast<std::uint32_t>(deviceId));
    added.SetUnitType(unitType);
    added.SetDeviceId(deviceId, false);
    added.SetVersionText(m_record.version);
    if (HasComm()) {
        // The flag belongs to the address, so it can be on before there is a unit object. In that
        // case the new unit is connected at once and no question is sent.
        if (slot->inComm) {
            added.Base().SetConnected(true);
        } else {
            // The flag lets the query pass the in-communication test of SendPacket.
            slot->inComm = true;
            SendQuery(cmd::kDid,
                      ObjectTypeToDeviceType(unitType),
                      static_cast<std::uint8_t>(deviceId),
                      1,
                      &added.Base());
            // Put back at once, because a question sent is not an answer: the unit does not yet
            // count as in communication.
            slot->inComm = false;
        }
    }
    added.Base().RecomputeQuality();
    RefreshAddress();
    // A unit that is not in communication leaves the site's own quality as it was.
    if (slot->inComm) {
        RecomputeQuality();
    }
    *created = &added;
    return S_OK;
}

HRESULT CCOMQVXSite::get_AddUnit(eObjectType deviceType, short deviceId, IDispatch** value) {
    if (!value) {
        return E_POINTER;
    }
    *value = nullptr;
    Guard guard(*this);
    SiteUnit* unit = nullptr;
    // The error set by CreateUnit is passed on as it is. On success the caller gets a reference of
    // its own, while the table goes on owning the unit.
    if (const HRESULT hr = CreateUnit(deviceType, deviceId, &unit); FAILED(hr)) {
        return hr;
    }
    *value = unit->Dispatch();
    (*value)->AddRef();
    return S_OK;
}

HRESULT CCOMQVXSite::RemoveUnit(eObjectType deviceType, short deviceId) {
    // Worked out under the lock and acted on after it has been left.
    bool disconnect = false;
    {
        Guard guard(*this);
        // Validated before anything is deleted, so a wrong address changes nothing.
        Slot* slot = FindSlot(deviceType, deviceId);
        if (!slot) {
            return Error(kErrRange, kTypeOrIdOutOfRange);
        }
        if (!slot->unit) {
            return Error(kErrRange, kNoDevice);
        }
        if (HasOwnDocument()) {
            mem::CMemObjCollection& store = OwnDocument();
            // Remove is repeated until it finds nothing more, with any index accepted below the
            // device id, so the records of the unit's children go as well. A record left behind
            // would make CreateUnitsFromStore bring the unit back at the next load from this
            // store.
            while (store.Remove(static_cast<std::uint32_t>(deviceType),
                                static_cast<std::uint32_t>(deviceId),
                                mem::kAnyIndex,
                                mem::kAnyIndex,
                                mem::kAnyIndex)) {
            }
        }
        if (m_meterView) {
            m_meterView->RemoveUnitMeters(deviceType, deviceId);
        }
        // The slot is empty from here on, but the local pointer keeps the unit alive to the end of
        // the block. RemoveChild needs the object, so the unit must not be destroyed before that
        // call.
        std::unique_ptr<SiteUnit> unit = std::move(slot->unit);
        RemoveChild(&unit->Base());
        --m_unitCount;
        // If the unit removed is the one the engine reports as found first, the connection goes
        // with it. Removing any other unit leaves the connection up.
        if (m_engine && m_online) {
            const auto connected = m_engine->GetFirstUnitFound();
            disconnect = connected && DeviceTypeToObjectType(connected->first) == deviceType &&
                         connected->second == deviceId;
        }
        slot->inComm = false;
        // The quality is worked out after the child has been taken out, so the removed unit no
        // longer weighs on the site's result.
        TestQuality();
        SetQuality(GetSubtreeQuality());
        FireSite([deviceType, id = static_cast<int>(deviceId)](_IQVXSiteEvents* sink) {
            return sink->AsyncUnitLost(deviceType, id, BSTR());
        });
        SetDirty(true);
    }
    // Waits for the engine without the lock: the receive thread needs it meanwhile.
    if (disconnect) {
        m_engine->RequestDisconnect();
    }
    return S_OK;
}

HRESULT CCOMQVXSite::SwapUnitsByType(eObjectType deviceType, short devIdA, short devIdB) {
    Guard guard(*this);
    // Each id has its own test so that the error can say which of the two is at fault.
    if (devIdA > site_units::kHighestDeviceId) {
        return Error(kErrRange, kDeviceAOutOfRange);
    }
    if (devIdB > site_units::kHighestDeviceId) {
        return Error(kErrRange, kDeviceBOutOfRange);
    }
    if (devIdA == devIdB) {
        return S_OK;
    }
    Slot* slotA = FindSlot(deviceType, devIdA);
    Slot* slotB = FindSlot(deviceType, devIdB);
    if (!slotA || !slotB) {
        return Error(kErrRange, kTypeOrIdOutOfRange);
    }
    // Slot A decides: if it is empty the call succeeds without a change, even when B holds a unit.
    // With A filled and B empty, the swap below becomes a plain move.
    if (!slotA->unit) {
        return S_OK;
    }
    // The units change places; the in-communication flags stay with the addresses.
    std::swap(slotA->unit, slotB->unit);
    // Slot A held a unit before the swap, so slot B surely has one now and needs no test. Slot A
    // may have become empty. Each unit has to be told its new id, or it would keep using the old
    // address.
    slotB->unit->SetDeviceId(devIdB, true);
    if (slotA->unit) {
        slotA->unit->SetDeviceId(devIdA, true);
    }
    // A swap changes what the document holds.
    SetDirty(true);
    return S_OK;
}

bool CCOMQVXSite::SwapUnitsByType(eObjectType unitType, std::int32_t idA, std::int32_t idB) {
    Guard guard(*this);
    if (idA == idB || !FindUnit(unitType, idA)) {
        return false;
    }
    // The casts to short pick the overload above; with 32-bit ids this method would call itself
    // without end. That overload takes the guard again, so the lock has to allow nesting on one
    // thread. Equal ids and an empty first slot return false here, where the other overload
    // returns success.
    return SUCCEEDED(SwapUnitsByType(unitType, static_cast<short>(idA), static_cast<short>(idB)));
}

bool CCOMQVXSite::UnitComm(eObjectType unitType, std::int32_t deviceId) {
    return GetUnitComm(unitType, deviceId);
}

void CCOMQVXSite::UnitNameChanged(eObjectType unitType,
                                  std::int32_t deviceId,
                                  std::string_view name,
                                  bool changed) {
    if (changed) {
        SetChildInfo(unitType, deviceId, AnsiToWide(name));
    }
}

void CCOMQVXSite::RouteERef(CQVXUnitObj& unit,
                            std::int32_t deviceId,
                            std::int32_t channel,
                            const std::int32_t values[4]) {
    constexpr std::int32_t kLastReportingId = 15;
    // Reports are dropped while there is no reference selector, and so are those from device ids
    // above 15.
    if (!m_refSel || deviceId > kLastReportingId) {
        return;
    }
    UnitReferenceReport report;
    report.unitType = static_cast<eObjectType>(unit.GetUnitType());
    report.deviceId = deviceId;
    report.index = channel;
    // The four values come in a fixed order: {3, 1, 1, 0} is output 3, group 1, confirmed,
    // sendFromConsole 0.
    report.output = values[0];
    report.group = values[1];
    report.confirmed = values[2] != 0;
    report.sendFromConsole = values[3];
    m_refSel->OnUnitReport(report);
}

void CCOMQVXSite::ForwardReference(eObjectType unitType,
                                   std::int32_t deviceId,
                                   std::int32_t index,
                                   std::int32_t output,
                                   std::int32_t group) {
    // The opposite direction to RouteERef: a reference goes from the site to a unit. An address
    // without a unit is passed over silently.
    if (SiteUnit* unit = FindUnit(unitType, deviceId)) {
        unit->SetERefValue(index, output, group);
    }
}

std::int32_t CCOMQVXSite::LastPresetListener() {
    return m_lastPresetListener;
}

void CCOMQVXSite::SetLastPresetListener(std::int32_t listener) {
    m_lastPresetListener = listener;
}

HRESULT CCOMQVXSite::get_HasUnit(eObjectType deviceType, short deviceId, VARIANT_BOOL* value) {
    return Get(value,
               [&] { return com::ToVariantBool(FindUnit(deviceType, deviceId) != nullptr); });
}

HRESULT CCOMQVXSite::get_GetUnitCount(eObjectType deviceType, int* value) {
    return Get(value, [&] {
        int count = 0;
        // The table is walked rather than m_unitCount returned, since that number covers all types
        // together. Units count whether or not they are in communication.
        for (int i = 0; i < site_units::kAddressableSlots; ++i) {
            const auto address = site_units::AddressOfSlot(i);
            if (m_slots[static_cast<std::size_t>(i)].unit &&
                TypeMatches(deviceType, address->unitType)) {
                ++count;
            }
        }
        return count;
    });
}

HRESULT CCOMQVXSite::get_GetFirstUnit(eObjectType deviceType, IDispatch** value) {
    // With no last object the search begins at the first slot.
    return get_GetNextUnit(deviceType, nullptr, value);
}

HRESULT CCOMQVXSite::get_GetNextUnit(eObjectType deviceType,
                                     IDispatch* lastObj,
                                     IDispatch** value) {
    if (!value) {
        return E_POINTER;
    }
    *value = nullptr;
    Guard guard(*this);
    // The enumeration keeps no state: it finds the last object again in slot order and returns the
    // next match after it. If that object has been removed, or is of another type than the one
    // asked for, it is never met and the result is null with S_OK, just as at the end of the list.
    // Clients should therefore fetch the next unit before removing the current one.
    bool passed = lastObj == nullptr;
    for (int i = 0; i < site_units::kAddressableSlots; ++i) {
        SiteUnit* unit = m_slots[static_cast<std::size_t>(i)].unit.get();
        if (!unit || !TypeMatches(deviceType, site_units::AddressOfSlot(i)->unitType)) {
            continue;
        }
        if (passed) {
            *value = unit->Dispatch();
            (*value)->AddRef();
            return S_OK;
        }
        passed = unit->Dispatch() == lastObj;
    }
    return S_OK;
}

HRESULT CCOMQVXSite::get_GetItemUnit(eObjectType deviceType, short deviceId, IDispatch** value) {
    if (!value) {
        return E_POINTER;
    }
    Guard guard(*this);
    // An address without a unit is no error: the result is null with S_OK.
    SiteUnit* unit = FindUnit(deviceType, deviceId);
    *value = unit ? unit->Dispatch() : nullptr;
    if (*value) {
        (*value)->AddRef();
    }
    return S_OK;
}

HRESULT CCOMQVXSite::get_UnitComm(eObjectType deviceType, short deviceId, VARIANT_BOOL* value) {
    if (!value) {
        return E_POINTER;
    }
    *value = com::ToVariantBool(GetUnitComm(deviceType, deviceId));
    return S_OK;
}

// Adds the units that have a record in the store and a free slot. Units that are in the table but
// not in the store stay where they are. Ids form the outer loop, so id 0 of each type is created
// before id 1 of any, and the types of one id follow CreationTypeOrder.
void CCOMQVXSite::CreateUnitsFromStore(mem::CMemObjCollection& store, bool withEvents, bool older) {
    for (std::int32_t id = 0; id <= site_units::kHighestDeviceId; ++id) {
        for (std::int32_t unitType : site_units::CreationTypeOrder()) {
            Slot* slot = FindSlot(unitType, id);
            if (!slot) {
                continue;
            }
            // Older documents number their unit records differently, so the type is translated for
            // the lookup alone; the unit is still created under its current type.
            const auto recordType = static_cast<std::uint32_t>(
                older ? site_units::OlderRecordType(unitType) : unitType);
            const auto index = static_cast<std::uint32_t>(id);
            // The second key of a unit's record may be -1 or 0, so both are tried.
            const bool found = store.Contains(recordType, -1, index, 0, 0, 0) ||
                               store.Contains(recordType, 0, index, 0, 0, 0);
            // An occupied slot is skipped, as CreateUnit would answer it with an error. A unit
            // that cannot be created is passed over and the loop goes on with the next.
            if (found && !slot->unit) {
                SiteUnit* unit = nullptr;
                if (SUCCEEDED(CreateUnit(static_cast<eObjectType>(unitType), id, &unit)) &&
                    withEvents) {
                    FireSite([unitType, id](_IQVXSiteEvents* sink) {
                        return sink->AsyncUnitFound(
                            static_cast<eObjectType>(unitType), id, BSTR(), 0);
                    });
                }
            }
        }
        const auto index = static_cast<std::uint32_t>(id);
        // These older records have no unit to become. Each id that has one is reported to the
        // client and skipped, and the load continues.
        if (older && (store.Contains(kQvxNetRecordType, -1, index, 0, 0, 0) ||
                      store.Contains(kQvxNetRecordType, 0, index, 0, 0, 0))) {
            FireConversionError(qfs::kConversionNoQvxNet, kNoQvxNet);
        }
    }
}

// The document.

HRESULT CCOMQVXSite::put_DocumentName(const BSTR& value) {
    Guard guard(*this);
    // A name over the limit empties the document name and the put still returns S_OK. A later save
    // or open without a name of its own then ends in an error.
    SetDocumentName(value.size() > kMaxDocumentNameLength ? std::u16string() : value);
    return S_OK;
}

void CCOMQVXSite::SaveToStore(int level,
                              bool withChildren,
                              bool clearDirty,
                              mem::CMemObjCollection* store) {
    // The version goes into the record before the base class writes it out, so the document names
    // the service that saved it.
    std::snprintf(m_record.version, sizeof m_record.version, "%s", m_serviceVersion.c_str());
    CQVXBaseObj::SaveToStore(level, withChildren, clearDirty, store);
}

void CCOMQVXSite::LoadFromStore(int level,
                                bool withChildren,
                                mem::CMemObjCollection* store,
                                bool convert,
                                bool suppressDataChanged) {
    // A null store stands for the site's current document; if there is none either, nothing is
    // loaded.
    if (store == nullptr) {
        store = GetDocument();
    }
    if (store == nullptr) {
        return;
    }
    if (withChildren) {
        // The units have to exist before the base class loads, because it hands the records to
        // children already in place. No found events are fired on this path.
        CreateUnitsFromStore(*store, false, convert);
    }
    CQVXBaseObj::LoadFromStore(level, withChildren, store, convert, suppressDataChanged);
    // The record told which version saved the document; from now on the site is this one's.
    std::snprintf(m_record.version, sizeof m_record.version, "%s", m_serviceVersion.c_str());
}

// The file is written and read with the tree lock left: a disk may take its time, and the
// receive thread, the meter poller and the tick need the lock meanwhile.

HRESULT CCOMQVXSite::SaveDocument(const BSTR& documentName,
                                  VARIANT_BOOL /*saveChildren*/,
                                  VARIANT_BOOL clearDirty) {
    std::u16string name;
    std::vector<std::uint8_t> image;
    bool created = false;
    std::uint64_t marks = 0;
    {
        Guard guard(*this);
        // An empty or overlong name falls back on the name the document already has; the call
        // fails when there is none.
        if (!documentName.empty() && documentName.size() <= kMaxDocumentNameLength) {
            SetDocumentName(documentName);
        } else if (GetDocumentName().empty()) {
            return Error(kErrRange, base_obj_text::kNoNameToSave);
        }
        // Remembers whether this call brings the store into being, so that a failure further down
        // can remove it again and not leave the site with a document it never had.
        created = !HasOwnDocument();
        mem::CMemObjCollection& store = OwnDocument();
        // Emptied first, so that records of units removed since the last save do not stay in the
        // file.
        store.Clear();
        // Dirty flags are cleared only once the whole file is safely in place: a failed save
        // leaves them, and the old file, as they were.
        SaveToStore(GetIndexLevel(), true, false, &store);
        store.SetModified(true);
        image = store.Serialize();
        // An image shorter than its own header could not be read back, so it is never written over
        // the existing file.
        if (image.size() < mem::CMemObjCollection::kImageHeaderSize) {
            if (created) {
                DeleteOwnDocument();
            }
            return Error(kErrNotFound, kCannotBuildImage);
        }
        name = GetDocumentName();
        // Taken under the same lock as the image, so the two describe the same state. If the marks
        // read 7 here and a put during the write changes them, the comparison at the end fails and
        // the site stays dirty.
        marks = GetDirtyMarks();
    }
    std::filesystem::path refusedLink;
    const std::error_code failed = site_document::WriteDocument(name, image, &refusedLink);
    // Taken again for the error text, the clean-up and the dirty flag. Other threads may have
    // changed the site since the lock was left, so nothing from before can be assumed except the
    // copies in the locals.
    Guard guard(*this);
    if (failed) {
        if (created) {
            DeleteOwnDocument();
        }
        return Error(kErrNotFound, core::WriteFailureText(name, failed, refusedLink));
    }
    // A change made while the file was written is not in it: the site stays dirty.
    if (clearDirty == VARIANT_TRUE && GetDirtyMarks() == marks) {
        SetDirty(false);
    }
    return S_OK;
}

HRESULT CCOMQVXSite::OpenDocument(const BSTR& documentName,
                                  VARIANT_BOOL /*openForChildren*/,
                                  VARIANT_BOOL bSuppress) {
    std::u16string name;
    {
        Guard guard(*this);
        if (!documentName.empty() && documentName.size() <= kMaxDocumentNameLength) {
            SetDocumentName(documentName);
        } else if (GetDocumentName().empty()) {
            return Error(kErrRange, base_obj_text::kNoNameToLoad);
        }
        name = GetDocumentName();
    }
    const site_document::ReadResult file = site_document::ReadDocument(name);
    if (file.error) {
        return Error(kErrNotFound, base_obj_text::kCannotRead);
    }
    const site_document::ImageLocation location = site_document::LocateImage(name, file.bytes);
    // Read into a store of its own first: a damaged image leaves the site as it was.
    auto loaded = std::make_unique<mem::CMemObjCollection>();
    bool wallPlate = false;
    // The image may start some way into the file, so both the pointer and the length are moved by
    // the offset. The wall plate flag is asked for with older files alone.
    const bool readable = loaded->Deserialize(file.bytes.data() + location.offset,
                                              file.bytes.size() - location.offset,
                                              location.older ? &wallPlate : nullptr);
    Guard guard(*this);
    if (!readable) {
        DeleteOwnDocument();
        return Error(kErrNotFound, base_obj_text::kBadImage);
    }
    // A notice, not a failure: loading goes on without those objects.
    if (location.older && wallPlate) {
        FireConversionError(qfs::kConversionWallPlate, kWallPlate);
    }
    loaded->SetModified(true);
    // Taken before ownership moves to the site. The store stays at its address, so the reference
    // remains good for the load that follows, as long as nothing replaces the document meanwhile;
    // the guard above sees to that.
    mem::CMemObjCollection& store = *loaded;
    SetOwnDocument(std::move(loaded));
    LoadFromStore(GetIndexLevel(), true, &store, location.older, bSuppress == VARIANT_TRUE);
    if (location.older) {
        // Converted: the client is to save it in the current format.
        SetDirty(true);
    }
    return S_OK;
}

// Answers true when the first kMarkerSize bytes of the file are all 0xFF. The size is tested
// first, since a shorter file would send the scan past its end; such a file answers false. The
// file is read after the lock has been left, as in OpenDocument.
HRESULT CCOMQVXSite::get_IsConvertedQfs(const BSTR& docName, VARIANT_BOOL* value) {
    if (!value) {
        return E_POINTER;
    }
    std::u16string name;
    {
        Guard guard(*this);
        // Asking has a side effect: the name given becomes the site's document name, and one that
        // is too long empties it.
        SetDocumentName(docName.size() > kMaxDocumentNameLength ? std::u16string() : docName);
        name = GetDocumentName();
    }
    const site_document::ReadResult file = site_document::ReadDocument(name);
    if (file.error) {
        return Error(kErrNotFound, base_obj_text::kCannotRead);
    }
    *value = com::ToVariantBool(file.bytes.size() >= site_document::kMarkerSize &&
                                std::all_of(file.bytes.begin(),
                                            file.bytes.begin() + site_document::kMarkerSize,
                                            [](std::uint8_t b) { return b == 0xFF; }));
    return S_OK;
}

int CCOMQVXSite::Serialize(SerialDirection direction,
                           SerialTarget target,
                           std::uint8_t* buffer,
                           std::size_t size) {
    // Covers the site's record alone. The units are children and are stored under their own types
    // and ids, and the TCP user name and password lie outside the record and are not written here.
    return m_record.Serialize(direction, target, buffer, size);
}

void CCOMQVXSite::GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) {
    typeName = u"QVXSite";
    objectType = ID_QVXSite;
}

void CCOMQVXSite::SetQuality(eQuality quality) {
    // The base class takes the quality first, then the meter view is given the same value so that
    // the two agree.
    CQVXBaseObj::SetQuality(quality);
    if (m_meterView) {
        m_meterView->SetQuality(quality);
    }
    // Meters are switched on each time the quality is set to current, even if a client had turned
    // them off through put_MetersEnabled. No other quality turns them off here.
    if (quality == QUALITY_CURRENT && m_meters) {
        m_meters->SetEnabled(true);
    }
}
