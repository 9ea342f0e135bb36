#pragma once

#include "dictionary/cmd_dictionary_interfaces.h"

// The value lists of the commands whose arguments depend on their context (filter, matrix,
// reference, meter, maximum-mics, last-mic-on and GPIO-status commands). Each loader asks the
// dictionary whether the command is of its kind, takes the lists from the command object the
// dictionary gives for that context and loads them into the dictionary's value items
// (LoadItemValues) under the object's cache id, where the item's list requests then find them.
// Without a command object nothing is loaded.
namespace dict::special_lists {

// Value item `item` of a filter command.
void LoadFilter(
    ICmdDictionary& dictionary, const BSTR& cmd, const BSTR& group, LONG filterType, LONG item);

// Every value item of a matrix command, with the destination channels of `destGroup`.
void LoadMatrix(ICmdDictionary& dictionary,
                const BSTR& cmd,
                const BSTR& group,
                const BSTR& channel,
                LONG best,
                const BSTR& destGroup);

// Items 0 and 1 of a reference-select command: the reference groups and channels.
void LoadRefSel(ICmdDictionary& dictionary, const BSTR& cmd, const BSTR& refGroup, LONG best);

// Items 0 and 1 of an expansion-reference command: the reference channels and groups.
void LoadERef(ICmdDictionary& dictionary, const BSTR& cmd, const BSTR& eRefGroup, LONG best);

// Item 0 of a meter command: the meter types of the group.
void LoadMeter(ICmdDictionary& dictionary, const BSTR& cmd, const BSTR& group);

// Item 0 of a reference-set command: the reference outputs.
void LoadRefSet(ICmdDictionary& dictionary, const BSTR& cmd, LONG best);

// Item 0 of a maximum-mics or last-mic-on command: the values for the gating group `channel`.
void LoadMMax(ICmdDictionary& dictionary, const BSTR& cmd, const BSTR& channel, LONG best);
void LoadLMO(ICmdDictionary& dictionary, const BSTR& cmd, const BSTR& channel, LONG best);

// Item 0 of a GPIO-status command: the pins of the port.
void LoadGpioPins(ICmdDictionary& dictionary, const BSTR& cmd, LONG best, LONG port);

}  // namespace dict::special_lists
