/*
 * Checks the command dictionary through its COM-style getters: a command is found by name, by
 * number or by walking, and its arguments are then reached from it. Helpers build a dictionary, a
 * command or an argument for one device type, and the type decides which commands exist. Calls
 * that refuse with an error code also leave a text, which is taken straight after the call so that
 * it belongs to that call. Walks and cut indexes are compared with the shared CommandTable()
 * instead of fixed counts.
 */
#include "service/objects/dictionary_objects.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/com/error_info.h"
#include "service/codec/cmd_table.h"
#include "tests/support/test_device.h"

namespace {

// Type 1 knows command 1 and type 2 does not, while both know kGain; the tests on types rest on
// this difference.
constexpr short kAamb = 1;
constexpr short kGain = 18;

using testdev::TakeErrorText;

// Lookups answer for the type the dictionary holds, so it is put before the object is handed out.
com::ComPtr<IQVXDictionary> Dictionary(short typeId) {
    com::ComPtr<IQVXDictionary> dictionary(com::Make<CCOMQVXDictionary>());
    dictionary->put_TypeID(typeId);
    return dictionary;
}

// A failed Create is recorded but does not stop the helper; raw starts as null so that the
// returned pointer is never built from an uninitialised value.
com::ComPtr<IQVXCmdDesc> Command(short typeId, short commandId) {
    IQVXCmdDesc* raw = nullptr;
    EXPECT_EQ(CCOMQVXCmdDesc::Create(typeId, commandId, &raw), S_OK);
    return com::ComPtr<IQVXCmdDesc>::Adopt(raw);
}

// The index counts from zero: kGain has four arguments, so 3 is its last.
com::ComPtr<IQVXArgDesc> Argument(short typeId, short commandId, short index) {
    IQVXArgDesc* raw = nullptr;
    EXPECT_EQ(CCOMQVXArgDesc::Create(typeId, commandId, index, &raw), S_OK);
    return com::ComPtr<IQVXArgDesc>::Adopt(raw);
}

short CommandIdOf(IQVXCmdDesc& command) {
    // Starting at -1 keeps a getter that writes nothing from passing as a real command.
    short id = -1;
    EXPECT_EQ(command.get_CommandID(&id), S_OK);
    return id;
}

TEST(DictionaryObjects, CommandByName_OnlyWhereTheTypeKnowsTheCommand) {
    com::ComPtr<IQVXCmdDesc> command;
    EXPECT_EQ(Dictionary(2)->get_CommandByName(u"AAMB", command.ReleaseAndGetAddressOf()),
              kErrRange);
    EXPECT_EQ(TakeErrorText(), u"Command not found.");
    EXPECT_FALSE(command);

    // The search ignores case: the lower-case text finds the command whose stored name reads AAMB.
    ASSERT_EQ(Dictionary(1)->get_CommandByName(u"aamb", command.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(CommandIdOf(*command), kAamb);
    BSTR name;
    EXPECT_EQ(command->get_CommandName(&name), S_OK);
    EXPECT_EQ(name, u"AAMB");
}

// Two refusals with the same code but different texts: 195 is outside the range of numbers,
// whereas 1 is in range but not a command of type 2.
TEST(DictionaryObjects, CommandByID_RefusesNumbersPast194AndUnknownOnes) {
    com::ComPtr<IQVXCmdDesc> command;
    EXPECT_EQ(Dictionary(1)->get_CommandByID(195, command.ReleaseAndGetAddressOf()), kErrRange);
    EXPECT_EQ(TakeErrorText(), u"Invalid command ID.");
    EXPECT_EQ(Dictionary(2)->get_CommandByID(kAamb, command.ReleaseAndGetAddressOf()), kErrRange);
    EXPECT_EQ(TakeErrorText(), u"Command ID not found.");
    ASSERT_EQ(Dictionary(1)->get_CommandByID(kGain, command.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(CommandIdOf(*command), kGain);
}

TEST(DictionaryObjects, WalkingTheCommands_VisitsEveryKnownCommandOnce) {
    for (short typeId : {1, 2, 3, 10, 13, 16, 99}) {
        SCOPED_TRACE(typeId);
        const com::ComPtr<IQVXDictionary> dictionary = Dictionary(typeId);
        com::ComPtr<IQVXCmdDesc> command;
        ASSERT_EQ(dictionary->get_FirstCommand(command.ReleaseAndGetAddressOf()), S_OK);
        // Counts from 0 because the loop runs once per command in hand, the first included. The
        // end of this walk is S_OK with an empty pointer, not an error code.
        std::size_t byNext = 0;
        while (command) {
            ++byNext;
            com::ComPtr<IQVXCmdDesc> next;
            ASSERT_EQ(dictionary->get_NextCommand(command.Get(), next.ReleaseAndGetAddressOf()),
                      S_OK);
            command = next;
        }
        ASSERT_EQ(dictionary->get_FirstCommand(command.ReleaseAndGetAddressOf()), S_OK);
        // Starts at 1 because the first command is already in hand and the loop counts moves of
        // that same object: three known commands would give two moves, 1 + 2 = 3.
        std::size_t byIncrement = 1;
        VARIANT_BOOL more = VARIANT_FALSE;
        while (dictionary->get_IncrementCommand(command.Get(), &more) == S_OK && more) {
            ++byIncrement;
        }
        // As byIncrement is at least 1, the listed types, 99 included, must each know at least one
        // command.
        const std::size_t known =
            CommandTable().CountKnownCommands(static_cast<std::uint32_t>(typeId));
        EXPECT_EQ(byNext, known);
        EXPECT_EQ(byIncrement, known);
    }
}

TEST(DictionaryObjects, NullDescriptions_AreRefused) {
    const com::ComPtr<IQVXDictionary> dictionary = Dictionary(1);
    com::ComPtr<IQVXCmdDesc> command;
    EXPECT_EQ(dictionary->get_NextCommand(nullptr, command.ReleaseAndGetAddressOf()), kErrNotFound);
    EXPECT_EQ(TakeErrorText(), u"Invalid command description.");
    VARIANT_BOOL more = VARIANT_TRUE;
    EXPECT_EQ(dictionary->get_IncrementCommand(nullptr, &more), kErrNotFound);
    EXPECT_EQ(TakeErrorText(), u"Invalid command description.");

    // The argument walkers belong to a command, so a real one is needed for the null argument to
    // be what is refused.
    const com::ComPtr<IQVXCmdDesc> gain = Command(1, kGain);
    com::ComPtr<IQVXArgDesc> argument;
    EXPECT_EQ(gain->get_NextArgument(nullptr, argument.ReleaseAndGetAddressOf()), kErrNotFound);
    EXPECT_EQ(TakeErrorText(), u"Invalid argument description.");
    EXPECT_EQ(gain->get_IncrementArgument(nullptr, &more), kErrNotFound);
    EXPECT_EQ(TakeErrorText(), u"Invalid argument description.");
}

TEST(DictionaryObjects, CommandIdPuts_CommandRefusesArgumentAnswersFalse) {
    const com::ComPtr<IQVXCmdDesc> command = Command(1, kGain);
    EXPECT_EQ(command->put_CommandID(195), kErrRange);
    EXPECT_EQ(TakeErrorText(), u"Invalid command ID.");
    EXPECT_EQ(CommandIdOf(*command), kGain);

    const com::ComPtr<IQVXArgDesc> argument = Argument(1, kGain, 3);
    // Unlike the command above, the argument answers S_FALSE for the same number, and it too keeps
    // its old command.
    EXPECT_EQ(argument->put_CommandID(195), S_FALSE);
    short id = 0;
    argument->get_CommandID(&id);
    EXPECT_EQ(id, kGain);
    // A command with fewer arguments cuts the index to its last one.
    ASSERT_EQ(argument->put_CommandID(kAamb), S_OK);
    short index = -1;
    argument->get_Index(&index);
    // The expected index is worked out from the table: with two descriptors index 3 would become
    // 1, with four or more it would stay 3.
    const short count = static_cast<short>(CommandTable().GetDescriptorCount(kAamb));
    EXPECT_EQ(index, std::min<short>(3, static_cast<short>(count - 1)));
}

TEST(DictionaryObjects, TypeIdPut_MovesToTheFirstCommandTheTypeKnows) {
    const com::ComPtr<IQVXCmdDesc> command = Command(1, kAamb);
    ASSERT_EQ(command->put_TypeID(2), S_OK);
    com::ComPtr<IQVXCmdDesc> first;
    ASSERT_EQ(Dictionary(2)->get_FirstCommand(first.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(CommandIdOf(*command), CommandIdOf(*first));
    // Rules out that type 2 starts with command 1, in which case the check above would pass
    // without any move.
    EXPECT_NE(CommandIdOf(*command), kAamb);

    const com::ComPtr<IQVXCmdDesc> gain = Command(1, kGain);
    // A command that the new type also knows is kept, so nothing moves here.
    ASSERT_EQ(gain->put_TypeID(2), S_OK);
    EXPECT_EQ(CommandIdOf(*gain), kGain);
}

TEST(DictionaryObjects, Arguments_WalkAndStopAtTheLast) {
    const com::ComPtr<IQVXCmdDesc> gain = Command(1, kGain);
    short count = 0;
    ASSERT_EQ(gain->get_ArgumentCount(&count), S_OK);
    ASSERT_EQ(count, 4);
    com::ComPtr<IQVXArgDesc> argument;
    // Valid indexes are 0 to 3, so the count itself is the first one refused.
    EXPECT_EQ(gain->get_Argument(count, argument.ReleaseAndGetAddressOf()), kErrRange);
    EXPECT_EQ(TakeErrorText(), u"Invalid command argument.");

    ASSERT_EQ(gain->get_FirstArgument(argument.ReleaseAndGetAddressOf()), S_OK);
    VARIANT_BOOL more = VARIANT_FALSE;
    int steps = 0;
    while (gain->get_IncrementArgument(argument.Get(), &more) == S_OK && more) {
        ++steps;
    }
    // From index 0, three increments reach index 3; the fourth call reports no more and leaves the
    // argument on the last one.
    EXPECT_EQ(steps, count - 1);
    short index = 0;
    argument->get_Index(&index);
    EXPECT_EQ(index, count - 1);
    com::ComPtr<IQVXArgDesc> next;
    EXPECT_EQ(gain->get_NextArgument(argument.Get(), next.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_FALSE(next);
    EXPECT_EQ(argument->put_Index(count), S_FALSE);

    ASSERT_EQ(gain->get_Argument(1, argument.ReleaseAndGetAddressOf()), S_OK);
    short kind = 0;
    argument->get_ArgumentType(&kind);
    EXPECT_EQ(kind, ARG_GROUP);
    BSTR possibles;
    ASSERT_EQ(argument->get_PossiblesByDependency(u"10", &possibles), S_OK);
    EXPECT_EQ(possibles, u"L,I,O");
}

TEST(DictionaryObjects, ChannelArgument_UnknownLetterAnswersFalseWithoutText) {
    const com::ComPtr<IQVXArgDesc> channel = Argument(3, kGain, 0);
    short kind = 0;
    channel->get_ArgumentType(&kind);
    ASSERT_EQ(kind, ARG_CHANNELALL);
    short dependency = 0;
    channel->get_Dependency(&dependency);
    ASSERT_NE(dependency, 255);
    BSTR possibles;
    ASSERT_EQ(channel->get_PossiblesByDependency(u"P", &possibles), S_OK);
    EXPECT_EQ(possibles, u"A,B,C,D,*");
    // The string still holds the list from the call before, so finding it empty shows that the
    // refused lookup clears it.
    EXPECT_EQ(channel->get_PossiblesByDependency(u"K", &possibles), S_FALSE);
    EXPECT_TRUE(possibles.empty());
}

TEST(DictionaryObjects, OnOffArgument_AsStatusPin) {
    // The first on/off argument of the type's commands.
    short commandId = -1;
    short index = 0;
    // The outer loop ends once commandId is set, the break ends the inner one. Commands unknown to
    // type 1 are skipped, since the argument is created for that type below.
    for (short n = 1; n <= CQVXCmdTable::kHighestCommand && commandId < 0; ++n) {
        for (short i = 0; i < CommandTable().GetDescriptorCount(n); ++i) {
            if (CommandTable().GetDeviceTypeEntry(n, 1).command != 0 &&
                CommandTable().GetDescriptorKind(n, i) == ARG_ONOFFTOGGLE) {
                commandId = n;
                index = i;
                break;
            }
        }
    }
    ASSERT_GE(commandId, 0);
    const com::ComPtr<IQVXArgDesc> argument = Argument(1, commandId, index);
    BSTR text;
    ASSERT_EQ(argument->get_Description(VARIANT_TRUE, &text), S_OK);
    EXPECT_EQ(text, u"0 for disabled or 1 for enabled.");
    ASSERT_EQ(argument->get_PossibleValues(VARIANT_TRUE, &text), S_OK);
    EXPECT_EQ(text, u"0,1");
    // The flag alone changes the answer: without the status pin form, the value 2 is offered as
    // well.
    ASSERT_EQ(argument->get_PossibleValues(VARIANT_FALSE, &text), S_OK);
    EXPECT_EQ(text, u"0,1,2");
}

TEST(DictionaryObjects, GroupAndChannelTexts) {
    const com::ComPtr<IQVXDictionary> dictionary = Dictionary(1);
    short number = 0;
    ASSERT_EQ(dictionary->get_StringToChannel(14, u"255", &number), S_OK);
    EXPECT_EQ(number, 255);
    ASSERT_EQ(dictionary->get_StringToChannel(14, u"100", &number), S_OK);
    EXPECT_EQ(number, 100);
    ASSERT_EQ(dictionary->get_StringToChannel(5, u"B", &number), S_OK);
    EXPECT_EQ(number, 2);
    // The trailing x does not hinder the match, and converting 3 back gives plain M, so the way
    // there and back need not return the same text.
    ASSERT_EQ(dictionary->get_StringToGroup(u"Mx", &number), S_OK);
    EXPECT_EQ(number, 3);
    BSTR text;
    ASSERT_EQ(dictionary->get_GroupToString(3, &text), S_OK);
    EXPECT_EQ(text, u"M");
    ASSERT_EQ(dictionary->get_ChannelToString(5, 2, &text), S_OK);
    EXPECT_EQ(text, u"B");
}

}  // namespace
