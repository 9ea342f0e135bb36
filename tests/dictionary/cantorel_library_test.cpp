/*
 * Each test copies the command library into a temporary root, registers it and then works with it
 * through the registry or through activated objects. Registration has to come first, because the
 * activator is given a class or program id and no path. The tests follow the keys that
 * registration writes and removal takes away, then call a dictionary and an editor created from
 * the library.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "dictionary/cmd_dictionary_interfaces.h"
#include "dictionary/cmd_editor_interfaces.h"
#include "platform/com/activation.h"
#include "platform/com/class_table.h"
#include "platform/com/inproc_server.h"
#include "platform/registry/registry.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace reg = platform::registry;

class CantorelLibraryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(m_library.parent_path());
        fs::copy_file(TESSARYN_CANTOREL, m_library);
    }

    // A missing key and a missing value both give nullopt, so one call can test presence as well
    // as content. An empty name asks for the key's default value.
    std::optional<std::string> Text(const std::string& path, const std::string& name = "") {
        reg::Result<reg::Key> key = reg::Registry().OpenKey(reg::Hive::ClassesRoot, path);
        if (!key) {
            return std::nullopt;
        }
        reg::Result<std::string> text = key.Value().QueryString(name);
        return text ? std::optional<std::string>(text.Value()) : std::nullopt;
    }

    com::Activator Activator() { return com::Activator(m_table); }

    // m_env is declared first because m_library is built from its root, and it is destroyed last,
    // after m_table.
    test::IsolatedEnvironment m_env;
    // Each test loads its own copy: a library already mapped under one path is never reloaded.
    fs::path m_library = m_env.Root() / "lib" / "libcantorel.so";
    com::ClassTable m_table;
};

TEST_F(CantorelLibraryTest, RegistersItsClassesAndTypeLibrary) {
    ASSERT_EQ(com::RegisterServerLibrary(m_library), S_OK);
    EXPECT_EQ(Text("TypeLib\\{6F7665D4-C7B1-497D-B762-472289763599}\\1.0\\0\\win32"),
              m_library.string());
    EXPECT_EQ(Text("AppID\\{6F7665D4-C7B1-497D-B762-472289763599}"), "Cantorel");
    const char* const progIds[] = {"Cantorel.CmdDictionary",
                                   "Cantorel.CmdEditor",
                                   "Cantorel.FilterCmd",
                                   "Cantorel.MatrixCmd",
                                   "Cantorel.RefSelCmd",
                                   "Cantorel.MeterCmd",
                                   "Cantorel.RefSetCmd",
                                   "Cantorel.ERefCmd",
                                   "CommandDictionary.MMaxCmd",
                                   "CommandDictionary.LMOCmd"};
    for (const std::string progId : progIds) {
        EXPECT_TRUE(Text(progId + ".1", ""));
        EXPECT_EQ(Text(progId + "\\CurVer"), progId + ".1");
    }
    EXPECT_EQ(Text("CLSID\\{5385C5C2-1D55-472D-9A8A-F9AE7334C90E}"), "CmdDictionary Object");
    EXPECT_EQ(
        Text("CLSID\\{5385C5C2-1D55-472D-9A8A-F9AE7334C90E}\\InprocServer32", "ThreadingModel"),
        "apartment");
    EXPECT_EQ(Text("CLSID\\{D3F3E844-968C-4B23-860E-9A4A49672471}"), "FilterCmd Object");
    EXPECT_EQ(Text("CLSID\\{6C74DC2D-6D82-4918-B100-7EFD942B065E}"), "CmdEditor Object");
    EXPECT_EQ(
        Text("CLSID\\{6C74DC2D-6D82-4918-B100-7EFD942B065E}\\InprocServer32", "ThreadingModel"),
        "apartment");
    ASSERT_EQ(com::UnregisterServerLibrary(m_library), S_OK);
    // After removal the class key and the versioned id must be gone, which Text reports as
    // nullopt.
    EXPECT_FALSE(Text("CLSID\\{5385C5C2-1D55-472D-9A8A-F9AE7334C90E}"));
    EXPECT_FALSE(Text("Cantorel.CmdDictionary.1"));
}

TEST_F(CantorelLibraryTest, ActivatedByProgIdAWholeGainLineIsWalked) {
    ASSERT_EQ(com::RegisterServerLibrary(m_library), S_OK);
    com::ComPtr<ICmdDictionary> byClsid;
    ASSERT_EQ(Activator().CreateInstance(kCmdDictionaryClass, &byClsid), S_OK);
    com::ComPtr<ICmdDictionary> dictionary;
    ASSERT_EQ(Activator().CreateInstance("Cantorel.CmdDictionary.1", &dictionary), S_OK);
    // The same pointer is filled twice, so the calls below run on the object made from the
    // unversioned id.
    ASSERT_EQ(Activator().CreateInstance("Cantorel.CmdDictionary", &dictionary), S_OK);
    com::ComPtr<IUnknown> outer;
    ASSERT_EQ(Activator().CreateInstance(kFilterCmdClass, &outer), S_OK);

    // The command count and index below are those of this set; the group and channel calls name
    // unit type 3 again themselves.
    ASSERT_EQ(dictionary->LoadCmdSet(29, 3), S_OK);
    LONG count = 0;
    dictionary->DictionaryCmdCount(&count);
    EXPECT_EQ(count, 65);
    LONG index = -1;
    dictionary->DictionaryCmdIndex(u"GAIN", &index);
    EXPECT_GE(index, 0);
    BSTR text;
    dictionary->GroupsCount(3, u"GAIN", &count);
    std::u16string groups;
    // Appending the one-letter groups in index order checks count, content and order with a single
    // comparison.
    for (LONG i = 0; i < count; ++i) {
        dictionary->Groups(3, u"GAIN", i, &text);
        groups += text;
    }
    EXPECT_EQ(groups, u"FILMOP");
    dictionary->ChannelsFromGroupCount(3, u"I", &count);
    EXPECT_EQ(count, 13);
    // Index 12 is the last of the 13 entries, and it holds the wildcard.
    dictionary->ChannelsFromGroup(3, u"I", 12, &text);
    EXPECT_EQ(text, u"*");
    dictionary->ValuesCount(u"GAIN", 0, &count);
    EXPECT_EQ(count, 2);
    dictionary->ValidValue(u"GAIN", 0, u"-10.5", &text);
    EXPECT_EQ(text, u"-10.5");
    dictionary->ValuesCount(u"GAIN", 1, &count);
    EXPECT_EQ(count, 2);
    dictionary->Values(u"GAIN", 1, 1, &text);
    EXPECT_EQ(text, u"R");

    // While the library's objects live it stays loaded.
    const auto canUnload = reinterpret_cast<DllCanUnloadNowFunction>(
        dlsym(dlopen(m_library.c_str(), RTLD_NOW | RTLD_NOLOAD), "DllCanUnloadNow"));
    // RTLD_NOLOAD loads nothing new and gives a handle only if the library is already mapped, so
    // canUnload belongs to the very copy that the activator loaded.
    ASSERT_NE(canUnload, nullptr);
    EXPECT_EQ(canUnload(), S_FALSE);
    // The S_FALSE above must keep the library mapped here; if it were unloaded, the next call
    // would run code that is gone.
    m_table.FreeUnusedLibraries();
    EXPECT_EQ(dictionary->DictionaryCmdCount(&count), S_OK);
}

TEST_F(CantorelLibraryTest, ActivatedByProgIdTheEditorTakesALineApart) {
    ASSERT_EQ(com::RegisterServerLibrary(m_library), S_OK);
    com::ComPtr<ICmdEditor> editor;
    ASSERT_EQ(Activator().CreateInstance("Cantorel.CmdEditor.1", &editor), S_OK);
    ASSERT_EQ(Activator().CreateInstance("Cantorel.CmdEditor", &editor), S_OK);
    com::ComPtr<ICmdDictionary> dictionary;
    ASSERT_EQ(Activator().CreateInstance("Cantorel.CmdDictionary", &dictionary), S_OK);
    // The editor looks up commands in a dictionary, so it needs one before a set can be loaded.
    ASSERT_EQ(editor->put_CEDictionary(dictionary.Get()), S_OK);
    editor->put_CurrentProductLine(2);
    ASSERT_EQ(editor->LoadCmdSet(29), S_OK);
    // Behind the address and command come channel 10 and group I, then the values 10, O and 1 as
    // items 0, 1 and 2. Item 1 is therefore O, and reading the line back puts the same parts
    // together again.
    ASSERT_EQ(editor->put_CmdString(u"#10 MTRX 10 I 10 O 1"), S_OK);
    BSTR text;
    editor->get_CurrentGroup(&text);
    EXPECT_EQ(text, u"I");
    editor->GetCurrentValue(1, &text);
    EXPECT_EQ(text, u"O");
    editor->get_CmdString(&text);
    EXPECT_EQ(text, u"#10 MTRX 10 I 10 O 1");
}

}  // namespace
