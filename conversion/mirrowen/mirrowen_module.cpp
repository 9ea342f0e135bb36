/*
 * Drives two exports: one turns a whole site document into a settings document, the other works
 * through a folder of object files one at a time. Both public entries run inside Guarded, which
 * holds the module mutex and turns exceptions into false; they open the log, turn the UTF-16
 * arguments into paths and hand over to a Locked method. A site document is opened in a temporary
 * site, its tree is copied out as records, and these are converted into m_root, which is emptied
 * at the start of each document. An object file is opened into a newly made object chosen by its
 * file name and exported from there.
 */
#include "conversion/mirrowen/mirrowen_module.h"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "conversion/mirrowen/older_commands.h"
#include "conversion/mirrowen/site_walk.h"
#include "conversion/objects/object_conversion.h"
#include "conversion/objects/object_files.h"
#include "conversion/settings/settings_writer.h"
#include "platform/com/bstr.h"
#include "platform/com/connection_point.h"
#include "platform/com/object.h"
#include "platform/sync/clock.h"
#include "service/codec/cmd_table.h"
#include "service/idl/site_interfaces.h"
#include "service/model/qfs_base.h"
#include "service/objects/object_kinds.h"
#include "service/objects/site.h"
#include "service/objects/site_document.h"
#include "service/objects/unit_children.h"
#include "service/objects/unit_obj.h"

namespace mirrowen {
namespace {

// Counted in UTF-16 units before the text becomes a path: "C:" has 2 and is refused, a drive with
// its separator has 3 and passes.
constexpr std::size_t kMinFolderText = 3;
// A released site ends its threads on its own; this is how long the export waits for them.
constexpr platform::sync::Tick kSiteEndMs = 10'000;

constexpr std::u16string_view kFileNotFound = u"File not found.";
constexpr std::u16string_view kNotASiteDocument = u"Not a site document.";
constexpr std::u16string_view kUnableToWrite = u"Unable to write settings document.";
constexpr std::u16string_view kUnableToOpenObject = u"Unable to open object file.";
constexpr std::u16string_view kUnknownKind = u"Unable to convert database object.";
constexpr std::u16string_view kFailed = u"Conversion failed.";

// A text of the exports: length characters, or up to its NUL when length is none; none when
// it is no well-formed UTF-16.
std::optional<std::filesystem::path> PathText(const char16_t* text,
                                              std::optional<std::uint32_t> length) {
    // A null text gives an empty path rather than none, so callers can tell an absent argument
    // from a malformed one: a null output means that no XML is written, while malformed text makes
    // the export return false.
    if (text == nullptr) {
        return std::filesystem::path();
    }
    // With a length the text needs no NUL, and a NUL among its characters stays in the view; a
    // length of 0 gives an empty path, just as null does.
    const std::u16string_view wide = length ? std::u16string_view(text, *length) : text;
    std::optional<std::string> utf8 = com::Utf16ToUtf8(wide);
    if (!utf8) {
        return std::nullopt;
    }
    return std::filesystem::path(std::move(*utf8));
}

std::u16string Wide(const std::filesystem::path& path) {
    return com::Utf8ToUtf16Lossy(path.string());
}

// The site's complaints while it opens an older document, as log warnings: the network units
// with their unit type, everything else without a unit.
class ConversionSink : public com::Object<com::DispatchImpl<_IQVXSiteEvents>> {
  public:
    explicit ConversionSink(conversion::ConversionLog& log) : m_log(log) {}

    HRESULT ConversionError(int number, const BSTR& message) override {
        m_log.Warning(number == qfs::kConversionNoQvxNet ? kNetworkUnitType : 0, message);
        return S_OK;
    }

    // From here on the events are answered with S_OK and leave nothing in the log, Error included;
    // only ConversionError writes to it.
    HRESULT QualityChanged(eQuality) override { return S_OK; }

    HRESULT DataChanged(ePropertyOrd) override { return S_OK; }

    HRESULT AsyncUpdate(const BSTR&, int) override { return S_OK; }

    HRESULT AsyncFinish(eAsyncFinish) override { return S_OK; }

    HRESULT AsyncError(int, const BSTR&) override { return S_OK; }

    HRESULT AnimateComm() override { return S_OK; }

    HRESULT AsyncUnitFound(eObjectType, int, const BSTR&, int) override { return S_OK; }

    HRESULT AsyncUnitLost(eObjectType, int, const BSTR&) override { return S_OK; }

    HRESULT AsyncReceive(const BSTR&) override { return S_OK; }

    HRESULT AsyncRequestPassword() override { return S_OK; }

    HRESULT AsyncRequestUserPassword() override { return S_OK; }

    HRESULT Error(int, const BSTR&) override { return S_OK; }

    HRESULT DirtyChanged(VARIANT_BOOL) override { return S_OK; }

  private:
    static constexpr std::int32_t kNetworkUnitType = 33;

    // Borrowed, so the log must outlive the sink. Here it is a member of the module, while the
    // sink is made inside ConvertDocumentLocked.
    conversion::ConversionLog& m_log;
};

// A site listened to by sink for as long as it lives here.
class ListenedSite {
  public:
    ListenedSite(com::ComPtr<CCOMQVXSite> site, ConversionSink& sink) : m_site(std::move(site)) {
        // Listening is a help, not a condition: when Advise fails the point is dropped, the site
        // can still be opened, and only its complaints are missing from the log.
        if (SUCCEEDED(m_site->FindConnectionPoint(_IQVXSiteEvents::kIid,
                                                  m_point.ReleaseAndGetAddressOf())) &&
            FAILED(m_point->Advise(static_cast<IDispatch*>(&sink), &m_cookie))) {
            m_point.Reset();
        }
    }

    // The order matters. Unadvise comes first so that the sink is called no more, then both
    // references go, and only then does the wait start: it is for sites already released, so
    // waiting while m_site is still held would not cover this one. The sink must outlive this
    // object.
    ~ListenedSite() {
        if (m_point) {
            m_point->Unadvise(m_cookie);
        }
        m_point.Reset();
        m_site.Reset();
        CCOMQVXSite::WaitForEndedSites(platform::sync::RealClock(), kSiteEndMs);
    }

    // A copy would hold the same cookie, and its destructor would call Unadvise with it a second
    // time.
    ListenedSite(const ListenedSite&) = delete;
    ListenedSite& operator=(const ListenedSite&) = delete;

    CCOMQVXSite& operator*() const { return *m_site; }

  private:
    com::ComPtr<CCOMQVXSite> m_site;
    com::ComPtr<IConnectionPoint> m_point;
    // Has a meaning only while m_point is set, which is why the destructor tests the point and not
    // the cookie.
    DWORD m_cookie = 0;
};

// The kind of each object-file letter that a unit's factory makes on its own.
std::optional<UnitChildKind> StandAloneKind(std::int32_t objectType) {
    switch (objectType) {
        case ID_QVXMacro:
            return UnitChildKind::Macro;
        case ID_QVXFader:
            return UnitChildKind::Fader;
        case ID_QVXInput:
            return UnitChildKind::Input;
        case ID_QVXMIC:
            return UnitChildKind::Mic;
        case ID_QVXOutput:
            return UnitChildKind::Output;
        case ID_QVXProcBlock:
            return UnitChildKind::ProcBlock;
        case ID_QVXTelcoRX:
            return UnitChildKind::TelcoRx;
        case ID_QVXTelcoTX:
            return UnitChildKind::TelcoTx;
        case ID_QVXGPIO:
            return UnitChildKind::Gpio;
        // Matrix and preset end up here too if asked for, but ObjectFor sends those two to
        // UnitPart before it calls this.
        default:
            return std::nullopt;
    }
}

// The object an object file is opened into, and what keeps it alive.
struct ReceivingObject {
    // Must stay held for as long as object is used, since object is a plain pointer. It need not
    // refer to the same object: for a matrix or preset it holds the unit they belong to. A null
    // object is the one sign of failure that callers test.
    com::ComPtr<IUnknown> keep;
    CQVXBaseObj* object = nullptr;
};

// Makes the object through the factory registered for its kind, then gives it a number and an
// address of its own, as there is no unit around it to supply them. A missing factory and a
// factory that makes nothing both give an empty result.
ReceivingObject StandAloneObject(UnitChildKind kind, std::int32_t unitType) {
    const UnitChildFactory* factory = UnitKinds::Server()->Find(kind);
    if (factory == nullptr) {
        return {};
    }
    UnitChildObject made = (*factory)(static_cast<eObjectType>(unitType));
    if (made.child == nullptr) {
        return {};
    }
    CQVXBaseObj& object = made.child->BaseObject();
    CQVXBaseObj::Guard guard(object);
    // A Gpio object gets two ports instead of a channel number; the other kinds that
    // StandAloneKind returns become channel 1.
    if (kind == UnitChildKind::Gpio) {
        made.child->SetPortCount(2);
    } else {
        made.child->SetChannel(1);
    }
    // ContextOf reads index 0 of a record as the unit id and index 1 as the object's number, so
    // this is number 1 on unit 1 until a document is opened into it. The address is refreshed
    // after both are set so that it takes them in.
    object.SetIndex(0, 1);
    object.SetIndex(1, 1);
    object.RefreshAddress();
    // The reference moves into the result before the guard lets go, so the object is still alive
    // when its lock is released.
    return {std::move(made.reference), &object};
}

// The matrix or preset 1 of a new unit of the model.
ReceivingObject UnitPart(std::int32_t objectType, std::int32_t unitType) {
    // A matrix or preset is taken out of a whole unit instead of being made by a factory, so a
    // unit has to exist first.
    com::ComPtr<CCOMQVXUnitObj> unit = CCOMQVXUnitObj::CreateObject();
    if (!unit) {
        return {};
    }
    CQVXBaseObj::Guard guard(*unit);
    // The model is set before any part is asked for, since the matrix or preset wanted is that of
    // a unit of this type. Unlike in StandAloneObject, both indexes are 0 here.
    unit->SetTypeID(static_cast<eObjectType>(unitType));
    unit->SetDeviceID(0, false);
    unit->SetIndex(0, 0);
    unit->SetIndex(1, 0);
    unit->RefreshAddress();
    CQVXBaseObj* part = nullptr;
    if (objectType == ID_QVXMatrix) {
        part = unit->GetMatrix();
    } else if (CQVXUnitChild* preset = unit->FindChild(UnitChildKind::Preset, 1)) {
        part = &preset->BaseObject();
    }
    // Reached with null when the unit gives no matrix or has no preset 1; the new unit is then let
    // go with the function.
    if (part == nullptr) {
        return {};
    }
    // The result keeps the unit and not the part, because the local reference ends here and the
    // part is only a plain pointer obtained from the unit. The cast by way of IQVXUnitObj settles
    // which IUnknown of the unit is meant.
    return {com::ComPtr<IUnknown>(static_cast<IUnknown*>(static_cast<IQVXUnitObj*>(unit.Get()))),
            part};
}

ReceivingObject ObjectFor(std::int32_t objectType, std::int32_t unitType) {
    if (objectType == ID_QVXMatrix || objectType == ID_QVXPreset) {
        return UnitPart(objectType, unitType);
    }
    const std::optional<UnitChildKind> kind = StandAloneKind(objectType);
    // A type without a kind gives the same empty result as an object that could not be made, so
    // ConvertObjectFile reports both with one message.
    return kind ? StandAloneObject(*kind, unitType) : ReceivingObject{};
}

}  // namespace

MirrowenModule::MirrowenModule(std::string versionText) : m_versionText(std::move(versionText)) {
    CommandTable();
    // StandAloneObject and ConvertCapturedRecord look up their factories in UnitKinds::Server(),
    // so the kinds have to be registered before the first export runs.
    RegisterServerObjectKinds();
    m_root.Reset();
}

void MirrowenModule::OpenLog(const char16_t* logPath,
                             std::uint32_t logLength,
                             std::uint32_t logFlag) {
    // Only the low byte of the flag counts: 0x0100 opens no log, 0x0101 does. A path that is
    // malformed opens none either, and the export goes on without it.
    if ((logFlag & 0xFF) == 0 || logPath == nullptr || logLength == 0) {
        return;
    }
    if (const std::optional<std::filesystem::path> path = PathText(logPath, logLength)) {
        m_log.Open(*path, m_versionText);
    }
}

template <typename Call>
bool MirrowenModule::Guarded(std::u16string_view what, Call call) {
    // The mutex is not recursive, so call must not enter another public export of this module;
    // that is why the work sits in the Locked methods. The lock is taken outside the try block and
    // is therefore still held while the handler writes to the log.
    const std::lock_guard lock(m_mutex);
    try {
        return call();
    } catch (...) {
        m_log.Error(0, 0, what, 0, kFailed);
        return false;
    }
}

bool MirrowenModule::ConvertDocument(const char16_t* source,
                                     const char16_t* output,
                                     std::uint32_t outputLength,
                                     const char16_t* logPath,
                                     std::uint32_t logLength,
                                     std::uint32_t logFlag) {
    return Guarded(u"ConvertDocument", [&] {
        OpenLog(logPath, logLength, logFlag);
        const std::optional<std::filesystem::path> sourcePath = PathText(source, std::nullopt);
        const std::optional<std::filesystem::path> outputPath = PathText(output, outputLength);
        // Malformed text in either argument stops here, before m_root is emptied or the output is
        // touched.
        return sourcePath && outputPath && ConvertDocumentLocked(*sourcePath, *outputPath);
    });
}

bool MirrowenModule::ConvertDocumentLocked(const std::filesystem::path& source,
                                           const std::filesystem::path& output) {
    // Clears what earlier exports left behind, so that the new document holds settings of this
    // source alone.
    m_root.Reset();
    const std::u16string sourceText = Wide(source);
    // Decided by the extension alone, not by what the file contains; the answer goes into the
    // context of every collected object.
    const bool older = site_document::HasQfsExtension(sourceText);
    bool opened = false;
    {
        SiteOptions options;
        options.startTick = false;
        // Declared before the site so that it is destroyed after it: the ListenedSite destructor
        // still needs the sink when it calls Unadvise. The block around both ends the site before
        // the settings document is written.
        const com::ComPtr<ConversionSink> sink = com::Make<ConversionSink>(m_log);
        ListenedSite site(CCOMQVXSite::Create(std::move(options)), *sink);
        // Only S_OK counts as opened; another success code such as S_FALSE is treated as a
        // failure.
        opened = (*site).OpenDocument(sourceText, VARIANT_TRUE, VARIANT_FALSE) == S_OK;
        if (opened) {
            // Lives outside the guard's block, so the records stay usable after the tree lock is
            // released.
            std::vector<TreeObject> objects;
            {
                CQVXBaseObj::Guard guard(*site);
                objects = CollectTree(*site, older);
            }
            conversion::CObjectConversion conversion(m_root, m_log, OlderCommandRewriter(m_log));
            for (const TreeObject& object : objects) {
                conversion.Convert(object.record, object.context);
            }
        }
    }
    m_log.Append("File converted\n");
    // An empty output skips the writing and keeps true, with the converted settings left in
    // m_root.
    bool result = opened;
    if (!opened) {
        // An earlier output stays as it was: an empty document would pass for a conversion.
        std::error_code ec;
        // The overload with an error code does not throw on a file system error but gives false,
        // so a source that cannot be examined is reported as not found, and so is a directory.
        m_log.Error(
            0,
            0,
            Wide(source.filename()),
            0,
            std::filesystem::is_regular_file(source, ec) ? kNotASiteDocument : kFileNotFound);
    } else if (!output.empty() &&
               !Settings::WriteSettingsDocument(output, "SiteSettings", m_root)) {
        m_log.Error(0, 0, Wide(output.filename()), 0, kUnableToWrite);
        result = false;
    }
    // Reached after success and after both logged failures; an exception skips it and goes to
    // Guarded.
    m_log.Completed();
    return result;
}

bool MirrowenModule::ConvertObjects(const char16_t* sourceFolder,
                                    const char16_t* destinationFolder,
                                    const char16_t* logPath,
                                    std::uint32_t logLength,
                                    std::uint32_t logFlag) {
    return Guarded(u"ConvertObjects", [&] {
        OpenLog(logPath, logLength, logFlag);
        // The null tests must come first, because building a view from a null pointer is
        // undefined. This runs after OpenLog, so a refused call may already have opened its log.
        if (sourceFolder == nullptr || destinationFolder == nullptr ||
            std::u16string_view(sourceFolder).size() < kMinFolderText ||
            std::u16string_view(destinationFolder).size() < kMinFolderText) {
            return false;
        }
        const std::optional<std::filesystem::path> source = PathText(sourceFolder, std::nullopt);
        const std::optional<std::filesystem::path> destination =
            PathText(destinationFolder, std::nullopt);
        return source && destination && ConvertObjectsLocked(*source, *destination);
    });
}

bool MirrowenModule::ConvertObjectsLocked(const std::filesystem::path& sourceFolder,
                                          const std::filesystem::path& destinationFolder) {
    std::vector<std::filesystem::path> files;
    switch (conversion::ListObjectFiles(sourceFolder, files)) {
        case conversion::ObjectFolderListing::Unreadable:
            m_log.Append("Error reading files in directory.\n");
            m_log.Completed();
            return false;
        case conversion::ObjectFolderListing::NoObjectFiles:
            m_log.Append("No object files in directory.\n");
            m_log.Completed();
            return false;
        case conversion::ObjectFolderListing::Listed:
            break;
    }
    // A file that fails in ConvertObjectFile does not change the result, so true means that the
    // folder was worked through, not that each file was converted. An exception is different: it
    // leaves the loop, and the remaining files are not tried.
    for (const std::filesystem::path& file : files) {
        ConvertObjectFile(file, destinationFolder);
    }
    m_log.Append("Files converted\n");
    m_log.Completed();
    return true;
}

void MirrowenModule::ConvertObjectFile(const std::filesystem::path& file,
                                       const std::filesystem::path& destinationFolder) {
    const std::u16string fileName = Wide(file.filename());
    const std::optional<conversion::ObjectFileName> name = conversion::ReadObjectFileName(fileName);
    // A name that cannot be read as an object file's is passed over without a log line, unlike the
    // failures below.
    if (!name) {
        return;
    }
    // Object type and unit type come from the file name, before the file is opened. The local
    // holds the object until the end of the method and is declared before the guard, so the lock
    // is released first.
    const ReceivingObject receiving = ObjectFor(name->objectType, name->unitType);
    if (receiving.object == nullptr) {
        m_log.Error(0, 0, name->extension, 1, kUnknownKind);
        return;
    }
    CQVXBaseObj& object = *receiving.object;
    // The base object and its document interface are separate types, so this cast goes across and
    // may fail; that counts as a file that could not be opened.
    auto* document = dynamic_cast<IQVXBaseObj*>(&object);
    if (document == nullptr ||
        document->OpenDocument(Wide(file), VARIANT_TRUE, VARIANT_FALSE) != S_OK) {
        m_log.Error(0, 0, fileName, 0, kUnableToOpenObject);
        return;
    }
    // Made without an OlderCommandRewriter, in keeping with the false given to ContextOf below:
    // object files are not treated as the older format.
    conversion::CObjectConversion conversion(m_root, m_log);
    // Taken once the file is open and held until the settings are exported, because the record,
    // the filter records and the context must all describe the same state of the object.
    CQVXBaseObj::Guard guard(object);
    const mem::CMemObj record = DocumentRecord(object);
    const std::vector<mem::CMemObj> filters = FilterRecords(object);
    conversion.ExportSettings(
        record,
        filters,
        ContextOf(object, record, false),
        destinationFolder / std::filesystem::path(com::Utf16ToUtf8Lossy(name->settingsName)));
}

}  // namespace mirrowen
