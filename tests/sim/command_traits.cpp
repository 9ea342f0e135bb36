/*
 * Answers questions about a command number from the shared command table: how its arguments are
 * laid out, what it is called, and which number belongs to a name.
 */
#include "tests/sim/command_traits.h"

#include "service/codec/cmd_table.h"

namespace sim {

CommandTraits TraitsOf(std::uint16_t command) {
    const CQVXCmdTable& table = CommandTable();
    CommandTraits traits;
    traits.valid = IsValidCmdID(command);
    // The defaults returned here have words at -1, the same as a block command, so check valid
    // first.
    if (!traits.valid) {
        return traits;
    }
    traits.channelAddressed = table.GetChannelFlag(command) == 1;
    traits.words = table.GetArgWords(command);
    // The value argument follows the address arguments: the channel for a command with a fixed
    // group, channel and group for any other channel-addressed one.
    const std::uint32_t first =
        table.GetFixedGroupFlag(command) ? 1 : (traits.channelAddressed ? 2 : 0);
    traits.toggleValue = table.GetDescriptorKind(command, first) == ARG_ONOFFTOGGLE;
    for (std::uint32_t i = 0; i < table.GetDescriptorCount(command); ++i) {
        // One matching descriptor at any position is enough, unlike toggleValue, which looks only
        // at the value argument.
        traits.relativeValue =
            traits.relativeValue || table.GetDescriptorKind(command, i) == ARG_ABSOLREL;
    }
    return traits;
}

std::string CommandName(std::uint16_t command) {
    std::string_view name;
    if (FAILED(CommandTable().GetName(command, name))) {
        std::string unknown = "[";
        unknown += std::to_string(command);
        unknown += ']';
        return unknown;
    }
    return std::string(name);
}

std::uint16_t CommandByName(const std::string& name) {
    std::uint16_t number = 0;
    // Zero can stand for "not found" because valid numbers start at 1.
    return SUCCEEDED(CommandTable().FindByName(name, number)) ? number : 0;
}

}  // namespace sim
