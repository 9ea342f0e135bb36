#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "service/codec/packet_owner.h"
#include "service/store/simple_stream.h"

// Header flags of a binary packet.
inline constexpr std::uint8_t kFlagQuery = 0x40;     // the unit answers with the current value
inline constexpr std::uint8_t kFlagAbsolute = 0x20;  // a new setting; clear: a step to add
inline constexpr std::uint8_t kFlagFromUnit = 0x10;  // sent by the unit on its own
// Set on each block of a download of several blocks to the unit.
inline constexpr std::uint8_t kFlagTransfer = 0x80;

inline constexpr std::uint8_t kPacketStart = '@';
inline constexpr std::uint8_t kDeviceThis = 254;  // the unit at the other end of the connection
inline constexpr std::uint8_t kDeviceAll = 255;
inline constexpr std::uint8_t kAnyGroup = 255;
inline constexpr std::uint8_t kAnyChannel = 255;

inline constexpr std::size_t kPacketHeaderSize = 12;
inline constexpr std::uint16_t kMaxWordCount = 2045;
inline constexpr std::size_t kMaxPacketSize = kPacketHeaderSize + 4 * std::size_t{kMaxWordCount};
// PUTGET: header, address word, chunk count, chunk number; then the block data.
inline constexpr std::size_t kPutGetHeadSize = 24;
inline constexpr std::size_t kPutGetHeadWords = 3;
// The most block data one PUTGET packet carries (2045 words less the three head words).
inline constexpr std::size_t kPutGetChunkSize = kMaxPacketSize - kPutGetHeadSize;

inline constexpr std::uint32_t kReplyTimeoutMs = 10000;
inline constexpr std::uint32_t kBlockTimeoutMs = 20000;

// Who made a packet.
enum class PacketDirection : std::int32_t {
    Received = 0,  // read from the connection
    New = 1,       // made by the service
    Stored = 2,    // a preset's stored packet handed to its objects as if the unit had sent it
};

// The 16-bit wrapping sum of the big-endian 16-bit words at even offsets from 0 to length - 2,
// the word at offset 10 (the checksum itself) left out; 0 for an odd length.
std::uint16_t PacketChecksum(const std::uint8_t* bytes, std::size_t length);

// Address matching, shared with the listener and the meters. Groups match when equal, when either
// is 255, or when one is 1 (any input) and the other 3 (microphone) or 7 (line input).
bool GroupsMatch(std::int32_t a, std::int32_t b);
bool MatchIntOrAny(std::int32_t a, std::int32_t b);      // equal or either -1
bool MatchByteOrAny(std::int32_t a, std::int32_t b);     // equal low bytes or either above 253
bool MatchNonZeroOrAny(std::int32_t a, std::int32_t b);  // equal or either 0
bool MatchShortOrAny(std::int32_t a, std::int32_t b);    // equal 16-bit values or either 255

// Unit object types (50 to 55, -2 this unit, -1 all) and the device types packets carry
// (3, 1, 2, 10, 13, 16, 254, 255). Values outside the lists give 0.
std::uint8_t ObjectTypeToDeviceType(std::int32_t objectType);
std::int32_t DeviceTypeToObjectType(std::uint8_t deviceType);
// Older device type numbers 4, 5, 6, 7 become 16, 1, 2, 3; other values are kept.
std::uint8_t NormalizeDeviceType(std::uint8_t deviceType);

// One binary command of the unit protocol: header, command, 32-bit argument words (host order in
// memory) and, for block commands, a raw data block. Not thread-safe: one owner at a time (the
// object that builds it, then the queue, then the engine).
class CQVXBinPacket {
  public:
    // A new packet: direction New, flag absolute, device type 3, no command (invalid), a reply
    // awaited.
    CQVXBinPacket();
    ~CQVXBinPacket();
    CQVXBinPacket(const CQVXBinPacket& other);
    CQVXBinPacket& operator=(const CQVXBinPacket&) = delete;

    // Packets alive in the process.
    static std::int32_t GetLiveCount();

    // Command 1 to 192, else refused (valid cleared, nothing else changed). Sizes the argument
    // words from the command table (3 for PUTGET, 1 for the other variable commands) and takes
    // its channel flag.
    bool SetCommand(std::uint16_t command);
    // SetCommand, the query flag cleared, and a non-zero value in word 1 of a channel-addressed
    // command or word 0 of any other.
    bool InitSet(std::uint16_t command, std::int32_t value);

    // Channel, group and value; packed into word 0 for a channel-addressed command with words.
    void SetAddress(std::uint8_t channel, std::uint8_t group, std::int16_t value);
    void PackAddress();
    void UnpackAddress();

    void SetValue(std::int16_t value);

    std::int16_t GetValue() const { return m_value; }

    bool SetValueHigh(std::int32_t v);  // -127 to 255 into the high byte
    bool SetValueLow(std::int32_t v);   // 0 to 255 into the low byte
    std::int32_t GetValueHigh() const;  // unsigned
    std::int32_t GetValueLow() const;   // sign-extended

    double GetValueScaled() const { return m_value / 100.0; }

    // Argument words. Index past the end: setters refuse, getters give 0. Setting word 0 of a
    // channel-addressed packet also sets its channel, group and value.
    std::size_t GetArgCount() const { return m_args.size(); }

    bool SetArg(std::size_t i, std::uint32_t v);
    std::uint32_t GetArg(std::size_t i) const;
    // Words i (high) and i + 1 (low) as one 64-bit value: low goes into word i + 1.
    bool SetArgPair(std::size_t i, std::uint32_t low, std::uint32_t high);
    std::uint64_t GetArg64(std::size_t i) const;
    bool SetArgScaled(std::size_t i, double x);  // x in units, stored in hundredths
    double GetArgScaled(std::size_t i) const;
    bool SetArgHigh16(std::size_t i, std::uint16_t v);
    bool SetArgLow16(std::size_t i, std::uint16_t v);
    std::uint16_t GetArgHigh16(std::size_t i) const;
    std::uint16_t GetArgLow16(std::size_t i) const;
    bool SetArgBytes(std::size_t i,
                     std::uint8_t b3,
                     std::uint8_t b2,
                     std::uint8_t b1,
                     std::uint8_t b0);  // b3 most significant
    void GetArgBytes(std::size_t i,
                     std::uint8_t& b3,
                     std::uint8_t& b2,
                     std::uint8_t& b1,
                     std::uint8_t& b0) const;

    // n bytes of text from word i, four a word, first byte most significant, zero after the text.
    // Refused when the n bytes do not fit the words from i.
    bool SetArgString(std::size_t i, std::string_view text, std::size_t n);
    // The reverse, up to n bytes or the first zero. When the first word holds a character and a
    // zero byte, the words hold two-byte characters (low byte first) and are narrowed (above
    // 0xFF: '?').
    std::string GetArgString(std::size_t i, std::size_t n) const;
    // n wide characters from word i, two a word, first in the high half, zero after the text.
    bool SetArgWideString(std::size_t i, std::u16string_view text, std::size_t n);
    std::u16string GetArgWideString(std::size_t i, std::size_t n) const;

    // Toggle (on/off/toggle, argument kind 23) arguments; i counts from the first descriptor
    // after the address descriptors.
    bool IsToggleArg(std::size_t i) const;
    // Value of the first toggle argument, -1 when there is none; SetToggleArg(-1) does nothing.
    std::int32_t GetToggleArg() const;
    void SetToggleArg(std::int32_t v);
    void SaveToggleArg();
    void RestoreToggleArg(bool clear);

    // Block command: the raw data becomes a copy of n bytes. Any other: the argument words are
    // read from the bytes in network order (words the bytes do not reach become 0) and the
    // address is unpacked.
    void SetData(const std::uint8_t* bytes, std::size_t n);
    // Block command with raw data (unless noRaw): copies at most capacity bytes of it. Else the
    // argument words in network order, as many whole words as fit. Returns the bytes written.
    std::size_t GetData(std::uint8_t* out, std::size_t capacity, bool noRaw) const;
    // The argument words in network order, read from bytes; words beyond n become 0.
    void SetArgWords(const std::uint8_t* bytes, std::size_t n);

    const std::vector<std::uint8_t>& GetRawData() const { return m_raw; }

    std::size_t GetRawLength() const { return m_raw.size(); }

    void ClearRawData() { m_raw.clear(); }

    // Bytes of the wire form. compact (macro storage accounting): an MTRX2 packet counts 24 and a
    // PUTGET head 16.
    std::size_t GetWireSize(bool compact) const;
    // Writes the wire form and its checksum; false (nothing written) for an invalid packet, a
    // capacity below GetWireSize(false), or a form above the protocol's largest word count.
    bool Serialize(std::uint8_t* out, std::size_t capacity);
    std::vector<std::uint8_t> Serialize();
    // Reads a wire form of length bytes. translate: the packet comes from an older document
    // (older command numbers, MTRX2 rows with their own word count, PUTGET data from offset 16).
    // Refuses (valid stays false) a short
    // buffer, a command outside 1 to 192, a word count above 2045 or at odds with the command
    // table or below a PUTGET head, and with checkChecksum a wrong checksum.
    bool Parse(const std::uint8_t* bytes, std::size_t length, bool checkChecksum, bool translate);

    void CopyFrom(const CQVXBinPacket& other);

    // The command's name from the table; "[UNKNOWN]" for an invalid number.
    std::string GetCommandName() const;

    bool IsValid() const { return m_valid; }

    bool IsChannelAddressed() const { return m_channelAddressed; }

    bool IsBlock() const;

    bool IsQuery() const { return (m_flags & kFlagQuery) != 0; }

    bool IsRelative() const { return (m_flags & kFlagAbsolute) == 0; }

    bool IsFromUnit() const;
    bool IsBroadcast() const;
    // True for a command that is not channel-addressed; else the channels match (255 any) and
    // the groups match.
    bool MatchesAddress(std::int32_t channel, std::int32_t group) const;
    // A packet of direction Received that reports on the unit's own initiative.
    bool IsReport() const;
    bool IsLevelReport() const;

    void MarkValueSet() { m_valueSet = true; }

    bool IsValueSet() const { return m_valueSet; }

    // The object that issued the packet (not owned; see PacketOwnerLink).
    void SetOwner(std::shared_ptr<PacketOwnerLink> owner) { m_owner = std::move(owner); }

    const std::shared_ptr<PacketOwnerLink>& GetOwner() const { return m_owner; }

    // Passes the quality to the owner while it is alive; false when there is none.
    bool NotifyOwnerQuality(std::int32_t quality) const;

    // Older documents: group 8 becomes 6 in word 0, and a low byte of 8 or 21 becomes 6 or 20.
    void NormalizeAddressKinds();

    // The merge rule of the send queue. This packet is the newer one, target one that waits for
    // the same destination. True means target now stands for both: it carries this packet's
    // words and data (last writer wins), and this packet need not be sent. False means both go,
    // in order. A query never makes a set redundant, a relative step is never folded into
    // another, and a value-set target is never overwritten.
    bool MergeInto(CQVXBinPacket* target) const;
    // Whether this packet, newer, makes older superfluous in a packet list (same command and
    // object): the list keeps only the newer one.
    bool Replaces(const CQVXBinPacket& older) const;
    // Whether other answers this packet (or this packet answers other; the test is not
    // symmetric: wildcards of other match anything, wildcards of this only 255).
    bool MatchesReply(const CQVXBinPacket& other) const;

    std::uint16_t GetCommand() const { return m_command; }

    std::uint8_t GetChannel() const { return m_channel; }

    std::uint8_t GetGroup() const { return m_group; }

    std::uint16_t GetPort() const { return m_port; }

    void SetPort(std::uint16_t port) { m_port = port; }

    std::uint8_t GetFlags() const { return m_flags; }

    void SetFlags(std::uint8_t flags) { m_flags = flags; }

    void SetQuery(bool query);
    void SetAbsolute(bool absolute);

    std::uint8_t GetDeviceType() const { return m_deviceType; }

    void SetDeviceType(std::uint8_t deviceType) { m_deviceType = deviceType; }

    std::uint8_t GetDeviceId() const { return m_deviceId; }

    void SetDeviceId(std::uint8_t deviceId) { m_deviceId = deviceId; }

    std::uint16_t GetChecksum() const { return m_checksum; }

    PacketDirection GetDirection() const { return m_direction; }

    void SetDirection(PacketDirection direction) { m_direction = direction; }

    bool GetWaitForReply() const { return m_waitForReply; }

    void SetWaitForReply(bool wait) { m_waitForReply = wait; }

    std::uint32_t GetUserData() const { return m_userData; }

    void SetUserData(std::uint32_t data) { m_userData = data; }

    std::uint32_t GetTimeout() const { return m_replyTimeoutMs; }

    void SetTimeout(std::uint32_t ms) { m_replyTimeoutMs = ms; }

    std::uint32_t GetBlockTimeout() const { return m_blockTimeoutMs; }

  private:
    bool SameTarget(const CQVXBinPacket& older) const;
    bool SameTargetByCommand(const CQVXBinPacket& older) const;
    void CarryDataInto(CQVXBinPacket& target) const;
    std::size_t BlockHeaderSize() const;

    std::uint8_t m_channel = 0;
    std::uint8_t m_group = 0;
    std::uint16_t m_command = 0;
    PacketDirection m_direction = PacketDirection::New;
    std::uint16_t m_port = 0;
    std::uint8_t m_flags = kFlagAbsolute;
    std::uint8_t m_deviceType = 3;
    std::uint8_t m_deviceId = 0;
    std::uint16_t m_checksum = 0;
    std::int16_t m_value = 0;
    std::int32_t m_savedToggleArg = -1;
    std::vector<std::uint32_t> m_args;
    bool m_channelAddressed = false;
    bool m_valid = false;
    bool m_valueSet = false;
    bool m_waitForReply = true;
    std::uint32_t m_userData = 0;
    std::vector<std::uint8_t> m_raw;
    std::shared_ptr<PacketOwnerLink> m_owner;
    std::uint32_t m_replyTimeoutMs = kReplyTimeoutMs;
    std::uint32_t m_blockTimeoutMs = kBlockTimeoutMs;
};

// Factories; each returns a new packet, or none for an invalid command.
// A query: the query flag set.
std::unique_ptr<CQVXBinPacket> CreateQueryPacket(std::uint16_t command);
// A set (InitSet).
std::unique_ptr<CQVXBinPacket> CreateSetPacket(std::uint16_t command, std::int32_t value);
// A set that carries a 16-bit value in its address word, where the unit reads and reports it.
std::unique_ptr<CQVXBinPacket> CreateValueSetPacket(std::uint16_t command, std::int32_t value);
// A PUTGET query for chunk (1 when 0 is given) of count.
std::unique_ptr<CQVXBinPacket> CreateBlockQueryPacket(std::uint8_t channel,
                                                      std::uint8_t group,
                                                      std::uint32_t chunk,
                                                      std::uint32_t count);
// A PUTGET set carrying a copy of length bytes; word 1 is the number of chunkSize chunks the
// length makes (rounded up), word 2 the chunk (1 when 0 is given). chunkSize 0 is refused.
std::unique_ptr<CQVXBinPacket> CreateBlockSetPacket(std::uint8_t channel,
                                                    std::uint8_t group,
                                                    std::uint32_t chunk,
                                                    const std::uint8_t* data,
                                                    std::size_t length,
                                                    std::size_t chunkSize);

// Chunks of kPutGetChunkSize bytes that a block of length bytes is sent in (0 for no data).
std::uint32_t GetChunkCount(std::size_t length);
// Chunk k (from 1) of a PUTGET set that holds a whole record: a PUTGET set for the same channel
// and group, with block's device type, device id and flags, word 1 the number of chunks and at
// most kPutGetChunkSize bytes of the data. None when k is 0 or past the last chunk.
std::unique_ptr<CQVXBinPacket> CreateBlockChunk(const CQVXBinPacket& block, std::uint32_t k);

// Writes the packet's wire form at the stream's cursor; false when it has none or the stream
// cannot take it.
bool WritePacketToStream(vt::CVSimpleStream& stream, CQVXBinPacket& packet);
// Reads the packet whose frame starts at the cursor (checksum checked; a packet whose user data is
// not 0 is read in the form of older documents) and moves the cursor past that frame. On failure
// the cursor stays.
bool ReadPacketFromStream(vt::CVSimpleStream& stream, CQVXBinPacket& packet);
