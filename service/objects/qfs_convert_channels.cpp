/*
 * Turns older stored records of channels, filters, references and gating groups into the current
 * record layouts. Each older layout has a field table, which says how its bytes are read, and a
 * copy table, whose entries pair an offset in the older image with one in the current struct.
 * CreateImporter picks an importer, by unit model where layouts differ, and ReadOlder runs it on
 * the stored record. Conversions that a plain copy cannot express are done in ApplyRules, which
 * reads the older image and writes to the current record. ConvertOldRecord takes a processing
 * block reply through the same steps.
 */
#include "service/objects/qfs_convert_channels.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <utility>

#include "service/objects/expansion_audio.h"
#include "service/objects/expansion_ref.h"
#include "service/objects/filter.h"
#include "service/objects/gating_group.h"
#include "service/objects/input.h"
#include "service/objects/mic.h"
#include "service/objects/proc_block.h"
#include "service/objects/signal_generator.h"
#include "service/objects/telco_rx.h"
#include "service/objects/telco_tx.h"
#include "service/objects/virtual_ref.h"
#include "service/records/expansion_record.h"
#include "service/records/filter_record.h"
#include "service/records/gating_group_record.h"
#include "service/records/input_record.h"
#include "service/records/mic_record.h"
#include "service/records/proc_block_record.h"
#include "service/records/telco_rx_record.h"
#include "service/records/telco_tx_record.h"
#include "service/records/virtual_ref_record.h"
#include "service/store/mem_obj.h"

namespace {

using K = OldCopyKind;

// Offsets in the copy tables run straight through the fields: with Block(27) followed by Block(4),
// byte 27 is the first byte of the second block.
constexpr OldField Block(std::uint16_t size) {
    return {OldFieldKind::Block, size};
}

// Line inputs: the Wx copies begin with those the Kq record also holds.
constexpr OldField kWxInputFields[] = {Block(40)};
constexpr OldField kKqInputFields[] = {Block(27), Block(4)};
// The order matters here: the Kq map uses only the leading entries, so a field that the Kq record
// lacks has to stay below the Zero entry.
constexpr OldCopy kInputCopies[] = {
    {0, offsetof(sInput, head.name), K::Name},
    {21, offsetof(sInput, head.mute), K::Byte},
    {22, offsetof(sInput, head.gain), K::Word},
    {24, offsetof(sInput, agc.on), K::Byte},
    {27, offsetof(sInput, head.maxGain), K::Word},
    {29, offsetof(sInput, head.minGain), K::Word},
    {0, offsetof(sInput, io.extType), K::Zero},
    {31, offsetof(sInput, agc.threshold), K::Byte},
    {32, offsetof(sInput, agc.target), K::Byte},
    {33, offsetof(sInput, agc.attack), K::Word},
    {35, offsetof(sInput, agc.maxGain), K::Word},
};
// Seven entries, the Zero one included. The Kq record is 27 + 4 = 31 bytes long and the sixth
// entry reads its last two, 29 and 30; the eighth would read byte 31, already past the end.
// Inserting or removing an entry among the first seven means changing this count.
constexpr std::size_t kKqInputCopies = 7;
constexpr OldRecordMap kWxInput{kWxInputFields, kInputCopies};
constexpr OldRecordMap kKqInput{kKqInputFields, std::span(kInputCopies).first(kKqInputCopies)};

// Microphones, likewise; coarse gain, PA reference and SLVL are rules.
constexpr OldField kWxMicFields[] = {Block(73)};
constexpr OldField kKqMicFields[] = {Block(51), Block(4)};
// Bytes 31, 48 and 61 have no entry because their values change meaning on the way; ApplyRules
// handles them. As with the inputs, the entries after the Zero one apply to Wx records only.
constexpr OldCopy kMicCopies[] = {
    {0, offsetof(sMic, line.head.name), K::Name},
    {21, offsetof(sMic, line.head.mute), K::Byte},
    {22, offsetof(sMic, line.head.gain), K::Word},
    {29, offsetof(sMic, line.agc.on), K::Byte},
    {30, offsetof(sMic, phantomPower), K::Byte},
    {32, offsetof(sMic, chairman), K::Byte},
    {33, offsetof(sMic, gateRatio), K::Word},
    {35, offsetof(sMic, gatingMode), K::Word},
    {37, offsetof(sMic, holdTime), K::Word},
    {39, offsetof(sMic, offAttenuation), K::Word},
    {41, offsetof(sMic, decayRate), K::Word},
    {43, offsetof(sMic, mixerSelect), K::Byte},
    {45, offsetof(sMic, ambientLevel), K::Word},
    {47, offsetof(sMic, adaptiveAmbient), K::Byte},
    {49, offsetof(sMic, paAdaptiveMode), K::Byte},
    {50, offsetof(sMic, gateOverride), K::Byte},
    {51, offsetof(sMic, line.head.maxGain), K::Word},
    {53, offsetof(sMic, line.head.minGain), K::Word},
    {0, offsetof(sMic, line.io.extType), K::Zero},
    {55, offsetof(sMic, line.agc.threshold), K::Byte},
    {56, offsetof(sMic, line.agc.target), K::Byte},
    {57, offsetof(sMic, line.agc.attack), K::Word},
    {59, offsetof(sMic, line.agc.maxGain), K::Word},
    {62, offsetof(sMic, aec), K::Byte},
    {63, offsetof(sMic, nlp), K::Byte},
    {64, offsetof(sMic, ncDepth), K::Byte},
    {65, offsetof(sMic, ncSelect), K::Byte},
};
// The Kq record has 51 + 4 = 55 bytes, and minGain at 53 takes the last two. The nineteenth entry
// is the Zero one; the twentieth reads byte 55, which only the 73-byte Wx record has.
constexpr std::size_t kKqMicCopies = 19;
constexpr OldRecordMap kWxMic{kWxMicFields, kMicCopies};
constexpr OldRecordMap kKqMic{kKqMicFields, std::span(kMicCopies).first(kKqMicCopies)};
// Offsets in the older image for ApplyRules. Byte 29 also has a plain copy to agc.on; the rule
// reads it again because it decides the SLVL.
constexpr std::size_t kOldMicAgc = 29;
constexpr std::size_t kOldMicCoarseGain = 31;
constexpr std::size_t kOldMicPaRef = 48;
constexpr std::size_t kOldMicSlvl = 61;

// A filter: the band as it stands, then the bypass byte (a rule).
constexpr OldField kFilterFields[] = {Block(sizeof(sFilterBand)), {OldFieldKind::Byte, 1}};
// The band is copied as one run of bytes, so this depends on the older band having exactly the
// layout of sFilterBand. Changing that struct would also move the bypass byte that is looked for
// behind it.
constexpr OldCopy kFilterCopies[] = {{0, 0, K::Bytes, sizeof(sFilterBand)}};
constexpr OldRecordMap kFilter{kFilterFields, kFilterCopies};
// The same number as kFilterSelect but for another buffer: this one indexes the older image, the
// other the current record.
constexpr std::size_t kOldFilterBypass = sizeof(sFilterBand);
// The document image holds the filter select right after the band.
constexpr std::size_t kFilterSelect = sizeof(sFilterBand);

constexpr OldField kRefFields[] = {Block(22)};
constexpr OldCopy kRefCopies[] = {
    {0, offsetof(sVirtualRef, name), K::Name},
    {21, offsetof(sVirtualRef, trackingOutput), K::Byte},
};
constexpr OldRecordMap kRef{kRefFields, kRefCopies};

// Processing blocks: the document record carries the client's values before Max and Min, a
// reply Max and Min right after the compressor.
constexpr OldCopy kProcBlockHeadCopies[] = {
    {0, offsetof(sProcBlock, head.name), K::Name},
    {21, offsetof(sProcBlock, head.mute), K::Byte},
    {22, offsetof(sProcBlock, head.gain), K::Word},
    {29, offsetof(sProcBlock, delaySelect), K::Byte},
    {30, offsetof(sProcBlock, compressor), K::Bytes, sizeof(sCompressor)},
};
// The three blocks end at byte 48, so the words sit at 48, 50 and 52 and the record is 54 bytes
// long. The two 4-byte blocks hold distance and temperature as floats, which need widening and so
// have no copy entry.
constexpr OldField kProcBlockFields[] = {Block(40),
                                         Block(4),
                                         Block(4),
                                         {OldFieldKind::Word, 2},
                                         {OldFieldKind::Word, 2},
                                         {OldFieldKind::Word, 2}};
// The head entries are repeated one by one because an array cannot be spliced into another array's
// initializer. An entry added to the head table has to be added here and in the reply table too.
constexpr OldCopy kProcBlockCopies[] = {
    kProcBlockHeadCopies[0],
    kProcBlockHeadCopies[1],
    kProcBlockHeadCopies[2],
    kProcBlockHeadCopies[3],
    kProcBlockHeadCopies[4],
    {50, offsetof(sProcBlock, head.maxGain), K::Word},
    {52, offsetof(sProcBlock, head.minGain), K::Word},
    // DelayUnits follows the record and the two doubles in the document image.
    {48, sizeof(sProcBlock) + 2 * sizeof(double), K::Word},
};
// A reply is 44 bytes long. Its Max and Min occupy bytes 40 to 43, where the document layout has
// the distance, so the two maps cannot be exchanged.
constexpr OldField kProcBlockReplyFields[] = {
    Block(40), {OldFieldKind::Word, 2}, {OldFieldKind::Word, 2}};
constexpr OldCopy kProcBlockReplyCopies[] = {
    kProcBlockHeadCopies[0],
    kProcBlockHeadCopies[1],
    kProcBlockHeadCopies[2],
    kProcBlockHeadCopies[3],
    kProcBlockHeadCopies[4],
    {40, offsetof(sProcBlock, head.maxGain), K::Word},
    {42, offsetof(sProcBlock, head.minGain), K::Word},
};
constexpr OldRecordMap kProcBlock{kProcBlockFields, kProcBlockCopies};
constexpr OldRecordMap kProcBlockReply{kProcBlockReplyFields, kProcBlockReplyCopies};
constexpr std::size_t kOldProcDelay = 27;
constexpr std::size_t kOldProcDistance = 40;
constexpr std::size_t kOldProcTemperature = 44;

constexpr OldField kSigGenFields[] = {Block(10), Block(4)};
// The type at byte 10 is the first byte of the second block. The enable flag has a Zero entry, so
// the generator's on state is not taken from the older record.
constexpr OldCopy kSigGenCopies[] = {
    {0, offsetof(sSigGen, channel), K::Byte},
    {1, offsetof(sSigGen, group), K::Byte},
    {4, offsetof(sSigGen, amplitude), K::Word},
    {6, offsetof(sSigGen, frequency), K::Long},
    {10, offsetof(sSigGen, type), K::Byte},
    {0, offsetof(sSigGen, enable), K::Zero},
};
constexpr OldRecordMap kSigGen{kSigGenFields, kSigGenCopies};

constexpr OldField kKspanFields[] = {Block(43), {OldFieldKind::Byte, 1}};
// Each name has 21 bytes, 0 to 20 and 21 to 41, which puts the reference source at byte 42 and its
// group at 43, the single Byte field. The audio and reference maps share this field table and
// differ only in what they copy.
constexpr OldCopy kKspanAudioCopies[] = {
    {0, offsetof(sEAudioChannel, name), K::Name},
    {21, offsetof(sEAudioChannel, outputName), K::Name},
};
constexpr OldCopy kKspanRefCopies[] = {
    {42, offsetof(sERefChannel, outputRef), K::Byte},
    {43, offsetof(sERefChannel, outputRefGroup), K::Byte},
};
constexpr OldRecordMap kKspanAudio{kKspanFields, kKspanAudioCopies};
constexpr OldRecordMap kKspanRef{kKspanFields, kKspanRefCopies};

// Telephone receive channels: the Plux record (kind 26) lacks the gain and the fields from NC
// on.
constexpr OldField kTelcoRx26Fields[] = {Block(88)};
constexpr OldField kTelcoRx31Fields[] = {Block(96)};
// Without the two gain bytes, everything from taMode to dtmfLevel sits two bytes lower than in the
// kind 31 table: taMode is at 22 instead of 24, dtmfLevel at 86 instead of 88. Gain, NC and the
// gain limits have no entry, so this table does not write them.
constexpr OldCopy kTelcoRx26Copies[] = {
    {0, offsetof(sTelcoRx, head.name), K::Name},
    {21, offsetof(sTelcoRx, head.mute), K::Byte},
    {22, offsetof(sTelcoRx, taMode), K::Byte},
    {23, offsetof(sTelcoRx, autoAnswer), K::Byte},
    {24, offsetof(sTelcoRx, autoDisconnect), K::Byte},
    {25, offsetof(sTelcoRx, ringer), K::Byte},
    {26, offsetof(sTelcoRx, hookLength), K::Word},
    {28, offsetof(sTelcoRx, telcoEnable), K::Byte},
    {29, offsetof(sTelcoRx, lastNumber), K::Dial},
    {70, offsetof(sTelcoRx, levelControl), K::Byte},
    {71, offsetof(sTelcoRx, rxReduction), K::Byte},
    {77, offsetof(sTelcoRx, rxBoostLevel), K::Byte},
    {78, offsetof(sTelcoRx, rxBoostEnable), K::Byte},
    {79, offsetof(sTelcoRx, audibleConnect), K::Byte},
    {80, offsetof(sTelcoRx, audibleConnectLevel), K::Word},
    {82, offsetof(sTelcoRx, dialToneLevel), K::Word},
    {84, offsetof(sTelcoRx, ringerLevel), K::Word},
    {86, offsetof(sTelcoRx, dtmfLevel), K::Word},
};
// A field that both kinds hold needs an entry in both tables, since the shift rules out sharing a
// prefix as the inputs and microphones do. The last word, minGain at 94, ends exactly at the
// record's 96 bytes.
constexpr OldCopy kTelcoRx31Copies[] = {
    {0, offsetof(sTelcoRx, head.name), K::Name},
    {21, offsetof(sTelcoRx, head.mute), K::Byte},
    {22, offsetof(sTelcoRx, head.gain), K::Word},
    {24, offsetof(sTelcoRx, taMode), K::Byte},
    {25, offsetof(sTelcoRx, autoAnswer), K::Byte},
    {26, offsetof(sTelcoRx, autoDisconnect), K::Byte},
    {27, offsetof(sTelcoRx, ringer), K::Byte},
    {28, offsetof(sTelcoRx, hookLength), K::Word},
    {30, offsetof(sTelcoRx, telcoEnable), K::Byte},
    {31, offsetof(sTelcoRx, lastNumber), K::Dial},
    {72, offsetof(sTelcoRx, levelControl), K::Byte},
    {73, offsetof(sTelcoRx, rxReduction), K::Byte},
    {79, offsetof(sTelcoRx, rxBoostLevel), K::Byte},
    {80, offsetof(sTelcoRx, rxBoostEnable), K::Byte},
    {81, offsetof(sTelcoRx, audibleConnect), K::Byte},
    {82, offsetof(sTelcoRx, audibleConnectLevel), K::Word},
    {84, offsetof(sTelcoRx, dialToneLevel), K::Word},
    {86, offsetof(sTelcoRx, ringerLevel), K::Word},
    {88, offsetof(sTelcoRx, dtmfLevel), K::Word},
    {90, offsetof(sTelcoRx, nc), K::Byte},
    {91, offsetof(sTelcoRx, ncSel), K::Byte},
    {92, offsetof(sTelcoRx, head.maxGain), K::Word},
    {94, offsetof(sTelcoRx, head.minGain), K::Word},
};
constexpr OldRecordMap kTelcoRx26{kTelcoRx26Fields, kTelcoRx26Copies};
constexpr OldRecordMap kTelcoRx31{kTelcoRx31Fields, kTelcoRx31Copies};

// Telephone transmit channels: the Plux record (kind 27) holds name and mute, the others the
// older output layout (kind 11).
constexpr OldField kTelcoTx27Fields[] = {Block(24)};
constexpr OldField kTelcoTx11Fields[] = {Block(27), Block(4)};
// The first two entries must remain name and mute, the only ones the 24-byte Plux record uses. In
// the longer layout minGain at 29 ends at 27 + 4 = 31 bytes.
constexpr OldCopy kTelcoTxCopies[] = {
    {0, offsetof(sTelcoTx, head.name), K::Name},
    {21, offsetof(sTelcoTx, head.mute), K::Byte},
    {22, offsetof(sTelcoTx, head.gain), K::Word},
    {24, offsetof(sTelcoTx, nom), K::Byte},
    {27, offsetof(sTelcoTx, head.maxGain), K::Word},
    {29, offsetof(sTelcoTx, head.minGain), K::Word},
};
constexpr std::size_t kTelcoTx27Copies = 2;
constexpr OldRecordMap kTelcoTx27{kTelcoTx27Fields,
                                  std::span(kTelcoTxCopies).first(kTelcoTx27Copies)};
constexpr OldRecordMap kTelcoTx11{kTelcoTx11Fields, kTelcoTxCopies};

constexpr OldField kMixerFields[] = {Block(24)};
// The byte copied to maxMics is provisional: CQfsConvertMixer::ApplyRules may replace it,
// depending on the unit model.
constexpr OldCopy kMixerCopies[] = {
    {0, offsetof(sGatingGroup, name), K::Name},
    {21, offsetof(sGatingGroup, firstMicPriority), K::Byte},
    {22, offsetof(sGatingGroup, lastMicMode), K::Byte},
    {23, offsetof(sGatingGroup, maxMics), K::Byte},
    {0, offsetof(sGatingGroup, mode), K::Zero},
};
constexpr OldRecordMap kMixer{kMixerFields, kMixerCopies};
constexpr std::uint8_t kMerqMaxMics = 4;

// Tests a range of enumerators, so it depends on their order: a model placed between these two
// counts as a Wx unit and gets the Wx importers.
bool IsWxUnit(eObjectType unitModel) {
    return unitModel >= ID_QVXTykUnit && unitModel <= ID_QVXWyzUnit;
}

// Widens the value to a double and copies it bytewise, since the offset need not be aligned. A
// value that does not fit is dropped without an error. Testing `at` first keeps the subtraction
// from wrapping when the offset lies beyond the record.
void PutDouble(std::span<std::uint8_t> record, std::size_t at, float value) {
    const double wide = value;
    if (at <= record.size() && sizeof(wide) <= record.size() - at) {
        std::memcpy(record.data() + at, &wide, sizeof(wide));
    }
}

}  // namespace

CQfsConvertWxInput::CQfsConvertWxInput() : CQfsConvertRecord(kWxInput) {}

CQfsConvertKqInput::CQfsConvertKqInput() : CQfsConvertRecord(kKqInput) {}

// Reads the older values from the image, not from the record, so the results do not depend on what
// the copies have written.
void CQfsConvertMic::ApplyRules(std::span<std::uint8_t> record) const {
    constexpr std::uint8_t kCoarse56 = 56;
    constexpr std::uint8_t kCoarse28 = 28;
    // Codes 1 and 2 become the values 56 and 28; any other value, 0 included, is kept as it is.
    // Reencode in qfs_convert_controls.cpp makes the same change for stored commands, so the two
    // have to agree.
    switch (Byte(kOldMicCoarseGain)) {
        case 1:
            Put(record, offsetof(sMic, coarseGain), kCoarse56);
            break;
        case 2:
            Put(record, offsetof(sMic, coarseGain), kCoarse28);
            break;
        default:
            Put(record, offsetof(sMic, coarseGain), Byte(kOldMicCoarseGain));
            break;
    }
    // The older software numbered outputs, bus references and virtual references in one row.
    constexpr std::uint8_t kAfterBusRefs = 16;
    constexpr std::uint8_t kAfterOutputs = 12;
    const std::uint8_t reference = Byte(kOldMicPaRef);
    std::uint8_t channel = reference;
    std::uint8_t group = grp_O;
    // The larger limit is tested first because a number above 16 is also above 12. Number 12 stays
    // output 12, 14 becomes channel 14 - 12 = 2 of grp_A, and 18 becomes channel 18 - 16 = 2 of
    // grp_V. Zero stays channel 0 of grp_O.
    if (reference > kAfterBusRefs) {
        channel = reference - kAfterBusRefs;
        group = grp_V;
    } else if (reference > kAfterOutputs) {
        channel = reference - kAfterOutputs;
        group = grp_A;
    }
    Put(record, offsetof(sMic, paRefChannel), channel);
    Put(record, offsetof(sMic, paRefGroup), group);
    // The flag also keeps this rule away from Kq records, whose 55 bytes do not reach byte 61.
    // With AGC on the SLVL is stored as 0; with AGC off the older value is taken.
    if (m_withAgc) {
        Put(record, offsetof(sMic, slvl), Byte(kOldMicAgc) != 0 ? 0 : Byte(kOldMicSlvl));
    }
}

CQfsConvertWxMic::CQfsConvertWxMic() : CQfsConvertMic(kWxMic, true) {}

CQfsConvertKqMic::CQfsConvertKqMic() : CQfsConvertMic(kKqMic, false) {}

CQfsConvertFilter::CQfsConvertFilter() : CQfsConvertRecord(kFilter) {}

// Inverts the byte: bypass 0 gives select 1, and any other bypass value gives select 0.
void CQfsConvertFilter::ApplyRules(std::span<std::uint8_t> record) const {
    Put(record, kFilterSelect, Byte(kOldFilterBypass) == 0 ? 1 : 0);
}

CQfsConvertRefChannel::CQfsConvertRefChannel() : CQfsConvertRecord(kRef) {}

// The flag picks the map and is also kept, because ApplyRules has to know which layout the bytes
// after the first 40 follow.
CQfsConvertProcBlock::CQfsConvertProcBlock(bool reply)
    : CQfsConvertRecord(reply ? kProcBlockReply : kProcBlock), m_reply(reply) {}

// Both layouts have the delay at byte 27, so the limit applies before the reply case leaves. A
// larger value is stored as kMaxDelay rather than rejected.
void CQfsConvertProcBlock::ApplyRules(std::span<std::uint8_t> record) const {
    Put16(record,
          offsetof(sProcBlock, delay),
          std::min<std::uint16_t>(Word(kOldProcDelay), proc_block_record::kMaxDelay));
    // In a reply, bytes 40 to 43 are Max and Min and nothing follows them, so reading floats there
    // would give nonsense.
    if (m_reply) {
        return;
    }
    // Rebuilds a 32-bit float from two 16-bit words, low word first. Words 0x0000 and 0x3F80 give
    // the bits 0x3F800000, which is 1.0. The high word is widened before the shift so that its top
    // bit stays in an unsigned value, and memcpy takes over the bits without converting the
    // number.
    auto single = [this](std::size_t at) {
        const std::uint32_t bits = Word(at) | (std::uint32_t{Word(at + 2)} << 16);
        float value = 0;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    };
    // The doubles follow sProcBlock directly and DelayUnits comes after both, as its copy entry
    // assumes. A record no longer than sProcBlock receives neither of them.
    PutDouble(record, sizeof(sProcBlock), single(kOldProcDistance));
    PutDouble(record, sizeof(sProcBlock) + sizeof(double), single(kOldProcTemperature));
}

CQfsConvertSignalGenerator::CQfsConvertSignalGenerator() : CQfsConvertRecord(kSigGen) {}

CQfsConvertKspan::CQfsConvertKspan(bool reference)
    : CQfsConvertRecord(reference ? kKspanRef : kKspanAudio), m_reference(reference) {}

// The copy table leaves the reference name out because it depends on the data: a zero first byte
// means an empty older name, and the name already in the record then stays. The audio side copies
// its names through its table and does nothing here.
void CQfsConvertKspan::ApplyRules(std::span<std::uint8_t> record) const {
    constexpr OldCopy kRefName{0, offsetof(sERefChannel, name), K::Name};
    if (m_reference && Byte(0) != 0) {
        const OldCopy copies[] = {kRefName};
        CopyAll(copies, record);
    }
}

// The unit model alone decides the layout; the record's own kind is not looked at here. The model
// passed in must therefore be that of the unit that the record belongs to.
CQfsConvertTelcoRX::CQfsConvertTelcoRX(eObjectType unitModel)
    : CQfsConvertRecord(unitModel == ID_QVXWyzUnit ? kTelcoRx26 : kTelcoRx31) {}

CQfsConvertTelcoTX::CQfsConvertTelcoTX(eObjectType unitModel)
    : CQfsConvertRecord(unitModel == ID_QVXWyzUnit ? kTelcoTx27 : kTelcoTx11) {}

CQfsConvertMixer::CQfsConvertMixer(eObjectType unitModel)
    : CQfsConvertRecord(kMixer), m_unitModel(unitModel) {}

// Has to run after the table's copies, because it overwrites the maxMics byte they store. On
// ID_QVXTykUnit a count of 4 is kept and 5 becomes 0; other models keep their count.
void CQfsConvertMixer::ApplyRules(std::span<std::uint8_t> record) const {
    constexpr std::size_t kOldMaxMics = 23;
    if (m_unitModel == ID_QVXTykUnit && Byte(kOldMaxMics) > kMerqMaxMics) {
        Put(record, offsetof(sGatingGroup, maxMics), 0);
    }
}

// The objects' importers.

std::unique_ptr<CQfsBase> CCOMQVXInput::CreateImporter(const mem::CMemObj& record) {
    if (IsWxUnit(GetUnitModel())) {
        return qfs::ReadOlder<CQfsConvertWxInput>(record);
    }
    if (GetUnitModel() == ID_DovranceMorkUnit) {
        return qfs::ReadOlder<CQfsConvertKqInput>(record);
    }
    // A unit that is neither Wx nor Kq has no older input layout here, so the caller gets null and
    // must be ready for it. The microphones behave the same way.
    return nullptr;
}

std::unique_ptr<CQfsBase> CCOMQVXMIC::CreateImporter(const mem::CMemObj& record) {
    if (IsWxUnit(GetUnitModel())) {
        return qfs::ReadOlder<CQfsConvertWxMic>(record);
    }
    if (GetUnitModel() == ID_DovranceMorkUnit) {
        return qfs::ReadOlder<CQfsConvertKqMic>(record);
    }
    return nullptr;
}

std::unique_ptr<CQfsBase> CCOMQVXFilter::CreateImporter(const mem::CMemObj& record) {
    return qfs::ReadOlder<CQfsConvertFilter>(record);
}

std::unique_ptr<CQfsBase> CCOMQVXVirtualRef::CreateImporter(const mem::CMemObj& record) {
    return qfs::ReadOlder<CQfsConvertRefChannel>(record);
}

std::unique_ptr<CQfsBase> CCOMQVXProcBlock::CreateImporter(const mem::CMemObj& record) {
    // A stored record uses the document layout, hence false; only ConvertOldRecord builds the
    // importer for a reply.
    return qfs::ReadOlder<CQfsConvertProcBlock>(record, false);
}

std::unique_ptr<CQfsBase> CCOMQVXSignalGenerator::CreateImporter(const mem::CMemObj& record) {
    return qfs::ReadOlder<CQfsConvertSignalGenerator>(record);
}

// This and the reference channel's CreateImporter read the same older layout; the flag decides
// which half of it each object takes.
std::unique_ptr<CQfsBase> CCOMQVXEAudioChannel::CreateImporter(const mem::CMemObj& record) {
    return qfs::ReadOlder<CQfsConvertKspan>(record, false);
}

std::unique_ptr<CQfsBase> CCOMQVXERefChannel::CreateImporter(const mem::CMemObj& record) {
    return qfs::ReadOlder<CQfsConvertKspan>(record, true);
}

std::unique_ptr<CQfsBase> CCOMQVXTelcoRX::CreateImporter(const mem::CMemObj& record) {
    return qfs::ReadOlder<CQfsConvertTelcoRX>(record, GetUnitModel());
}

std::unique_ptr<CQfsBase> CCOMQVXTelcoTX::CreateImporter(const mem::CMemObj& record) {
    return qfs::ReadOlder<CQfsConvertTelcoTX>(record, GetUnitModel());
}

std::unique_ptr<CQfsBase> CCOMQVXGatingGroup::CreateImporter(const mem::CMemObj& record) {
    return qfs::ReadOlder<CQfsConvertMixer>(record, GetUnitModel());
}

// Handles a block's reply in the older layout and reports whether the record was filled.
bool CCOMQVXProcBlock::ConvertOldRecord(const std::vector<std::uint8_t>& data,
                                        std::span<std::uint8_t> record) {
    CQfsConvertProcBlock importer(true);
    importer.ConvertFromBuffer(data.data(), data.size());
    // The completeness test comes first, so a reply that was cut short returns false before
    // ApplyTo can write part of it into the record.
    return !importer.IsIncomplete() && importer.ApplyTo(record);
}
