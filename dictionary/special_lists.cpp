/*
 * Fills the dictionary's value items for commands whose lists depend on group, channel, unit type
 * or port. Each loader first asks whether the command is of its kind, then gets the command object
 * for the context and hands its lists to LoadItemValues with a cache id. The GPIO loader is the
 * exception: it takes its list straight from the dictionary and builds the id itself. A command of
 * another kind, or a missing command object, ends the loader before anything is loaded, leaving
 * the items as they were.
 */
#include "dictionary/special_lists.h"

#include "dictionary/dictionary_calls.h"

namespace dict::special_lists {
namespace {

// Upper limit on the items LoadMatrix fills, whatever argument count the command object reports.
constexpr LONG kValueItems = 5;

// Cache ids are 16-bit.
LONG CacheId(LONG id) {
    // Keeps the low 16 bits, so 65541 becomes 5 and ids a multiple of 65536 apart coincide. Sums
    // are formed before the cut, so that a carry cannot leave the range.
    return id & 0xFFFF;
}

}  // namespace

void LoadFilter(
    ICmdDictionary& dictionary, const BSTR& cmd, const BSTR& group, LONG filterType, LONG item) {
    if (!AskFlag(dictionary, &ICmdDictionary::IsFilterCmd, cmd)) {
        return;
    }
    const auto filter = Ask(dictionary, &ICmdDictionary::FilterCommand, cmd, group, filterType);
    if (!filter) {
        return;
    }
    // One call loads one item; the same index picks the list in the filter object and the place in
    // the dictionary. A command with several items needs a call for each.
    dictionary.LoadItemValues(item,
                              Ask(*filter, &IFilterCmd::FilterCmdValues, item),
                              CacheId(Ask(*filter, &IFilterCmd::FilterCmdID)));
}

void LoadMatrix(ICmdDictionary& dictionary,
                const BSTR& cmd,
                const BSTR& group,
                const BSTR& channel,
                LONG best,
                const BSTR& destGroup) {
    if (!AskFlag(dictionary, &ICmdDictionary::IsMatrixCmd, cmd)) {
        return;
    }
    const auto matrix = Ask(dictionary, &ICmdDictionary::MatrixCommand, cmd, group, channel, best);
    if (!matrix) {
        return;
    }
    // Set before the lists are asked for, because the destination channels are to be those of
    // destGroup.
    matrix->put_MatrixCmdDestCurrentGroup(destGroup);
    const LONG count = Ask(*matrix, &IMatrixCmd::MatrixCmdArgCount);
    const LONG id = CacheId(Ask(*matrix, &IMatrixCmd::MatrixCmdCacheID));
    // The items share one cache id and differ by index alone. A count of 7 loads items 0 to 4; a
    // count of 0 loads none.
    for (LONG item = 0; item < count && item < kValueItems; ++item) {
        dictionary.LoadItemValues(item, Ask(*matrix, &IMatrixCmd::MatrixCmdValues, item), id);
    }
}

void LoadRefSel(ICmdDictionary& dictionary, const BSTR& cmd, const BSTR& refGroup, LONG best) {
    if (!AskFlag(dictionary, &ICmdDictionary::IsRefSelCmd, cmd)) {
        return;
    }
    const auto refSel = Ask(dictionary, &ICmdDictionary::RefSelCommand, refGroup, best);
    if (!refSel) {
        return;
    }
    // Adding best gives the lists of one command object a separate id for each value: an object id
    // of 100 with best 3 gives 103. Both items must go in under this same id.
    const LONG id = CacheId(Ask(*refSel, &IRefSelCmd::RefSelCmdID) + best);
    dictionary.LoadItemValues(0, Ask(*refSel, &IRefSelCmd::RefGroups, best), id);
    dictionary.LoadItemValues(1, Ask(*refSel, &IRefSelCmd::RefChannels, best), id);
}

void LoadERef(ICmdDictionary& dictionary, const BSTR& cmd, const BSTR& eRefGroup, LONG best) {
    if (!AskFlag(dictionary, &ICmdDictionary::IsERefCmd, cmd)) {
        return;
    }
    const auto eRef = Ask(dictionary, &ICmdDictionary::ERefCommand, eRefGroup, best);
    if (!eRef) {
        return;
    }
    const LONG id = CacheId(Ask(*eRef, &IERefCmd::ERefCmdID) + best);
    // Channels come first here and groups second, the reverse of LoadRefSel; swapping them would
    // put each list under the other's item.
    dictionary.LoadItemValues(0, Ask(*eRef, &IERefCmd::RefChannels, best), id);
    dictionary.LoadItemValues(1, Ask(*eRef, &IERefCmd::RefGroups, best), id);
}

void LoadMeter(ICmdDictionary& dictionary, const BSTR& cmd, const BSTR& group) {
    if (!AskFlag(dictionary, &ICmdDictionary::IsMeterCmd, cmd)) {
        return;
    }
    const auto meter = Ask(dictionary, &ICmdDictionary::MeterCommand, cmd, group);
    if (!meter) {
        return;
    }
    // The meter object is chosen by command and group alone, so its id is used without an added
    // best.
    dictionary.LoadItemValues(
        0, Ask(*meter, &IMeterCmd::MeterTypes), CacheId(Ask(*meter, &IMeterCmd::MeterCmdID)));
}

void LoadRefSet(ICmdDictionary& dictionary, const BSTR& cmd, LONG best) {
    if (!AskFlag(dictionary, &ICmdDictionary::IsRefSetCmd, cmd)) {
        return;
    }
    // The reference outputs are those of the output group.
    const auto refSet = Ask(dictionary, &ICmdDictionary::RefSetCommand, BSTR(u"O"), best);
    if (!refSet) {
        return;
    }
    // Best enters both the question for the channels and the id, so the two must be given the same
    // value.
    dictionary.LoadItemValues(0,
                              Ask(*refSet, &IRefSetCmd::RefChannels, best),
                              CacheId(Ask(*refSet, &IRefSetCmd::RefSetCmdID) + best));
}

void LoadMMax(ICmdDictionary& dictionary, const BSTR& cmd, const BSTR& channel, LONG best) {
    if (!AskFlag(dictionary, &ICmdDictionary::IsMMaxCmd, cmd)) {
        return;
    }
    // The channel selects the command object but is not added to the id below; only the object's
    // own id can tell channels apart.
    const auto mMax = Ask(dictionary, &ICmdDictionary::MMaxCommand, channel, best);
    if (!mMax) {
        return;
    }
    dictionary.LoadItemValues(0,
                              Ask(*mMax, &IMMaxCmd::MMaxChannels, best),
                              CacheId(Ask(*mMax, &IMMaxCmd::MMaxCmdID) + best));
}

void LoadLMO(ICmdDictionary& dictionary, const BSTR& cmd, const BSTR& channel, LONG best) {
    if (!AskFlag(dictionary, &ICmdDictionary::IsLMOCmd, cmd)) {
        return;
    }
    const auto lmo = Ask(dictionary, &ICmdDictionary::LMOCommand, channel, best);
    if (!lmo) {
        return;
    }
    // Same scheme as LoadMMax: the object's id plus best, cut to 16 bits, names the single list.
    dictionary.LoadItemValues(
        0, Ask(*lmo, &ILMOCmd::LMOChannels, best), CacheId(Ask(*lmo, &ILMOCmd::LMOCmdID) + best));
}

void LoadGpioPins(ICmdDictionary& dictionary, const BSTR& cmd, LONG best, LONG port) {
    if (!AskFlag(dictionary, &ICmdDictionary::IsGPIOStatusCmd, cmd)) {
        return;
    }
    // Port and unit type together name the pin list.
    dictionary.LoadItemValues(0,
                              Ask(dictionary, &ICmdDictionary::GPIOStatusPinValues, best, port),
                              CacheId(port * 256 + (best + 170) % 256));
}

}  // namespace dict::special_lists
