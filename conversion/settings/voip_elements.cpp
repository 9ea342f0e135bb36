// The element lists of the Nirv model's VoIP classes.

#include <algorithm>

#include "conversion/settings/element_forms.h"
#include "conversion/settings/voip.h"

namespace Settings {

namespace {

using boost::serialization::make_nvp;

}  // namespace

// Writes the record as child elements, in the order of the calls. The quoted names reach the
// document as given, so renaming a member leaves the document alone, while changing a string or
// moving a call alters it. boost calls serialize even on an object handed over as const, as
// WriteRootElement does, so the body must only read. The reserved bytes get no element, and
// version does not affect the list.
void CVoipRx::serialize(CXmlArchive& archive, unsigned int /*version*/) {
    const fw::_SVoipRx& r = Record;
    PutChannelHead(archive, r.head);
    Put(archive, "AutoAnswer", r.autoAnswer);
    Put(archive, "AARings", r.aaRings);
    Put(archive, "RingerSel", r.ringerSel);
    Put(archive, "RingerEnable", r.ringerEnable);
    Put(archive, "HookLength", r.hookLength);
    Put(archive, "LastSpeedDial", r.lastSpeedDial);
    Put(archive, "VoipEnable", r.voipEnable);
    PutText(archive, "LastNumber", r.lastNumber);
    Put(archive, "LevelControl", r.levelControl);
    PutText(archive, "LocalNumber", r.localNumber);
    Put(archive, "Vorellphase", r.vorellphase);
    Put(archive, "AConn", r.aConn);
    Put(archive, "AConnLvl", r.aConnLvl);
    Put(archive, "DToneLvl", r.dToneLvl);
    Put(archive, "RingerLvl", r.ringerLvl);
    Put(archive, "DTMFLvl", r.dtmfLvl);
    Put(archive, "NC", r.nc);
    Put(archive, "NCSel", r.ncSel);
    PutText(archive, "TransferNumber", r.transferNumber);
    PutText(archive, "ConferenceNumber", r.conferenceNumber);
}

// Takes the codecs from CodecPriority and the other values from Record, so a change made in
// Record.codecPriority alone does not reach the document.
void CVoipCommon::serialize(CXmlArchive& archive, unsigned int /*version*/) {
    const fw::_SVoipCommon& r = Record;
    Put(archive, "Size", r.size);
    Put(archive, "SipRTCPEnable", r.sipRtcpEnable);
    Put(archive, "SipRTPBasePort", r.sipRtpBasePort);
    Put(archive, "SipReferTimeout", r.sipReferTimeout);
    Put(archive, "SipRetranTimer1", r.sipRetranTimer1);
    Put(archive, "SipRetranTimer2", r.sipRetranTimer2);
    Put(archive, "SipRetranTimer4", r.sipRetranTimer4);
    Put(archive, "SipSRTPEnable", r.sipSrtpEnable);
    Put(archive, "SipSRTPCipher", r.sipSrtpCipher);
    Put(archive, "SipSRTPMac", r.sipSrtpMac);
    Put(archive, "SipSRTPKdr", r.sipSrtpKdr);
    Put(archive, "SipSRTCPEnable", r.sipSrtcpEnable);
    Put(archive, "DTMFRelayEnable", r.dtmfRelayEnable);
    Put(archive, "DTMFPayload", r.dtmfPayload);
    // A fixed array, which the document lists without an item version.
    std::uint8_t codecs[kCodecs];
    // Both arrays have kCodecs elements, 17 from the size of the record's field, so the copy fills
    // codecs exactly and leaves no byte unset.
    std::copy(CodecPriority.begin(), CodecPriority.end(), codecs);
    // boost writes a built-in array as a count and then its items, with bytes as numbers: by
    // default 17, then 255 down to 248 and nine 0.
    archive << make_nvp("CodecPriority", codecs);
    Put(archive, "VADEnable", r.vadEnable);
    Put(archive, "AdaptiveVADEnable", r.adaptiveVadEnable);
    Put(archive, "VADThreshold", r.vadThreshold);
    Put(archive, "VADNoiseMatching", r.vadNoiseMatching);
    Put(archive, "SipSessionTimerEnable", r.sipSessionTimerEnable);
    Put(archive, "SipSessionTimer", r.sipSessionTimer);
    Put(archive, "SipMinSETimer", r.sipMinSeTimer);
    Put(archive, "SipRegistrationTimer", r.sipRegistrationTimer);
}

// The plan itself comes from DialPlanData, which has no field in fw::_SVoipDialPlan, so copying
// only the record leaves the plan behind.
void CVoipDialPlan::serialize(CXmlArchive& archive, unsigned int /*version*/) {
    const fw::_SVoipDialPlan& r = Record;
    Put(archive, "Size", r.size);
    Put(archive, "SendKey", r.sendKey);
    Put(archive, "DialTimer", r.dialTimer);
    Put(archive, "InterDigitTimer", r.interDigitTimer);
    Put(archive, "FirstDigitTimer", r.firstDigitTimer);
    Put(archive, "DialPlanMode", r.dialPlanMode);
    Put(archive, "DialPlanSource", r.dialPlanSource);
    Put(archive, "EmergExtEnable", r.emergExtEnable);
    PutText(archive, "EmergExt", r.emergExt);
    Put(archive, "ExtensionEnable", r.extensionEnable);
    Put(archive, "ExtensionLength", r.extensionLength);
    Put(archive, "LocalEnable", r.localEnable);
    PutText(archive, "LocalPrefix", r.localPrefix);
    Put(archive, "LocalMinDigits", r.localMinDigits);
    Put(archive, "LocalMaxDigits", r.localMaxDigits);
    Put(archive, "LongDistEnable", r.longDistEnable);
    PutText(archive, "LongDistPrefix", r.longDistPrefix);
    Put(archive, "LongDistMinDigits", r.longDistMinDigits);
    Put(archive, "LongDistMaxDigits", r.longDistMaxDigits);
    Put(archive, "InternationalEnable", r.internationalEnable);
    PutText(archive, "InternationalPrefix", r.internationalPrefix);
    Put(archive, "InternationalMinDigits", r.internationalMinDigits);
    Put(archive, "InternationalMaxDigits", r.internationalMaxDigits);
    Put(archive, "OperatorExtEnable", r.operatorExtEnable);
    PutText(archive, "OperatorExtension", r.operatorExtension);
    Put(archive, "EnetProv", r.enetProv);
    Put(archive, "EnetTFTPIP", r.enetTftpIp);
    PutText(archive, "TargetAddress", r.targetAddress);
    // The hexadecimal form keeps the plan's own tags and line ends out of the markup: a "T" is
    // written as 54.
    archive << make_nvp("DialPlanData", DialPlanData);
}

// There is no Record here, so the three members are written directly. fileSize goes out as it
// stands and is not measured from fileData: code that fills one has to set the other.
void CGetTLSChunkType::serialize(CXmlArchive& archive, unsigned int /*version*/) {
    archive << make_nvp("fileName", fileName);
    archive << make_nvp("fileSize", fileSize);
    archive << make_nvp("fileData", fileData);
}

// Draws on Record, SipCACerts and CertificateData. Record.sipCaCerts is not written, so a name
// placed only there stays out of the document.
void CVoipProxy::serialize(CXmlArchive& archive, unsigned int /*version*/) {
    const fw::_SVoipProxy& r = Record;
    Put(archive, "Size", r.size);
    Put(archive, "ProxyDomainType", r.proxyDomainType);
    PutText(archive, "ProxyDomainName", r.proxyDomainName);
    Put(archive, "ProxyRegisterEnable", r.proxyRegisterEnable);
    PutText(archive, "ProxyAddress", r.proxyAddress);
    Put(archive, "ProxyPort", r.proxyPort);
    Put(archive, "OutboundProxyEnable", r.outboundProxyEnable);
    Put(archive, "OutboundProxyPort", r.outboundProxyPort);
    PutText(archive, "OutboundProxyAddress", r.outboundProxyAddress);
    Put(archive, "SipAuthEnable", r.sipAuthEnable);
    PutText(archive, "SipAuthUser", r.sipAuthUser);
    PutText(archive, "SipAuthPassword", r.sipAuthPassword);
    Put(archive, "SipTransportMethod", r.sipTransportMethod);
    Put(archive, "SipUDPPort", r.sipUdpPort);
    Put(archive, "SipTCPPort", r.sipTcpPort);
    Put(archive, "SipTLSPort", r.sipTlsPort);
    PutText(archive, "SipPrivateCert", r.sipPrivateCert);
    PutText(archive, "SipLocalCert", r.sipLocalCert);
    // A std::map is written in ascending key order, each index paired with its name, whatever
    // order the entries were added in. Empty names are written too.
    archive << make_nvp("SipCACerts", SipCACerts);
    // Taken from the record and not from the size of the map: the defaults give five map entries
    // and 0 here.
    Put(archive, "numCACerts", r.numCaCerts);
    Put(archive, "ProxyStatus", r.proxyStatus);
    // A fixed array, which the document lists without attributes of its own.
    CGetTLSChunkType files[kCertificateFiles];
    // Copies the files whole, texts included. All seven entries are written, also those that hold
    // no file.
    std::copy(CertificateData.begin(), CertificateData.end(), files);
    archive << make_nvp("CertificateData", files);
}

}  // namespace Settings
