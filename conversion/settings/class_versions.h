/*
 * Specialises Boost's version trait for each listed settings class, so that the archive finds the
 * number 200 at compile time. The trait is looked up by exact type: a class derived from a listed
 * one does not inherit the number and needs its own line. The table has to be seen before the
 * trait is first used for a class, otherwise the default of 0 is taken or the build fails. That is
 * why it includes the class declarations itself and why writers get it through one common header.
 */
#pragma once

// The class version that the document writes for each settings class; every class not listed
// here, every record written as a nested element and every container has version 0. Every file
// that writes a settings object sees this one table (through xml_archive.h).

#include <boost/serialization/version.hpp>

#include "conversion/settings/site_settings.h"

// The macro opens namespace boost::serialization itself, so these lines must stay at global scope
// with fully qualified class names. CFilter, CGPIO and CEbusAudioChannel have no line and so keep
// 0.
BOOST_CLASS_VERSION(Settings::CSiteSettings, 200)
BOOST_CLASS_VERSION(Settings::CSiteInfo, 200)
BOOST_CLASS_VERSION(Settings::CSiteWideValues, 200)
BOOST_CLASS_VERSION(Settings::CWebDesigner, 200)
BOOST_CLASS_VERSION(Settings::CSiteRefSel, 200)
BOOST_CLASS_VERSION(Settings::CMeterViewItem, 200)
BOOST_CLASS_VERSION(Settings::CUnit_Merq, 200)
BOOST_CLASS_VERSION(Settings::CUnit_Jyr, 200)
BOOST_CLASS_VERSION(Settings::CUnit_Plux, 200)
BOOST_CLASS_VERSION(Settings::CUnit_Qz, 200)
BOOST_CLASS_VERSION(Settings::CUnit_Sarn, 200)
BOOST_CLASS_VERSION(Settings::CUnit_Nirv, 200)
BOOST_CLASS_VERSION(Settings::CUnit_Kasdre, 200)
BOOST_CLASS_VERSION(Settings::CUnit_Dulve, 200)
BOOST_CLASS_VERSION(Settings::CUnit_Lumbrek, 200)
BOOST_CLASS_VERSION(Settings::CUnitValues, 200)
BOOST_CLASS_VERSION(Settings::CMicrophone, 200)
BOOST_CLASS_VERSION(Settings::CLineInput, 200)
BOOST_CLASS_VERSION(Settings::COutput, 200)
BOOST_CLASS_VERSION(Settings::CFader, 200)
BOOST_CLASS_VERSION(Settings::CProcessingChannel, 200)
BOOST_CLASS_VERSION(Settings::CTelcoRx, 200)
BOOST_CLASS_VERSION(Settings::CTelcoTx, 200)
BOOST_CLASS_VERSION(Settings::CEbusReferenceChannel, 200)
BOOST_CLASS_VERSION(Settings::CVirtualReference, 200)
BOOST_CLASS_VERSION(Settings::CPAVirtualReference, 200)
BOOST_CLASS_VERSION(Settings::CPowerAmp, 200)
BOOST_CLASS_VERSION(Settings::CMultiChannel, 200)
BOOST_CLASS_VERSION(Settings::CGatingGroup, 200)
BOOST_CLASS_VERSION(Settings::CSignalGenerator, 200)
BOOST_CLASS_VERSION(Settings::CMatrix, 200)
BOOST_CLASS_VERSION(Settings::CPreset, 200)
BOOST_CLASS_VERSION(Settings::CMacro, 200)
BOOST_CLASS_VERSION(Settings::CTimedEvent, 200)
BOOST_CLASS_VERSION(Settings::CPhonebookEntry, 200)
BOOST_CLASS_VERSION(Settings::CGPIOCommands, 200)
BOOST_CLASS_VERSION(Settings::CVoipRx, 200)
BOOST_CLASS_VERSION(Settings::CVoipTx, 200)
BOOST_CLASS_VERSION(Settings::CVoipCommon, 200)
BOOST_CLASS_VERSION(Settings::CVoipDialPlan, 200)
BOOST_CLASS_VERSION(Settings::CVoipProxy, 200)
BOOST_CLASS_VERSION(Settings::CDataBaseInfo, 200)
BOOST_CLASS_VERSION(Settings::CEnetValues, 200)
