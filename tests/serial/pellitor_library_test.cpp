/*
 * Registers the built shared library and then uses it as a client would: through the registry keys
 * it writes, through objects made by program id, and through its own unload entry. A test
 * registers the library itself before it looks anything up or creates an object, and works in the
 * environment set up by the fixture. The expected ids are written out here, so a changed class id
 * or program id makes a test fail.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>

#include "platform/com/activation.h"
#include "platform/com/inproc_server.h"
#include "platform/registry/registry.h"
#include "serial/controller_interfaces.h"
#include "serial/image_interfaces.h"
#include "serial/serial_interfaces.h"
#include "tests/sim/keypad_image.h"
#include "tests/sim/pseudo_terminal.h"
#include "tests/support/temp_dir.h"

namespace serial {
namespace {

namespace reg = platform::registry;

// The path of the library comes in as a macro from the build.
const std::string kLibrary = TESSARYN_PELLITOR_LIBRARY;
// The same id names the application and, further down, the type library.
const std::string kAppId = "{FA83F1EC-3C7D-4BD9-ADF8-2386B835AA86}";

struct ClassRow {
    const char* name;
    const char* clsid;
};

// The name is also the middle part of the program ids: QVXSerial gives "Pellitor.QVXSerial" and,
// with its version, "Pellitor.QVXSerial.1".
constexpr ClassRow kClasses[] = {
    {"QVXBaudRate", "{8D018D89-28C9-4955-BD57-73A370AD1AEF}"},
    {"QVXComPort", "{6CF48604-7EBE-476C-9159-919C4EEEB174}"},
    {"QVXSerial", "{4C1334CE-2D63-4E33-9C56-9CDC0B117C9B}"},
    {"QVXControllerCommand", "{96B5B509-2974-41A5-ACA9-F0CB20EFF870}"},
    {"QVXControllerCmdResponse", "{116CEC7B-5994-412E-BA3F-437B18C6FA95}"},
    {"QVXControllerUserKey", "{D6B1AD0C-33B4-49CB-8342-72D46D3E2C24}"},
    {"QVXControllerPacket", "{76E83ABA-2E4A-45C8-AA9E-7FCB7B71D737}"},
    {"QVXController", "{667FDD6C-7360-46F8-9EF4-B2E6D0186846}"},
};

class PellitorLibraryTest : public ::testing::Test {
  protected:
    // With no name given it reads the default value of the key. A missing key and a missing value
    // both give an empty optional, so a comparison with the expected text fails in either case.
    std::optional<std::string> Text(const std::string& path, const std::string& name = "") const {
        reg::Result<reg::Key> key = m_registry.OpenKey(reg::Hive::ClassesRoot, path);
        if (!key) {
            return std::nullopt;
        }
        reg::Result<std::string> text = key.Value().QueryString(name);
        return text ? std::optional<std::string>(text.Value()) : std::nullopt;
    }

    bool Exists(const std::string& path) const {
        return m_registry.KeyExists(reg::Hive::ClassesRoot, path);
    }

    // The library's own entry, as the process loaded it.
    HRESULT CanUnloadNow() const {
        // RTLD_NOLOAD gives a handle only if the library is already in the process, so the
        // question goes to the copy that made the objects. The handle counts as a reference of its
        // own and is given back below.
        void* handle = ::dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_NE(handle, nullptr);
        const auto entry =
            reinterpret_cast<DllCanUnloadNowFunction>(::dlsym(handle, "DllCanUnloadNow"));
        const HRESULT result = entry();
        ::dlclose(handle);
        return result;
    }

    ::test::IsolatedEnvironment m_env;
    // Declared after m_env, so it is made once that environment is in place.
    reg::Registry m_registry;
};

TEST_F(PellitorLibraryTest, Register_WritesEveryClassAndTheTypeLibrary) {
    ASSERT_EQ(com::RegisterServerLibrary(kLibrary), S_OK);
    // The registered path may be spelled differently from the one in kLibrary, so both sides are
    // brought to canonical form before they are compared.
    const std::string canonical = std::filesystem::canonical(kLibrary).string();
    for (const ClassRow& row : kClasses) {
        SCOPED_TRACE(row.name);
        const std::string name = row.name;
        EXPECT_EQ(Text("Pellitor." + name + ".1"), name + " Object");
        EXPECT_EQ(Text("Pellitor." + name + ".1\\CLSID"), row.clsid);
        EXPECT_EQ(Text("Pellitor." + name + "\\CurVer"), "Pellitor." + name + ".1");
        const std::string key = std::string("CLSID\\") + row.clsid;
        EXPECT_EQ(Text(key), name + " Object");
        EXPECT_EQ(Text(key + "\\InprocServer32", "ThreadingModel"), "apartment");
        const auto path = Text(key + "\\InprocServer32");
        // Stops the test here if there is no path, since the next line dereferences it.
        ASSERT_TRUE(path);
        EXPECT_EQ(std::filesystem::canonical(*path).string(), canonical);
        EXPECT_EQ(Text(key, "AppID"), kAppId);
    }
    EXPECT_EQ(Text("AppID\\" + kAppId), "Pellitor");
    EXPECT_EQ(Text("AppID\\libpellitor.so", "AppID"), kAppId);
    const auto typeLibrary = Text("TypeLib\\" + kAppId + "\\1.0\\0\\win32");
    ASSERT_TRUE(typeLibrary);
    EXPECT_EQ(std::filesystem::canonical(*typeLibrary).string(), canonical);
    EXPECT_EQ(Text("Interface\\{37B5BCC8-B8C2-46DE-B571-BEB72F860FBC}"), "IQVXSerial");
    EXPECT_EQ(Text("Interface\\{4E728B11-C12B-4D3A-BBA0-B66156D3A3B9}"), "IQVXController");

    ASSERT_EQ(com::UnregisterServerLibrary(kLibrary), S_OK);
    for (const ClassRow& row : kClasses) {
        EXPECT_FALSE(Exists(std::string("CLSID\\") + row.clsid));
        EXPECT_FALSE(Exists(std::string("Pellitor.") + row.name));
    }
    EXPECT_FALSE(Exists("TypeLib\\" + kAppId));
    // Unregistering takes away the library's own entries but leaves the parent key, under which
    // other applications would be listed too.
    EXPECT_TRUE(Exists("AppID"));
}

// The program id without a version and the one with ".1" must both lead to a working object.
TEST_F(PellitorLibraryTest, Activation_ByBothProgIds) {
    ASSERT_EQ(com::RegisterServerLibrary(kLibrary), S_OK);
    com::Activator activator;
    for (const char* progId : {"Pellitor.QVXSerial", "Pellitor.QVXSerial.1"}) {
        SCOPED_TRACE(progId);
        com::ComPtr<IQVXSerial> serial;
        ASSERT_EQ(activator.CreateInstance(progId, &serial), S_OK);
        // The top bit of 0x00040201 is clear, so this is a success code, but it is not S_OK and
        // has to be compared by its exact value.
        EXPECT_EQ(serial->CreateSerialConnection(), MakeHresult(0x00040201u));
    }
    for (const char* progId : {"Pellitor.QVXController", "Pellitor.QVXController.1"}) {
        SCOPED_TRACE(progId);
        com::ComPtr<IQVXController> controller;
        ASSERT_EQ(activator.CreateInstance(progId, &controller), S_OK);
        // Its serial connection is reached through the controller itself.
        const auto serial = controller.As<IQVXSerial>();
        ASSERT_TRUE(serial);
        // Two interface pointers belong to one COM object when both give the same IUnknown, which
        // rules out a separate serial object behind the controller.
        EXPECT_TRUE(com::IsSameObject(serial.Get(), controller.Get()));
        EXPECT_EQ(serial->CreateSerialConnection(), MakeHresult(0x00040201u));
        eQVXCommError error;
        EXPECT_EQ(controller->get_LastControllerError(&error), S_OK);
        EXPECT_EQ(error, QVXComm_NoError);
    }

    com::ComPtr<IQVXControllerPacket> packet;
    ASSERT_EQ(activator.CreateInstance("Pellitor.QVXControllerPacket", &packet), S_OK);
    VARIANT image;
    ASSERT_EQ(packet->get_SerialPacket(&image), S_OK);
    const auto bytes = image.Get<com::SafeArray>()->Bytes();
    const auto golden = sim::KeypadImage::Default().bytes;
    // The form with four iterators also compares the lengths, so a shorter or longer image does
    // not pass.
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), golden.begin(), golden.end()));
}

// Asks twice with one object in between: while it holds an open port the library must stay, and
// once its last reference is gone the library may go. The activator is still there at the second
// question and must not hold the library back.
TEST_F(PellitorLibraryTest, CanUnloadNow_NotWhileAPortIsOpen) {
    ASSERT_EQ(com::RegisterServerLibrary(kLibrary), S_OK);
    sim::PseudoTerminal pty;
    com::Activator activator;
    com::ComPtr<IQVXSerial> serial;
    ASSERT_EQ(activator.CreateInstance("Pellitor.QVXSerial", &serial), S_OK);
    ASSERT_EQ(serial->CreateSerialConnection(), MakeHresult(0x00040201u));
    ASSERT_EQ(serial->Open(com::Utf8ToUtf16Lossy(pty.SlavePath() + ":57600,N,8,1")),
              MakeHresult(0x00040201u));
    EXPECT_EQ(CanUnloadNow(), S_FALSE);
    // Releases the only reference, which also has to close the port before the library reports
    // that it is free.
    serial = nullptr;
    EXPECT_EQ(CanUnloadNow(), S_OK);
}

}  // namespace
}  // namespace serial
