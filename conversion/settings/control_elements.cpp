// The element lists of the control classes: matrix, presets, macros, GPIO, timed events, the
// signal generator and the phone book.

#include <cstring>
#include <string>

#include "conversion/settings/control_records.h"
#include "conversion/settings/element_forms.h"
#include "conversion/settings/gpio.h"
#include "conversion/settings/matrix.h"
#include "conversion/settings/preset.h"
#include "conversion/settings/settings_writer.h"
#include "conversion/settings/telephone.h"
#include "platform/text/hex.h"

namespace Settings {

namespace {

using boost::serialization::make_nvp;

// Digit pairs, high digit first; an odd count reads as if a '0' stood in front. Bytes beyond
// size stay as they are, a pair that is no hexadecimal number gives 0.
void ReadHex(std::string_view text, std::uint8_t* bytes, std::size_t size) {
    // Works on a copy so that the missing digit can be inserted: "A05" becomes "0A05" and gives
    // the bytes 0x0A and 0x05.
    std::string digits(text);
    if (digits.size() % 2 != 0) {
        digits.insert(digits.begin(), '0');
    }
    // Stops at whichever ends first, the bytes or the pairs. With a size of 4 and six digits, i
    // runs from 0 to 2 and the fourth byte is left alone; digits beyond the size are ignored.
    for (std::size_t i = 0; i < size && 2 * i + 1 < digits.size(); ++i) {
        const auto value =
            platform::text::ParseHexDigits(std::string_view(digits).substr(2 * i, 2));
        bytes[i] = static_cast<std::uint8_t>(value.value_or(0));
    }
}

}  // namespace

// A free overload for a plain record, used for the values nested in each matrix element.
void serialize(CXmlArchive& archive, fw::_SMatrixValues& values, unsigned int /*version*/) {
    Put(archive, "Gain", values.gain);
    Put(archive, "Status", values.status);
}

// The one element that both directions touch: the text a reading archive fills is turned back
// into the command.
void serialize(CXmlArchive& archive, sStoredCommand& command, unsigned int /*version*/) {
    // Formatting comes first, so text already holds the current command when the archive sees it.
    // An archive that only writes leaves it unchanged, and the step back below then restores the
    // same bytes.
    std::string text = platform::text::FormatHex(record::AsBytes(command));
    archive << make_nvp("SBinCmd1", text);
    // Text shorter than the command replaces only the leading bytes; the rest keep the values they
    // had before.
    ReadHex(text, record::AsBytes(command).data(), sizeof command);
}

// The element's position comes first, then the identifiers of both ends, then the nested gain and
// status. All of these are members, with no record behind them.
void CMatrixElement::serialize(CXmlArchive& archive, unsigned int /*version*/) {
    archive << make_nvp("row", row);
    archive << make_nvp("col", col);
    archive << make_nvp("UniqueId", UniqueId);
    archive << make_nvp("SrcGroup", SrcGroup);
    archive << make_nvp("SrcChannel", SrcChannel);
    archive << make_nvp("DstGroup", DstGroup);
    archive << make_nvp("DstChannel", DstChannel);
    archive << make_nvp("MatrixValues", MatrixValues);
}

void CMatrix::serialize(CXmlArchive& archive, unsigned int /*version*/) {
    archive << make_nvp("Rows", Rows);
    archive << make_nvp("Columns", Columns);
    // The cells come from a call and not from a stored member, so they go through Put, while Rows
    // and Columns are bound directly.
    Put(archive, "Data", GridData());
}

// All values are members of the class, so they are bound directly with make_nvp. CMacro writes the
// same sequence without YesMask, NoMask and State; keep the shared part in step.
void CPreset::serialize(CXmlArchive& archive, unsigned int /*version*/) {
    archive << make_nvp("Size", Size);
    archive << make_nvp("Label", Label);
    archive << make_nvp("Length", Length);
    archive << make_nvp("YesMask", YesMask);
    archive << make_nvp("NoMask", NoMask);
    archive << make_nvp("State", State);
    archive << make_nvp("Description", Description);
    archive << make_nvp("Version", Version);
    archive << make_nvp("HexPackets", HexPackets);
}

// Writes the members directly and does not pass through ToRecord, so Label is not cut to the
// record's length on this path.
void CMacro::serialize(CXmlArchive& archive, unsigned int /*version*/) {
    archive << make_nvp("Size", Size);
    archive << make_nvp("Label", Label);
    archive << make_nvp("Length", Length);
    archive << make_nvp("Description", Description);
    archive << make_nvp("Version", Version);
    archive << make_nvp("HexPackets", HexPackets);
}

void CGPIOCommands::serialize(CXmlArchive& archive, unsigned int /*version*/) {
    archive << make_nvp("HexPackets", HexPackets);
}

// Low and High are written as two nested objects, always in this order.
void CGPIO::serialize(CXmlArchive& archive, unsigned int /*version*/) {
    archive << make_nvp("Low", Low);
    archive << make_nvp("High", High);
}

void CTimedEvent::serialize(CXmlArchive& archive, unsigned int /*version*/) {
    Put(archive, "StartTime", Record.startTime);
    Put(archive, "EndTime", Record.endTime);
    Put(archive, "EndOccur", Record.endOccur);
    Put(archive, "ReoccurWeek", Record.reoccurWeek);
    Put(archive, "ReoccurDay", Record.reoccurDay);
    Put(archive, "ReoccurHour", Record.reoccurHour);
    Put(archive, "ReoccurMin", Record.reoccurMin);
    // The event is a record within the record, so it becomes a nested element, while the fields
    // around it are single numbers.
    archive << make_nvp("Event", Record.event);
    Put(archive, "NumOccur", Record.numOccur);
}

// The record's size and its five sweep fields are not written. Values go out in stored units: the
// default frequency of 100000 stands for 1000 Hz, the default amplitude of -2000 for -20 dB.
void CSignalGenerator::serialize(CXmlArchive& archive, unsigned int /*version*/) {
    Put(archive, "Channel", Record.channel);
    Put(archive, "Group", Record.group);
    Put(archive, "Enable", Record.enable);
    Put(archive, "Type", Record.type);
    Put(archive, "Amplitude", Record.amplitude);
    Put(archive, "Frequency", Record.frequency);
}

void CPhonebookEntry::serialize(CXmlArchive& archive, unsigned int /*version*/) {
    // The element called Label is filled from the entry's name field.
    Put(archive, "Label", WideField(Record, offsetof(sPhoneBookEntry, name), 17));
    PutText(archive, "Number", Record.number);
    Put(archive, "SpeedDial", Record.speedDial);
}

// Emits the root writers for these four classes here; the other classes above get none from this
// file.
template void WriteRootElement(CXmlArchive&, const char*, const CGPIO&);
template void WriteRootElement(CXmlArchive&, const char*, const CMacro&);
template void WriteRootElement(CXmlArchive&, const char*, const CMatrix&);
template void WriteRootElement(CXmlArchive&, const char*, const CPreset&);

}  // namespace Settings
