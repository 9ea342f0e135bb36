/*
 * Plays one device of the simulated site: Handle takes a request frame, checks it against the
 * command table and returns the reply frames. State lives in two layers, single values by command
 * in m_words and whole byte records in m_records, with DefaultRecord behind them for records that
 * were not replaced. Reads try m_words first and then the record, so a set writes the word and
 * copies it into the record, while a new whole record removes the words it replaces. Block
 * transfers work on records, with unfinished uploads held in m_uploads until their last block.
 * Level queries use fixed levels first, then the running signal, which must be started with
 * StartSignal and moved on with AdvanceSignal.
 */
#include "tests/sim/sim_unit.h"

#include <algorithm>

#include "service/store/byte_order.h"
#include "tests/sim/command_traits.h"
#include "tests/sim/record_fields.h"

namespace sim {

namespace {

// These limits apply only when neither a stored kMinMax pair nor the channel's record supplies
// one.
constexpr std::int16_t kDefaultMinimum = -6500;
constexpr std::int16_t kDefaultMaximum = 2000;
constexpr std::uint32_t kMaxLevelEntries = 255;
constexpr std::size_t kLevelEntrySize = 8;
constexpr std::size_t kPutGetHead = 12;  // address, chunk count, chunk number

// For these commands word 0 selects an entry instead of holding a value. KeyOf makes it part of
// the key, and AnswerQuery sends it back unchanged.
bool IsIndexedCommand(std::uint16_t command) {
    switch (command) {
        case cmd::kMtrx:
        case cmd::kMtrxLvl:
        case cmd::kPrgString:
        case cmd::kPgpio:
        case cmd::kMtrx2:
        case cmd::kTep:
            return true;
        default:
            return false;
    }
}

std::vector<std::uint32_t> WordsOf(const Frame& frame) {
    std::vector<std::uint32_t> words(frame.WordCount());
    for (std::size_t i = 0; i < words.size(); ++i) {
        words[i] = frame.Word(i);
    }
    return words;
}

void PutWords(Frame& frame, const std::vector<std::uint32_t>& words) {
    // Cleared first, so a shorter list leaves no old bytes behind.
    frame.payload.clear();
    for (std::size_t i = 0; i < words.size(); ++i) {
        frame.SetWord(i, words[i]);
    }
}

// Keeps the channel and group in the upper half and swaps the value in the lower half. The cast to
// 16 bits stops a negative value from spreading its sign into the address: 0x02010000 with -600
// gives 0x0201FDA8.
std::uint32_t ReplaceValue(std::uint32_t addressWord, std::int16_t value) {
    return (addressWord & 0xFFFF0000u) | static_cast<std::uint16_t>(value);
}

}  // namespace

// A set and a later query must arrive at the same key, so the value in the low half of a channel
// address is left out. A command that is neither channel addressed nor indexed has one entry for
// the whole unit.
StoreKey KeyOf(const Frame& frame) {
    StoreKey key;
    key.command = frame.command;
    if (TraitsOf(frame.command).channelAddressed) {
        key.group = frame.Group();
        key.channel = frame.Channel();
    } else if (IsIndexedCommand(frame.command)) {
        key.index = frame.Word(0);
    }
    return key;
}

Frame MakeErrorFrame(UnitAddress unit, std::uint16_t failedCommand, std::uint32_t code) {
    Frame frame;
    frame.port = kReplyPort;
    frame.flags = kFlagAbsolute;
    frame.deviceType = unit.deviceType;
    frame.deviceId = unit.deviceId;
    frame.command = cmd::kError;
    // The failed command goes in the upper half of word 0. It is widened before the shift because
    // a 16-bit value would otherwise be shifted as a signed int.
    frame.SetWord(0, std::uint32_t{failedCommand} << 16);
    frame.SetWord(1, code);
    return frame;
}

// Type and id are held twice and must agree: m_address stamps the replies, while m_identity
// selects the default records and the matrix layout.
SimUnit::SimUnit(UnitAddress address, std::uint32_t unitId) : m_address(address) {
    m_identity.deviceType = address.deviceType;
    m_identity.deviceId = address.deviceId;
    m_identity.unitId = unitId;
}

void SimUnit::SetVersion(std::uint8_t major, std::uint8_t minor, std::uint8_t build) {
    m_identity.version[0] = major;
    m_identity.version[1] = minor;
    m_identity.version[2] = build;
}

// Only the command is taken from the request. The address is the unit's own and the payload starts
// empty, so each caller has to fill it in.
Frame SimUnit::Reply(const Frame& request) const {
    Frame reply;
    reply.port = kReplyPort;
    reply.flags = kFlagAbsolute;
    reply.deviceType = m_address.deviceType;
    reply.deviceId = m_address.deviceId;
    reply.command = request.command;
    return reply;
}

Frame SimUnit::Error(const Frame& request, std::uint32_t code) const {
    return MakeErrorFrame(m_address, request.command, code);
}

std::vector<Frame> SimUnit::Handle(const Frame& request, const Faults& faults) {
    const CommandTraits traits = TraitsOf(request.command);
    if (!traits.valid) {
        return {Error(request, kErrorUnknownCommand)};
    }
    // A negative count in the table means the length varies, and the check is skipped.
    if (traits.words >= 0 && request.WordCount() != static_cast<std::size_t>(traits.words)) {
        return {Error(request, kErrorArgument)};
    }
    switch (request.command) {
        case cmd::kReset:
            // A reset is answered with no frame at all, and the stored state stays as it is.
            return {};
        case cmd::kPutGet:
            return {request.IsQuery() ? ReadChunk(request, faults) : WriteChunk(request)};
        case cmd::kLvlQuery:
            return {AnswerLevels(request, faults)};
        case cmd::kSftyMute:
            return {request.IsQuery() ? AnswerQuery(request) : SetSafetyMute(request)};
        default:
            return {request.IsQuery() ? AnswerQuery(request) : ApplySet(request)};
    }
}

// Looks for the value in order of precedence: the word set by command, the field in the record,
// then a default. The default is 0 except for the limit commands, which fall back to Limits.
std::int16_t SimUnit::StoredValue(const StoreKey& key) const {
    if (const auto it = m_words.find(key); it != m_words.end() && !it->second.empty()) {
        // The low half is a signed 16-bit number, so 0xFDA8 reads as -600.
        return static_cast<std::int16_t>(it->second[0] & 0xFFFF);
    }
    if (const auto held = RecordValue(key.command, key.group, key.channel)) {
        return *held;
    }
    const auto [minimum, maximum] = Limits(key.group, key.channel);
    if (key.command == cmd::kMin || key.command == cmd::kMinMax) {
        return minimum;
    }
    return key.command == cmd::kMax ? maximum : 0;
}

std::pair<std::int16_t, std::int16_t> SimUnit::Limits(std::uint8_t group,
                                                      std::uint8_t channel) const {
    // The kMinMax entry alone is enough to look at, because ApplySet writes it for each of the
    // three limit commands. Without a full pair, minimum and maximum fall back separately to the
    // record and then to the constants.
    const auto it = m_words.find(StoreKey{cmd::kMinMax, group, channel, 0});
    if (it == m_words.end() || it->second.size() < 2) {
        return {RecordValue(cmd::kMin, group, channel).value_or(kDefaultMinimum),
                RecordValue(cmd::kMax, group, channel).value_or(kDefaultMaximum)};
    }
    return {static_cast<std::int16_t>(it->second[0] & 0xFFFF),
            static_cast<std::int16_t>(it->second[1] & 0xFFFF)};
}

// Builds the answer in steps: stored words or defaults, cut or padded to the request's length,
// then word 0 overwritten with the identity value, the current channel value or the index. The
// request's length therefore fixes the reply's length.
Frame SimUnit::AnswerQuery(const Frame& request) const {
    Frame reply = Reply(request);
    const StoreKey key = KeyOf(request);
    std::vector<std::uint32_t> words;
    if (const auto it = m_words.find(key); it != m_words.end()) {
        words = it->second;
    } else if (request.command == cmd::kSigGen) {
        words = DefaultSigGenWords(m_address.deviceType);
    } else if (request.command == cmd::kLabel) {
        words = RecordName(request.Group(), request.Channel(), request.Value());
    }
    // Queries reach here with the table's word count, checked in Handle.
    words.resize(request.WordCount(), 0);
    // A command without words gets an empty reply. The code below relies on words[0] being there.
    if (words.empty()) {
        PutWords(reply, words);
        return reply;
    }
    switch (request.command) {
        case cmd::kUid:
            words[0] = m_identity.unitId;
            break;
        case cmd::kVer:
            // One byte per part: version 1.2.3 becomes 0x00010203.
            words[0] = (std::uint32_t{m_identity.version[0]} << 16) |
                       (std::uint32_t{m_identity.version[1]} << 8) | m_identity.version[2];
            break;
        case cmd::kDver:
            words[0] = m_identity.dictionaryVersion;
            break;
        case cmd::kSftyMute:
            words[0] = m_safetyMute;
            break;
        default:
            break;
    }
    if (TraitsOf(request.command).channelAddressed) {
        words[0] = ReplaceValue(request.Word(0), StoredValue(key));
        // Without a stored pair, word 1 is still the zero from the padding, so the maximum has to
        // be filled in from the same limits that gave the minimum.
        if (request.command == cmd::kMinMax && words.size() > 1 &&
            m_words.find(key) == m_words.end()) {
            words[1] = static_cast<std::uint16_t>(Limits(key.group, key.channel).second);
        }
    } else if (IsIndexedCommand(request.command)) {
        words[0] = request.Word(0);
    }
    PutWords(reply, words);
    return reply;
}

// Turns toggles and relative steps into final values before anything is stored. The store, the
// record and the echo then all carry the result, not the request as it was sent.
Frame SimUnit::ApplySet(const Frame& request) {
    const CommandTraits traits = TraitsOf(request.command);
    const StoreKey key = KeyOf(request);
    std::vector<std::uint32_t> words = WordsOf(request);
    if (!words.empty()) {
        std::int32_t stored = 0;
        if (traits.channelAddressed) {
            stored = StoredValue(key);
        } else if (const auto held = Words(key); held && !held->empty()) {
            stored = static_cast<std::int32_t>((*held)[0]);
        }
        std::int32_t value =
            traits.channelAddressed ? request.Value() : static_cast<std::int32_t>(words[0]);
        // A value of 2 means flip: a stored 1 becomes 0, and anything else becomes 1.
        if (traits.toggleValue && value == 2) {
            value = stored == 1 ? 0 : 1;
        } else if (traits.relativeValue && traits.channelAddressed && !request.IsAbsolute()) {
            const auto [minimum, maximum] = Limits(key.group, key.channel);
            // The sum is formed in 32 bits and clamped before it is narrowed, so it cannot wrap.
            // With a stored 1500, a step of 1000 and a maximum of 2000, the result is 2000.
            // Absolute values do not pass through this clamp.
            value = std::clamp<std::int32_t>(stored + value, minimum, maximum);
        }
        words[0] = traits.channelAddressed
                       ? ReplaceValue(words[0], static_cast<std::int16_t>(value))
                       : static_cast<std::uint32_t>(value);
    }
    if (traits.channelAddressed && !words.empty()) {
        // The three limit commands describe one pair of limits; keep them in step.
        auto [minimum, maximum] = Limits(key.group, key.channel);
        // Taken from the resolved word, so a relative change to a limit is already applied here.
        const auto value = static_cast<std::int16_t>(words[0] & 0xFFFF);
        bool limits = true;
        if (request.command == cmd::kMin) {
            minimum = value;
        } else if (request.command == cmd::kMax) {
            maximum = value;
        } else if (request.command == cmd::kMinMax && words.size() > 1) {
            minimum = value;
            maximum = static_cast<std::int16_t>(words[1] & 0xFFFF);
        } else {
            limits = false;
        }
        if (limits) {
            const std::uint32_t address = words[0];
            // All three entries are rewritten whichever command came in. Setting only the maximum
            // to 1000 on a channel with default limits stores the pair -6500 and 1000, and the
            // kMin entry gets -6500 as well.
            m_words[StoreKey{cmd::kMinMax, key.group, key.channel, 0}] = {
                ReplaceValue(address, minimum), static_cast<std::uint16_t>(maximum)};
            m_words[StoreKey{cmd::kMin, key.group, key.channel, 0}] = {
                ReplaceValue(address, minimum)};
            m_words[StoreKey{cmd::kMax, key.group, key.channel, 0}] = {
                ReplaceValue(address, maximum)};
        }
    }
    m_words[key] = words;
    // This gets the request as sent, because a relative crosspoint level is added to the level in
    // the matrix record. The mirror below needs the resolved words instead.
    ApplyToMatrix(request);
    MirrorIntoRecord(request.command, words);
    Frame echo = Reply(request);
    PutWords(echo, words);
    return echo;
}

// Keeps the matrix record in step with the crosspoint commands. The record is a row-by-row table
// of 3-byte cells: one state byte, then a 16-bit big-endian level. Cells whose state is
// kProhibited are never changed, not even by a clear.
void SimUnit::ApplyToMatrix(const Frame& request) {
    constexpr std::uint8_t kProhibited = 6;
    constexpr std::size_t kCellSize = 3;
    if (request.command != cmd::kMtrx && request.command != cmd::kMtrxLvl &&
        request.command != cmd::kMtrxClear) {
        return;
    }
    std::optional<std::vector<std::uint8_t>> table = Record(kGroupMatrix, 0);
    if (!table) {
        return;
    }
    if (request.command == cmd::kMtrxClear) {
        // The bound admits whole cells only, so leftover bytes at the end of the table are not
        // touched.
        for (std::size_t at = 0; at + kCellSize <= table->size(); at += kCellSize) {
            if ((*table)[at] != kProhibited) {
                std::fill_n(table->begin() + static_cast<std::ptrdiff_t>(at), kCellSize, 0);
            }
        }
    } else {
        const MatrixMap map = MatrixMapOf(m_identity.deviceType);
        const std::uint32_t address = request.Word(0);
        // Gives the position in the list, or the list's size when the pair is absent. The range
        // check below depends on that.
        auto find = [](const auto& list, std::uint32_t group, std::uint32_t channel) {
            return std::find(list.begin(),
                             list.end(),
                             std::pair{static_cast<std::uint8_t>(group),
                                       static_cast<std::uint8_t>(channel)}) -
                   list.begin();
        };
        // The upper half of the address names the row and the lower half the column, each with the
        // channel in its high byte and the group in its low byte.
        const auto row =
            static_cast<std::size_t>(find(map.rows, (address >> 16) & 0xFF, address >> 24));
        const auto column =
            static_cast<std::size_t>(find(map.columns, address & 0xFF, (address >> 8) & 0xFF));
        // With 8 columns, row 2 and column 3 give (2 * 8 + 3) * 3 = 57: the state is at byte 57
        // and the level at 58 and 59.
        const std::size_t at = (row * map.columns.size() + column) * kCellSize;
        // The range tests must come before the look at the cell, since an unknown row or column
        // gives an offset that belongs to another cell or lies past the end.
        if (row >= map.rows.size() || column >= map.columns.size() || at >= table->size() ||
            (*table)[at] == kProhibited) {
            return;
        }
        if (request.command == cmd::kMtrx) {
            (*table)[at] = static_cast<std::uint8_t>(request.Word(1));
        } else {
            SetCrosspointLevel(*table, at + 1, request);
        }
    }
    // Record handed out a copy, so the change takes effect only here. From now on the unit holds
    // its own matrix instead of the default.
    m_records[{kGroupMatrix, 0}] = std::move(*table);
}

void SimUnit::SetCrosspointLevel(std::vector<std::uint8_t>& table,
                                 std::size_t at,
                                 const Frame& request) {
    constexpr std::int32_t kMinLevel = -6000;
    constexpr std::int32_t kMaxLevel = 1200;
    // The level is a signed 32-bit word. A relative one is added to the signed level in the cell:
    // 1000 plus 500 gives 1500, which is then held to 1200.
    auto level = static_cast<std::int32_t>(request.Word(1));
    if (!request.IsAbsolute()) {
        level += static_cast<std::int16_t>(byte_order::LoadBe16(&table[at]));
    }
    byte_order::StoreBe16(&table[at],
                          static_cast<std::uint16_t>(std::clamp(level, kMinLevel, kMaxLevel)));
}

std::uint8_t SimUnit::RecordGroup(std::uint8_t group, std::uint8_t channel) const {
    // Group I names an input by its number: a microphone, or a line input after them.
    constexpr std::uint8_t kGroupInput = 1;
    if (group != kGroupInput) {
        return group;
    }
    // Asks for the default record, not the current one, so the mapping depends on the unit's
    // identity and does not shift when records are uploaded.
    return DefaultRecord(m_identity, kGroupMic, channel) ? kGroupMic : kGroupLineInput;
}

std::optional<std::int16_t> SimUnit::RecordValue(std::uint16_t command,
                                                 std::uint8_t group,
                                                 std::uint8_t channel) const {
    if (command == cmd::kLabel) {
        return std::nullopt;  // a name, no number
    }
    // The group must be translated first, because both the field's slot and the record are looked
    // up by the translated group.
    group = RecordGroup(group, channel);
    const auto slot = SlotOf(command, group);
    const auto record = slot ? Record(group, channel) : std::nullopt;
    return record ? ReadSlot(*record, *slot) : std::nullopt;
}

// Gives the address word followed by the name from the record, or the address word alone if there
// is no such record or field. AnswerQuery pads the rest with zeros.
std::vector<std::uint32_t> SimUnit::RecordName(std::uint8_t group,
                                               std::uint8_t channel,
                                               std::int16_t side) const {
    group = RecordGroup(group, channel);
    const auto slot = SlotOf(cmd::kLabel, group, side);
    const auto record = slot ? Record(group, channel) : std::nullopt;
    std::vector<std::uint32_t> words{AddressWord(channel, group, side)};
    if (record) {
        const std::vector<std::uint32_t> name = ReadName(*record, *slot);
        words.insert(words.end(), name.begin(), name.end());
    }
    return words;
}

// Copies a set value into the channel's record, so that a block read of the record shows it too.
// The record may still be the default one, in which case the changed copy becomes the unit's own.
void SimUnit::MirrorIntoRecord(std::uint16_t command, const std::vector<std::uint32_t>& words) {
    if (words.empty() || !TraitsOf(command).channelAddressed) {
        return;
    }
    const auto channel = static_cast<std::uint8_t>(words[0] >> 24);
    const std::uint8_t group = RecordGroup(static_cast<std::uint8_t>(words[0] >> 16), channel);
    const auto value = static_cast<std::int16_t>(words[0] & 0xFFFF);
    std::optional<std::vector<std::uint8_t>> record = Record(group, channel);
    if (!record) {
        return;
    }
    bool written = false;
    auto write = [&](std::uint16_t field, std::int16_t v) {
        const auto slot = SlotOf(field, group);
        // WriteSlot stands before the "or" on purpose: the other way round, a successful write of
        // the minimum would skip the write of the maximum.
        written = (slot && WriteSlot(*record, *slot, v)) || written;
    };
    if (command == cmd::kLabel) {
        // For a label the low half of word 0 is the side, not a value, and the name starts at word
        // 1.
        const auto slot = SlotOf(command, group, value);
        written = slot && WriteName(*record, *slot, {words.begin() + 1, words.end()});
    } else if (command == cmd::kMinMax) {
        write(cmd::kMin, value);
        write(cmd::kMax, words.size() > 1 ? static_cast<std::int16_t>(words[1] & 0xFFFF) : value);
    } else {
        write(command, value);
    }
    // Stored only if a field was really written, so a command without a slot does not turn a
    // default record into a stored one.
    if (written) {
        m_records[{group, channel}] = std::move(*record);
    }
}

Frame SimUnit::SetSafetyMute(const Frame& request) {
    const std::uint32_t asked = request.Word(0);
    // A 2 flips the state, as in ApplySet, but the result is kept in m_safetyMute and not in
    // m_words. AnswerQuery reads it from there.
    m_safetyMute = asked == 2 ? (m_safetyMute == 1 ? 0 : 1) : static_cast<std::uint16_t>(asked);
    Frame reply = Reply(request);
    std::vector<std::uint32_t> words = WordsOf(request);
    words.resize(std::max<std::size_t>(words.size(), 1));
    words[0] = m_safetyMute;
    PutWords(reply, words);
    return reply;
}

Frame SimUnit::ReadChunk(const Frame& request, const Faults& faults) {
    // An unknown record counts as empty and is answered with one block without data, not with an
    // error.
    std::vector<std::uint8_t> record =
        Record(request.Group(), request.Channel()).value_or(std::vector<std::uint8_t>{});
    const auto fault = m_readFaults.find({request.Group(), request.Channel()});
    const bool faulty = fault != m_readFaults.end() && fault->second.count > 0;
    if (faulty) {
        record = fault->second.bytes;
    }
    // Rounds up, with at least one block: if kChunkSize were 100, 250 bytes would give (250 + 99)
    // / 100 = 3.
    const auto chunks = static_cast<std::uint32_t>(
        std::max<std::size_t>(1, (record.size() + kChunkSize - 1) / kChunkSize));
    const std::uint32_t chunk = std::max<std::uint32_t>(request.Word(2), 1);
    // A read is over with its last block.
    if (faulty && chunk >= chunks) {
        // The count falls once per read and not per block, so every block of one read comes from
        // the same faulty bytes.
        --fault->second.count;
    }
    if (chunk > chunks) {
        return Error(request, kErrorArgument);
    }
    Frame reply = Reply(request);
    reply.SetWord(0, AddressWord(request.Channel(), request.Group(), 0));
    // The fault changes only the announced count. The range check above and the data below keep to
    // the real one.
    reply.SetWord(1, faults.putgetChunkCount.value_or(chunks));
    reply.SetWord(2, chunk);
    const std::size_t begin = std::size_t{chunk - 1} * kChunkSize;
    const std::size_t end = std::min(record.size(), begin + kChunkSize);
    if (begin < end) {
        reply.payload.insert(reply.payload.end(),
                             record.begin() + static_cast<std::ptrdiff_t>(begin),
                             record.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return reply;
}

// Collects an upload block by block, separately for each group and channel. Blocks must come in
// order with an unchanged total, and the record is replaced only when the last one arrives, so a
// broken upload leaves the old record in place.
Frame SimUnit::WriteChunk(const Frame& request) {
    const std::uint32_t chunks = request.Word(1);
    const std::uint32_t chunk = request.Word(2);
    const auto address = std::make_pair(request.Group(), request.Channel());
    if (request.WordCount() < 3 || chunks == 0 || chunk == 0 || chunk > chunks) {
        return Error(request, kErrorArgument);
    }
    Upload& upload = m_uploads[address];
    // Block 1 starts over at any time and discards whatever was collected before.
    if (chunk == 1) {
        upload = Upload{chunks, 1, {}};
    }
    // After block 1 of 3, a block 3 of 3 fails because 2 is due. The collected data is dropped, so
    // the sender has to begin again with block 1.
    if (chunk != upload.next || chunks != upload.chunks) {
        m_uploads.erase(address);
        return Error(request, kErrorArgument);
    }
    upload.data.insert(upload.data.end(),
                       request.payload.begin() + static_cast<std::ptrdiff_t>(kPutGetHead),
                       request.payload.end());
    ++upload.next;
    if (chunk == chunks) {
        // The data must be moved out before the erase, because upload refers to the map entry that
        // the erase destroys.
        SetRecord(address.first, address.second, std::move(upload.data));
        m_uploads.erase(address);
    }
    Frame echo = Reply(request);
    echo.SetWord(0, AddressWord(request.Channel(), request.Group(), 0));
    echo.SetWord(1, chunks);
    echo.SetWord(2, chunk);
    return echo;
}

Frame SimUnit::AnswerLevels(const Frame& request, const Faults& faults) const {
    const std::uint32_t count = request.Word(0);
    // The count is bounded first, which keeps the size sum small. Three entries need 4 + 8 * 3 =
    // 28 bytes, and a longer payload is accepted.
    if (count > kMaxLevelEntries || request.payload.size() < 4 + kLevelEntrySize * count) {
        return Error(request, kErrorArgument);
    }
    Frame reply = Reply(request);
    reply.SetWord(0, faults.levelCount.value_or(count));
    for (std::uint32_t k = 0; k < count; ++k) {
        // An entry is a channel byte, a group byte and a 16-bit big-endian kind. Its last four
        // bytes are not read.
        const std::uint8_t* entry = request.payload.data() + 4 + kLevelEntrySize * k;
        const std::uint8_t channel = entry[0];
        const std::uint8_t group = entry[1];
        const std::uint16_t kind = byte_order::LoadBe16(entry + 2);
        std::int32_t level = 0;
        // A level fixed with SetLevel wins over the signal. With neither, the answer is 0.
        if (const auto it = m_levels.find({group, channel, kind}); it != m_levels.end()) {
            level = it->second;
        } else if (m_signal) {
            level = UnitMeters(*this, *m_signal).Level(group, channel, kind);
        }
        // Word 0 is the count, so entry k fills words 1 + 2k and 2 + 2k: entry 2 goes to words 5
        // and 6.
        const std::size_t word = 1 + 2 * std::size_t{k};
        reply.SetWord(word, (std::uint32_t{channel} << 24) | (std::uint32_t{group} << 16) | kind);
        reply.SetWord(word + 1, static_cast<std::uint32_t>(level));
    }
    return reply;
}

// Takes over reported values as they are, without the toggle, step and limit handling of ApplySet.
// Level reports are left out because they are not settings.
void SimUnit::ApplyReport(const Frame& report) {
    if (report.command != cmd::kLvl && report.WordCount() > 0) {
        m_words[KeyOf(report)] = WordsOf(report);
        MirrorIntoRecord(report.command, WordsOf(report));
    }
}

// Writes the word only and does not touch the record, so a value query sees it but a block read
// does not.
void SimUnit::SetWords(const StoreKey& key, std::vector<std::uint32_t> words) {
    m_words[key] = std::move(words);
}

std::optional<std::vector<std::uint32_t>> SimUnit::Words(const StoreKey& key) const {
    const auto it = m_words.find(key);
    if (it == m_words.end()) {
        return std::nullopt;
    }
    return it->second;
}

// Replaces a record as a whole. Single values are looked up before records, so older ones for this
// channel have to go or they would hide the new contents.
void SimUnit::SetRecord(std::uint8_t group, std::uint8_t channel, std::vector<std::uint8_t> bytes) {
    // A complete dictionary image makes its version the unit's own.
    if (group == kGroupDictionary && channel == 0 && bytes.size() >= 4) {
        // Only the low byte of the first big-endian word counts: 0x00000107 gives version 7.
        m_identity.dictionaryVersion =
            static_cast<std::uint8_t>(byte_order::LoadBe32(bytes.data()));
    }
    // The whole record is the unit's now: values set one by one before it give way.
    std::erase_if(m_words, [group, channel](const auto& entry) {
        const StoreKey& key = entry.first;
        return IsRecordBacked(key.command) && key.group == group && key.channel == channel;
    });
    m_records[{group, channel}] = std::move(bytes);
}

std::optional<std::vector<std::uint8_t>> SimUnit::Record(std::uint8_t group,
                                                         std::uint8_t channel) const {
    if (const auto it = m_records.find({group, channel}); it != m_records.end()) {
        return it->second;
    }
    return DefaultRecord(m_identity, group, channel);
}

// The next count complete reads of this record come back as a single block without data. The
// record itself is unchanged and shows again afterwards.
void SimUnit::SetEmptyReads(std::uint8_t group, std::uint8_t channel, int count) {
    m_readFaults[{group, channel}] = {count, {}};
}

void SimUnit::SetDamagedReads(std::uint8_t group,
                              std::uint8_t channel,
                              int count,
                              std::vector<std::uint8_t> bytes) {
    // Replaces any fault already set for this record, including one from SetEmptyReads.
    m_readFaults[{group, channel}] = {count, std::move(bytes)};
}

void SimUnit::StartSignal() {
    // Calling this again replaces the running signal with a new one.
    m_signal.emplace(m_identity.unitId, MatrixMapOf(m_address.deviceType).rows);
}

void SimUnit::AdvanceSignal(platform::sync::Tick now) {
    // Does nothing until StartSignal has been called.
    if (m_signal) {
        m_signal->AdvanceTo(now);
    }
}

std::uint32_t SimUnit::GateMask() const {
    return m_signal ? UnitMeters(*this, *m_signal).GateMask() : 0;
}

void SimUnit::SetLevel(std::uint8_t group,
                       std::uint8_t channel,
                       std::uint16_t kind,
                       std::int32_t level) {
    m_levels[{group, channel, kind}] = level;
}

}  // namespace sim
