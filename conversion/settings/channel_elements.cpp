// The element lists of the channel classes and of the records they nest.

#include <cstring>
#include <vector>

#include "conversion/settings/amplifier.h"
#include "conversion/settings/element_forms.h"
#include "conversion/settings/expansion_channels.h"
#include "conversion/settings/input_channels.h"
#include "conversion/settings/output_channels.h"
#include "conversion/settings/record_label.h"
#include "conversion/settings/settings_writer.h"
#include "conversion/settings/telephone.h"

namespace Settings {

namespace {

using boost::serialization::make_nvp;

// The count numbers of the packed array at offset of record; an array of a packed record may
// not even be bound by reference.
template <typename T, typename R>
std::vector<T> Numbers(const R& record, std::size_t offset, std::size_t bytes) {
    // bytes must be a whole multiple of sizeof(T), because the copy below writes exactly that many
    // bytes into room for bytes / sizeof(T) numbers. Twelve bytes read as std::int32_t give 3
    // numbers, and 0 bytes give an empty vector.
    std::vector<T> numbers(bytes / sizeof(T));
    // Copying bytes works at any offset, even one where a T would be misaligned. The numbers keep
    // the byte order they have in memory.
    std::memcpy(numbers.data(), record::AsBytes(record).data() + offset, bytes);
    return numbers;
}

// Wraps the bare record in CDataBaseInfo, which supplies the element list and the class version
// 200 from class_versions.h. The record is copied in, so the caller's stays untouched.
void PutDataBase(CXmlArchive& archive, const sIOSubRecord& io) {
    CDataBaseInfo dataBase;
    dataBase.Record = io;
    archive << make_nvp("DataBase", dataBase);
}

// agc is const, while the serialize overload for it further down takes a non-const reference; the
// local copy gives the archive an object it can bind to.
void PutAgc(CXmlArchive& archive, const sAGCSubRecord& agc) {
    fw::_SAgc copy = agc;
    archive << make_nvp("AGCValues", copy);
}

// Works on a copy for the same reason as PutAgc. Processing channels and power amplifiers both
// nest their compressor through this function, so a change here alters both elements.
void PutCompressor(CXmlArchive& archive, const sCompressor& compressor) {
    fw::_SCompressor copy = compressor;
    archive << make_nvp("Compressor", copy);
}

// These four values are members of the channel class and not of its Record, so the callers pass
// *this. Both call it last, after the record's own fields.
void PutDelayDisplay(CXmlArchive& archive, CDelayMembers& delay) {
    archive << make_nvp("UnitDistance", delay.UnitDistance);
    archive << make_nvp("Temperature", delay.Temperature);
    archive << make_nvp("DelayUnits", delay.DelayUnits);
    archive << make_nvp("Filter", delay.Filter);
}

// The one element list behind both CVirtualReference and CPAVirtualReference; an element added
// here appears in both.
void PutVirtualReference(CXmlArchive& archive, const sVirtualRef& ref) {
    Put(archive, "Size", ref.size);
    Put(archive, "Label", Label(ref));
    Put(archive, "Output", ref.trackingOutput);
}

}  // namespace

// Has external linkage, unlike the helpers above. The channel classes here that use it call it
// first, so these six elements open their lists, ahead of anything specific to the class.
void PutChannelHead(CXmlArchive& archive, const sChannelHead& head) {
    Put(archive, "Size", head.size);
    Put(archive, "Label", Label(head));
    Put(archive, "Mute", head.mute);
    Put(archive, "Gain", head.gain);
    // Max comes before Min here, whereas CMultiChannel writes Min before Max. The call order is
    // the order in the document.
    Put(archive, "Max", head.maxGain);
    Put(archive, "Min", head.minGain);
}

// An unqualified call with a CXmlArchive argument also searches namespace Settings, so this free
// overload is found even if the record is declared elsewhere.
void serialize(CXmlArchive& archive, sAGCSubRecord& agc, unsigned int /*version*/) {
    Put(archive, "Enable", agc.on);
    Put(archive, "Threshold", agc.threshold);
    Put(archive, "Target", agc.target);
    Put(archive, "Attack", agc.attack);
    // The element called Gain is filled from maxGain.
    Put(archive, "Gain", agc.maxGain);
}

// Receives the copy made by PutCompressor, so nothing done to the argument here would reach the
// channel's own record.
void serialize(CXmlArchive& archive, sCompressor& compressor, unsigned int /*version*/) {
    Put(archive, "Group", compressor.group);
    Put(archive, "Select", compressor.select);
    Put(archive, "Threshold", compressor.threshold);
    Put(archive, "Ratio", compressor.ratio);
    Put(archive, "Gain", compressor.gain);
    Put(archive, "Attack", compressor.attack);
    Put(archive, "Release", compressor.release);
}

void CDataBaseInfo::serialize(CXmlArchive& archive, unsigned int /*version*/) {
    Put(archive, "Type", Record.extType);
    Put(archive, "SubType", Record.extSubType);
    // The texts are picked by byte offset, as Numbers picks its arrays. The lengths are literals,
    // 17 for three of them and 20 for SerialNo, so a resized record field needs its number changed
    // here by hand.
    Put(archive, "Name", WideField(Record, offsetof(sIOSubRecord, extName), 17));
    Put(archive, "Manufacturer", WideField(Record, offsetof(sIOSubRecord, extManufacturer), 17));
    Put(archive, "Model", WideField(Record, offsetof(sIOSubRecord, extModel), 17));
    Put(archive, "SerialNo", WideField(Record, offsetof(sIOSubRecord, extSerialNo), 20));
}

// Level is filled from gainSlope and Select from enabled. Filtsel is a member of the class beside
// Record, so it has to be set separately from the record.
void CFilter::serialize(CXmlArchive& archive, unsigned int /*version*/) {
    Put(archive, "Frequency", Record.frequency);
    Put(archive, "Level", Record.gainSlope);
    Put(archive, "Bandwidth", Record.bandwidth);
    Put(archive, "Type", Record.type);
    Put(archive, "Select", Record.enabled);
    Put(archive, "Filtsel", Filtsel);
}

// The record nests a whole line input as Record.line, so the first three calls produce the same
// elements as CLineInput; the microphone's own settings follow.
void CMicrophone::serialize(CXmlArchive& archive, unsigned int /*version*/) {
    PutChannelHead(archive, Record.line.head);
    PutDataBase(archive, Record.line.io);
    PutAgc(archive, Record.line.agc);
    // The strings are the document's names and often differ from the field names, as PP does from
    // phantomPower. Renaming a field leaves the document unchanged; changing a string does not.
    Put(archive, "PP", Record.phantomPower);
    Put(archive, "Chairman", Record.chairman);
    Put(archive, "GRatio", Record.gateRatio);
    Put(archive, "GMode", Record.gatingMode);
    Put(archive, "GHold", Record.holdTime);
    Put(archive, "OFFA", Record.offAttenuation);
    Put(archive, "Decay", Record.decayRate);
    Put(archive, "MixerSelect", Record.mixerSelect);
    Put(archive, "AmbientLevel", Record.ambientLevel);
    Put(archive, "AdaptiveAmbient", Record.adaptiveAmbient);
    Put(archive, "RefSelectChannel", Record.paRefChannel);
    Put(archive, "RefSelectGroup", Record.paRefGroup);
    Put(archive, "PAAdaptMode", Record.paAdaptiveMode);
    Put(archive, "GOver", Record.gateOverride);
    Put(archive, "SpeechLvl", Record.slvl);
    Put(archive, "EchoCancel", Record.aec);
    Put(archive, "NLP", Record.nlp);
    Put(archive, "NC", Record.ncDepth);
    Put(archive, "NCSel", Record.ncSelect);
    Put(archive, "PushToTalk", Record.pushToTalk);
    Put(archive, "PTTThreshold", Record.pttThreshold);
    Put(archive, "CoarseGain", Record.coarseGain);
    // Filter belongs to the class and not to Record, so it is written as a nested object after the
    // last record field.
    archive << make_nvp("Filter", Filter);
}

// CMicrophone repeats this sequence from its nested line record; keep the two in step when an
// element is added.
void CLineInput::serialize(CXmlArchive& archive, unsigned int /*version*/) {
    PutChannelHead(archive, Record.head);
    PutDataBase(archive, Record.io);
    PutAgc(archive, Record.agc);
}

// Takes the head and the DataBase element as a line input does, but has NOM where that one has the
// AGC values.
void COutput::serialize(CXmlArchive& archive, unsigned int /*version*/) {
    PutChannelHead(archive, Record.head);
    PutDataBase(archive, Record.io);
    Put(archive, "NOM", Record.nom);
}

// Record is passed whole, since here it serves as the channel head itself and has no further
// fields to write.
void CFader::serialize(CXmlArchive& archive, unsigned int /*version*/) {
    PutChannelHead(archive, Record);
}

void CProcessingChannel::serialize(CXmlArchive& archive, unsigned int /*version*/) {
    PutChannelHead(archive, Record.head);
    Put(archive, "Delay", Record.delay);
    Put(archive, "DelaySel", Record.delaySelect);
    PutCompressor(archive, Record.compressor);
    // Delay and DelaySel above come from the record; what this call adds comes from the object's
    // delay members.
    PutDelayDisplay(archive, *this);
}

void CVirtualReference::serialize(CXmlArchive& archive, unsigned int /*version*/) {
    PutVirtualReference(archive, Record);
}

void CPAVirtualReference::serialize(CXmlArchive& archive, unsigned int /*version*/) {
    PutVirtualReference(archive, Record);
}

void CPowerAmp::serialize(CXmlArchive& archive, unsigned int /*version*/) {
    // A const view of the record, which only shortens the long list below; no copy is made.
    const fw::_SPowerAmp& r = Record;
    PutChannelHead(archive, r.head);
    PutDataBase(archive, r.dataBase);
    Put(archive, "NOM", r.nom);
    Put(archive, "AdaptVolSel", r.adaptVolSel);
    Put(archive, "AdaptVolThresh", r.adaptVolThresh);
    Put(archive, "AdaptVolGain", r.adaptVolGain);
    Put(archive, "AdaptVolRatio", r.adaptVolRatio);
    Put(archive, "FeedbackSel", r.feedbackSel);
    Put(archive, "FeedbackMode", r.feedbackMode);
    Put(archive, "FeedbackNodesFixed", r.feedbackNodesFixed);
    Put(archive, "FeedbackRingSel", r.feedbackRingSel);
    Put(archive, "FeedbackBandW", r.feedbackBandW);
    Put(archive, "FeedbackDepth", r.feedbackDepth);
    Put(archive, "FeedbackGain", r.feedbackGain);
    // The number type is stated by hand and must match the array's. Reading 16-bit entries as
    // std::int32_t would halve the count and merge neighbours in pairs. sizeof does not evaluate
    // its operand, so it binds no reference to the packed array.
    Put(archive,
        "FeedbackFixedNodeFrequency",
        Numbers<std::int32_t>(r,
                              offsetof(fw::_SPowerAmp, feedbackFixedNodeFrequency),
                              sizeof r.feedbackFixedNodeFrequency));
    // The depths are 16-bit numbers, unlike the 32-bit frequencies above.
    Put(archive,
        "FeedbackFixedNodeDepth",
        Numbers<std::int16_t>(
            r, offsetof(fw::_SPowerAmp, feedbackFixedNodeDepth), sizeof r.feedbackFixedNodeDepth));
    Put(archive, "FeedbackFixedNodesActive", r.feedbackFixedNodesActive);
    Put(archive, "SoundMaskSel", r.soundMaskSel);
    Put(archive, "SoundMaskMode", r.soundMaskMode);
    Put(archive, "SoundMaskLevel", r.soundMaskLevel);
    Put(archive, "SoundMaskTimer", r.soundMaskTimer);
    Put(archive, "NoiseGateSel", r.noiseGateSel);
    Put(archive, "NoiseGateMode", r.noiseGateMode);
    Put(archive, "NoiseGateThreshold", r.noiseGateThreshold);
    Put(archive, "NoiseGateTimer", r.noiseGateTimer);
    Put(archive, "NoiseGateFilter", r.noiseGateFilter);
    PutCompressor(archive, r.compressor);
    Put(archive, "CompDelaySel", r.compDelaySel);
    Put(archive, "CompDelay", r.compDelay);
    Put(archive, "AudioDelaySel", r.audioDelaySel);
    Put(archive, "AudioDelay", r.audioDelay);
    Put(archive, "EqSel", r.eqSel);
    // The whole field is copied as one run of bytes, so it comes out as a flat list of 16-bit
    // numbers whatever inner grouping it has.
    Put(archive,
        "EqFilter",
        Numbers<std::int16_t>(r, offsetof(fw::_SPowerAmp, eqFilter), sizeof r.eqFilter));
    Put(archive, "Polarity", r.polarity);
    Put(archive, "LimiterSel", r.limiterSel);
    Put(archive, "LimiterThreshold", r.limiterThreshold);
    Put(archive, "SoftClipSel", r.softClipSel);
    Put(archive, "Impedance", r.impedance);
    PutDelayDisplay(archive, *this);
}

// Does not use PutChannelHead: there is no Label, GroupType and Channels follow Size, and Min
// precedes Max.
void CMultiChannel::serialize(CXmlArchive& archive, unsigned int /*version*/) {
    Put(archive, "Size", Record.size);
    Put(archive, "GroupType", Record.groupType);
    Put(archive, "Channels", Record.channels);
    Put(archive, "Mute", Record.mute);
    Put(archive, "Gain", Record.gain);
    Put(archive, "Min", Record.min);
    Put(archive, "Max", Record.max);
}

void CEbusAudioChannel::serialize(CXmlArchive& archive, unsigned int /*version*/) {
    Put(archive, "Size", Record.size);
    // Both names go under a single Label element, the record's label first and outputName second.
    // A named array is needed because make_nvp refers to an existing object.
    std::u16string labels[] = {Label(Record),
                               WideField(Record, offsetof(sEAudioChannel, outputName), 17)};
    archive << make_nvp("Label", labels);
}

// RefChannel and RefGroup together name the reference and are filled from outputRef and
// outputRefGroup.
void CEbusReferenceChannel::serialize(CXmlArchive& archive, unsigned int /*version*/) {
    Put(archive, "Size", Record.size);
    Put(archive, "Label", Label(Record));
    Put(archive, "RefChannel", Record.outputRef);
    Put(archive, "RefGroup", Record.outputRefGroup);
}

// Writes the record as it stands, without checking it; IsValid is a separate call left to the
// caller.
void CGatingGroup::serialize(CXmlArchive& archive, unsigned int /*version*/) {
    Put(archive, "Size", Record.size);
    Put(archive, "Label", Label(Record));
    Put(archive, "FirstMicPriority", Record.firstMicPriority);
    Put(archive, "LastMic", Record.lastMicMode);
    Put(archive, "MaxMics", Record.maxMics);
    Put(archive, "Mode", Record.mode);
}

void CTelcoRx::serialize(CXmlArchive& archive, unsigned int /*version*/) {
    const sTelcoRx& r = Record;
    PutChannelHead(archive, r.head);
    Put(archive, "TAMode", r.taMode);
    Put(archive, "AutoAnswer", r.autoAnswer);
    Put(archive, "AARings", r.autoAnswerRings);
    Put(archive, "RingerSel", r.ringerSel);
    Put(archive, "RingerEnable", r.ringer);
    Put(archive, "AutoDisconnect", r.autoDisconnect);
    Put(archive, "HookLength", r.hookLength);
    // LastSpeedDial takes its value from the field named unused, so that field cannot be dropped
    // from the record without touching this element.
    Put(archive, "LastSpeedDial", r.unused);
    Put(archive, "TelcoEnable", r.telcoEnable);
    // The two phone numbers go through PutText, as the phone book's number does, and not through
    // Put like the numeric fields.
    PutText(archive, "LastNumber", r.lastNumber);
    Put(archive, "LevelControl", r.levelControl);
    PutText(archive, "LocalNumber", r.localNumber);
    Put(archive, "Vorellphase", r.vorellphase);
    Put(archive, "RXReduct", r.rxReduction);
    Put(archive, "RXBoost", r.rxBoostLevel);
    Put(archive, "RXBoostEn", r.rxBoostEnable);
    Put(archive, "AConn", r.audibleConnect);
    Put(archive, "AConnLvl", r.audibleConnectLevel);
    Put(archive, "DToneLvl", r.dialToneLevel);
    Put(archive, "RingerLvl", r.ringerLevel);
    Put(archive, "DTMFLvl", r.dtmfLevel);
    Put(archive, "NC", r.nc);
    Put(archive, "NCSel", r.ncSel);
    // The three ring values are members of the class, not of the record r, so copying a record
    // alone does not carry them along.
    Put(archive, "RingCadence", RingCadence);
    Put(archive, "RingOnTime", RingOnTime);
    Put(archive, "RingOffTime", RingOffTime);
}

// The same list as COutput without the DataBase element.
void CTransmitChannel::serialize(CXmlArchive& archive, unsigned int /*version*/) {
    PutChannelHead(archive, Record.head);
    Put(archive, "NOM", Record.nom);
}

// Explicit instantiations emit the root writers for these seven classes in this translation unit.
// Classes such as CPowerAmp and CMultiChannel have an element list above but get no root writer
// here.
template void WriteRootElement(CXmlArchive&, const char*, const CFader&);
template void WriteRootElement(CXmlArchive&, const char*, const CLineInput&);
template void WriteRootElement(CXmlArchive&, const char*, const CMicrophone&);
template void WriteRootElement(CXmlArchive&, const char*, const COutput&);
template void WriteRootElement(CXmlArchive&, const char*, const CProcessingChannel&);
template void WriteRootElement(CXmlArchive&, const char*, const CTelcoRx&);
template void WriteRootElement(CXmlArchive&, const char*, const CTelcoTx&);

}  // namespace Settings
