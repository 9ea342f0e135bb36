// The crosspoint matrix of every model under the real site and units, behind a capturing engine.

#include "service/objects/matrix.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/service/objects/channel_site.h"

namespace {

using sitetest::ChannelSiteTest;

constexpr eObjectType kModels[] = {ID_QVXTykUnit,
                                   ID_QVXQarUnit,
                                   ID_QVXWyzUnit,
                                   ID_DovranceQZUnit,
                                   ID_DovranceSarnUnit,
                                   ID_DovranceMorkUnit};

// One unit of each model at device id 0.
class MatrixTest : public ChannelSiteTest {
  protected:
    // Adding units can leave packets, a dirty mark and change notices behind. They are cleared
    // last, so that a test sees the effects of its own calls. Puts_ChecksTextsAndPackets also
    // calls this by hand to start afresh for a table row.
    void SetUp() override {
        ChannelSiteTest::SetUp();
        for (eObjectType model : kModels) {
            AddUnit(model, 0);
        }
        TakeSent();
        ClearDirty();
        m_changes->Reset();
    }

    com::ComPtr<IQVXMatrix> Matrix(eObjectType model) {
        com::ComPtr<IQVXMatrix> matrix;
        EXPECT_EQ(Unit(model, 0)->get_QVXMatrix(matrix.ReleaseAndGetAddressOf()), S_OK);
        return matrix;
    }

    // Gives access to members outside the interface, such as CellAt and SendProperty. It relies on
    // the unit handing out its own CCOMQVXMatrix.
    static CCOMQVXMatrix& Object(const com::ComPtr<IQVXMatrix>& matrix) {
        return *static_cast<CCOMQVXMatrix*>(matrix.Get());
    }

    // A crosspoint's state and level, read out of the packed table.
    struct CellValue {
        int state;
        int level;
    };

    // Copies both fields while the Guard is held, so that no reference into the table outlives it.
    // Row and column count from 0, whereas channels count from 1.
    static CellValue CellOf(const com::ComPtr<IQVXMatrix>& matrix,
                            std::size_t row,
                            std::size_t column) {
        CQVXBaseObj::Guard guard(Object(matrix));
        const sMatrixCell& cell = Object(matrix).CellAt({row, column});
        return {cell.state, cell.level};
    }

    // A MTRX or MTRXLVL of a unit for (source, destination).
    static CQVXBinPacket CrosspointReport(eObjectType model,
                                          std::uint16_t command,
                                          std::uint32_t address,
                                          std::int32_t value,
                                          bool absolute = true) {
        // The address goes in as argument 0 and the value as argument 1. With `absolute` false,
        // the value is a step added to the present level.
        CQVXBinPacket packet = FromUnit(model, 0, command, address);
        packet.SetArg(1, static_cast<std::uint32_t>(value));
        packet.SetAbsolute(absolute);
        return packet;
    }

    // Packs one byte each, from the top: source channel, source group, destination channel,
    // destination group. Word(9, grp_L, 2, grp_O) has 9 in the top byte and 2 in the second
    // lowest.
    static std::uint32_t Word(int srcChannel, int srcGroup, int destChannel, int destGroup) {
        return (static_cast<std::uint32_t>(srcChannel) << 24) |
               (static_cast<std::uint32_t>(srcGroup) << 16) |
               (static_cast<std::uint32_t>(destChannel) << 8) |
               static_cast<std::uint32_t>(destGroup);
    }

    // The table as the matrix sends it (network order).
    std::vector<std::uint8_t> SentTable(const com::ComPtr<IQVXMatrix>& matrix) {
        {
            CQVXBaseObj::Guard guard(Object(matrix));
            Object(matrix).SendProperty(PRP_ALL);
        }
        // This empties the engine's list, and one packet is expected. A caller therefore has to
        // drain earlier packets first, as the round-trip test does after put_Level.
        const std::vector<Sent> sent = TakeSent();
        EXPECT_EQ(sent.size(), 1u);
        // An empty table lets the caller's size check fail instead of reading past an empty list.
        return sent.empty() ? std::vector<std::uint8_t>{} : sent[0].data;
    }

    // Turns a table into the block a unit would answer with. The packet is built as an outgoing
    // one, so direction and device have to be set before it can be delivered as received.
    static CQVXBinPacket TableReply(eObjectType model, const std::vector<std::uint8_t>& data) {
        std::unique_ptr<CQVXBinPacket> packet =
            CreateBlockSetPacket(0, grp_X, 1, data.data(), data.size(), kPutGetChunkSize);
        packet->SetDirection(PacketDirection::Received);
        packet->SetDeviceType(ObjectTypeToDeviceType(model));
        packet->SetDeviceId(0);
        return *packet;
    }
};

// Works on the record functions alone, so it needs no site or unit.
TEST(MatrixRecord, DefaultTablesAreValidAndSized) {
    struct Row {
        std::uint8_t deviceType;
        std::size_t rows;
        std::size_t columns;
    };

    // Device type, rows and columns. Types 1 and 16 have the same size but accept different
    // states, as the end of the test shows.
    const Row rows[] = {
        {1, 36, 40}, {16, 36, 40}, {3, 29, 34}, {2, 15, 15}, {10, 36, 24}, {13, 37, 42}};
    for (const Row& row : rows) {
        const std::optional<matrix_record::Dimensions> dimensions =
            matrix_record::DimensionsOf(row.deviceType);
        ASSERT_TRUE(dimensions);
        EXPECT_EQ(dimensions->rows, row.rows);
        EXPECT_EQ(dimensions->columns, row.columns);
        std::vector<sMatrixCell> cells(dimensions->Cells());
        InitMatrixCrosspoints(cells, row.deviceType);
        EXPECT_TRUE(IsValidMatrixRecord(cells, row.deviceType)) << int{row.deviceType};
        // Each rule breaks validity on its own.
        std::vector<sMatrixCell> broken = cells;
        // Levels are hundredths of a dB and end at 1200 (12.00 dB), so 1201 is the first value
        // above the range.
        broken[0].level = 1201;
        EXPECT_FALSE(IsValidMatrixRecord(broken, row.deviceType));
        broken = cells;
        // The first cell of the last row: for 36 x 40 that is index 35 x 40 = 1400. A gated state
        // is not accepted there. The copy is renewed beforehand so that the bad level does not
        // hide this rule.
        broken[(row.rows - 1) * row.columns].state = MTRX_GATED;
        EXPECT_FALSE(IsValidMatrixRecord(broken, row.deviceType));
    }
    std::vector<sMatrixCell> cells(36 * 40);
    InitMatrixCrosspoints(cells, 16);
    // The same state in the same cell is refused for type 16 and accepted for type 1, so validity
    // depends on the model and not on the dimensions alone.
    cells[0].state = MTRX_PREAEC;
    EXPECT_FALSE(IsValidMatrixRecord(cells, 16));
    InitMatrixCrosspoints(cells, 1);
    cells[0].state = MTRX_PREAEC;
    EXPECT_TRUE(IsValidMatrixRecord(cells, 1));
    // Type 14 has no dimensions, and so no table is valid for it, not even one that suits type 1.
    EXPECT_FALSE(matrix_record::DimensionsOf(14));
    EXPECT_FALSE(IsValidMatrixRecord(cells, 14));
}

// Checks that a unit gives its matrix the right device type: the size has to agree with the record
// functions, and a few cells that differ between models have to hold their defaults.
TEST_F(MatrixTest, Wiring_EachModelBuildsItsTableWithItsDefaults) {
    for (eObjectType model : kModels) {
        com::ComPtr<IQVXMatrix> matrix = Matrix(model);
        const std::optional<matrix_record::Dimensions> dimensions =
            matrix_record::DimensionsOf(ObjectTypeToDeviceType(model));
        short rows = 0;
        short columns = 0;
        ASSERT_EQ(matrix->get_NumRows(&rows), S_OK);
        ASSERT_EQ(matrix->get_NumCols(&columns), S_OK);
        EXPECT_EQ(static_cast<std::size_t>(rows), dimensions->rows) << model;
        EXPECT_EQ(static_cast<std::size_t>(columns), dimensions->columns) << model;
        VARIANT_BOOL valid = VARIANT_FALSE;
        matrix->get_IsDataValid(&valid);
        EXPECT_EQ(valid, VARIANT_TRUE) << model;
    }

    struct Spot {
        eObjectType model;
        std::size_t row;
        std::size_t column;
        std::uint8_t state;
    };

    // MTRX_INVALID marks a prohibited crosspoint. On the Qar, microphone 1 starts nongated at
    // output 1, cell (0, 0), and gated at output 9, cell (0, 8).
    const Spot spots[] = {{ID_DovranceSarnUnit, 12, 13, MTRX_INVALID},
                          {ID_DovranceSarnUnit, 36, 37, MTRX_INVALID},
                          {ID_QVXQarUnit, 0, 0, MTRX_NONGATED},
                          {ID_QVXQarUnit, 0, 8, MTRX_GATED},
                          {ID_DovranceQZUnit, 12, 0, MTRX_INVALID},
                          {ID_QVXWyzUnit, 0, 1, MTRX_ENABLED}};
    for (const Spot& spot : spots) {
        EXPECT_EQ(CellOf(Matrix(spot.model), spot.row, spot.column).state, spot.state)
            << spot.model << " (" << spot.row << ", " << spot.column << ")";
    }
}

// One call per row of the table. An empty `error` means S_OK, and a `command` of 0 means that no
// packet leaves and that the 1,440 cells stay as they were. The two are independent: a put on a
// prohibited crosspoint can succeed and still do nothing.
TEST_F(MatrixTest, Puts_ChecksTextsAndPackets) {
    struct Row {
        const char* name;
        std::function<HRESULT(IQVXMatrix&)> put;
        std::u16string error;
        std::uint16_t command;  // 0: nothing sent
        std::uint32_t word0;
    };

    const Row rows[] = {
        {"input 9 is the first line input",
         [](IQVXMatrix& m) { return m.put_Status(9, grp_I, 2, grp_O, MTRX_ENABLED); },
         {},
         cmd::kMtrx,
         Word(9, grp_L, 2, grp_O)},
        {"a prohibited crosspoint stays",
         [](IQVXMatrix& m) { return m.put_Status(1, grp_E, 1, grp_E, MTRX_ENABLED); },
         {},
         0,
         0},
        {"context status on a prohibited crosspoint",
         [](IQVXMatrix& m) {
             // The context members pick the crosspoint that put_ContextStatus then sets. Unlike
             // put_Status, which passes over a prohibited crosspoint with S_OK, the context form
             // reports it as an error.
             m.put_SrcGroup(grp_E);
             m.put_SrcChannel(1);
             m.put_DestGroup(grp_E);
             m.put_DestChannel(1);
             return m.put_ContextStatus(MTRX_ENABLED);
         },
         u"Prohibited crosspoints may not be set.",
         0,
         0},
        {"state 6",
         [](IQVXMatrix& m) { return m.put_Status(1, grp_M, 2, grp_O, MTRX_INVALID); },
         u"Status must be between Disabled and PreAEC inclusive.",
         0,
         0},
        {"level 13",
         [](IQVXMatrix& m) { return m.put_Level(1, grp_M, 2, grp_O, 13.0); },
         u"Level must be 12.0 to -60.0.",
         0,
         0},
        {"level on a prohibited crosspoint",
         [](IQVXMatrix& m) { return m.put_Level(1, grp_E, 1, grp_E, -6.0); },
         {},
         0,
         0},
        {"source group 2",
         [](IQVXMatrix& m) { return m.put_SrcGroup(grp_O); },
         u"SrcGroup must be Inputs, Telco RX, K-Span, Processing, or Fader.",
         0,
         0},
        {"input 13 of twelve",
         [](IQVXMatrix& m) {
             // The group goes first, so that channel 13 is judged against the twelve inputs.
             m.put_SrcGroup(grp_I);
             return m.put_SrcChannel(13);
         },
         u"SrcChannel is out of range.",
         0,
         0},
        {"microphone 9 of eight",
         [](IQVXMatrix& m) { return m.put_Status(9, grp_M, 2, grp_O, MTRX_ENABLED); },
         u"SrcChannel is out of range.",
         0,
         0},
        {"an address without a column",
         [](IQVXMatrix& m) { return m.put_Level(1, grp_M, 13, grp_O, 0.0); },
         u"DestChannel is out of range.",
         0,
         0},
        {"channel 0",
         [](IQVXMatrix& m) { return m.put_Status(0, grp_M, 2, grp_O, MTRX_ENABLED); },
         u"Channels must be 1-n.",
         0,
         0},
    };
    for (const Row& row : rows) {
        // Each row gets a new site, because a put leaves its level, state or chosen crosspoint
        // behind and would colour the next row. The listener and the old site are let go before
        // SetUp builds their successors.
        m_listener = nullptr;
        m_site = nullptr;
        SetUp();
        com::ComPtr<IQVXMatrix> matrix = Matrix(ID_QVXQarUnit);
        // A row-by-row copy of the 36 x 40 table. The comparison below walks in the same order,
        // with `i` as the running index, so both loops must keep rows outside and columns inside.
        std::vector<CellValue> before;
        for (std::size_t r = 0; r < 36; ++r) {
            for (std::size_t c = 0; c < 40; ++c) {
                before.push_back(CellOf(matrix, r, c));
            }
        }
        const HRESULT hr = row.put(*matrix);
        // The table names no result codes: a row with an error text expects kErrRange, one without
        // expects S_OK.
        EXPECT_EQ(hr, row.error.empty() ? S_OK : kErrRange) << row.name;
        if (!row.error.empty()) {
            EXPECT_EQ(ErrorText(), row.error) << row.name;
        }
        const std::vector<Sent> sent = TakeSent();
        if (row.command == 0) {
            EXPECT_TRUE(sent.empty()) << row.name;
            std::size_t i = 0;
            for (std::size_t r = 0; r < 36; ++r) {
                for (std::size_t c = 0; c < 40; ++c, ++i) {
                    const CellValue now = CellOf(matrix, r, c);
                    EXPECT_EQ(now.state, before[i].state) << row.name;
                    EXPECT_EQ(now.level, before[i].level) << row.name;
                }
            }
        } else {
            ASSERT_EQ(sent.size(), 1u) << row.name;
            EXPECT_EQ(sent[0].command, row.command) << row.name;
            // at() throws when the packet has no arguments, which fails the test instead of
            // reading outside the list.
            EXPECT_EQ(sent[0].args.at(0), row.word0) << row.name;
        }
    }
}

// Compares whole packets byte for byte. A change in field order, byte order or number form fails
// here even if packing and parsing still agree with each other. The packets are expected in the
// order of the puts.
TEST_F(MatrixTest, Golden_StatusAndLevelOfASarn) {
    com::ComPtr<IQVXMatrix> matrix = Matrix(ID_DovranceSarnUnit);
    ASSERT_EQ(matrix->put_Status(1, grp_M, 2, grp_O, MTRX_NONGATED), S_OK);
    ASSERT_EQ(matrix->put_Level(1, grp_M, 2, grp_O, -6.0), S_OK);
    const std::vector<Sent> sent = TakeSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].bytes, (std::vector<std::uint8_t>{0x40, 0x00, 0x00, 0x20, 0x0D, 0x00, 0x00,
                                                        0x27, 0x00, 0x02, 0x50, 0x51, 0x01, 0x03,
                                                        0x02, 0x02, 0x00, 0x00, 0x00, 0x03}));
    EXPECT_EQ(sent[1].bytes, (std::vector<std::uint8_t>{0x40, 0x00, 0x00, 0x20, 0x0D, 0x00, 0x00,
                                                        0x28, 0x00, 0x02, 0x4D, 0xF6, 0x01, 0x03,
                                                        0x02, 0x02, 0xFF, 0xFF, 0xFD, 0xA8}));
    EXPECT_TRUE(SiteDirty());
}

// One report sets a whole source row, with bit n standing for column n. The same bits are sent for
// three kinds of row, and the result depends on the row.
TEST_F(MatrixTest, Receive_RowReports) {
    com::ComPtr<IQVXMatrix> matrix = Matrix(ID_QVXQarUnit);
    // Bit 3 gated and before the echo canceller; bit 12 (a bus row's own column) as well.
    auto rowReport = [](int channel, int group) {
        CQVXBinPacket packet = FromUnit(ID_QVXQarUnit,
                                        0,
                                        cmd::kMtrx2,
                                        (static_cast<std::uint32_t>(channel) << 24) |
                                            (static_cast<std::uint32_t>(group) << 16));
        const std::uint32_t bits = (1u << 3) | (1u << 12);
        // Both words that are not 0 carry the same two bits, 3 and 12.
        const std::uint32_t words[] = {bits, 0, 0, 0, bits, 0};
        for (std::size_t i = 0; i < 6; ++i) {
            packet.SetArg(i + 1, words[i]);
        }
        return packet;
    };
    EXPECT_TRUE(Deliver(rowReport(1, grp_M)));
    // Microphone 1 takes the finer state. Its bit 0 is clear, so cell (0, 0), nongated by default,
    // becomes disabled: a report replaces the row and does not add to it.
    EXPECT_EQ(CellOf(matrix, 0, 3).state, MTRX_PREAEC);
    EXPECT_EQ(CellOf(matrix, 0, 0).state, MTRX_DISABLED);
    EXPECT_TRUE(Deliver(rowReport(9, grp_L)));
    // Row 8 is a line input, which takes the same bits as plainly enabled.
    EXPECT_EQ(CellOf(matrix, 8, 3).state, MTRX_ENABLED);
    EXPECT_TRUE(Deliver(rowReport(1, grp_E)));
    // Bit 12 asks for the bus onto itself. That crosspoint is prohibited and stays so, while the
    // rest of the row is taken.
    EXPECT_EQ(CellOf(matrix, 12, 12).state, MTRX_INVALID);
    EXPECT_EQ(CellOf(matrix, 12, 3).state, MTRX_ENABLED);
    const auto changes = m_changes->Changes();
    ASSERT_EQ(changes.size(), 3u);
    for (const auto& change : changes) {
        EXPECT_EQ(change.second, PRP_STATUSROW);
    }
    EXPECT_EQ(m_changes->Items(), (std::vector<short>{0, 8, 12}));
    EXPECT_TRUE(SiteDirty());
}

TEST_F(MatrixTest, Receive_CrosspointsLevelsAndClears) {
    com::ComPtr<IQVXMatrix> matrix = Matrix(ID_QVXQarUnit);
    // A listener sees the crosspoint's column as channel and its row as item.
    EXPECT_TRUE(
        Deliver(CrosspointReport(ID_QVXQarUnit, cmd::kMtrx, Word(2, grp_M, 3, grp_O), MTRX_GATED)));
    // Microphone 2 to output 3 is row 1, column 2, since indexes start at 0.
    EXPECT_EQ(CellOf(matrix, 1, 2).state, MTRX_GATED);
    EXPECT_EQ(m_changes->Changes(), (std::vector<std::pair<short, ePropertyOrd>>{{2, PRP_STATUS}}));
    EXPECT_EQ(m_changes->Items(), (std::vector<short>{1}));
    int channel = 0;
    // A received report also moves the context: the source channel is now the one from the report.
    matrix->get_SrcChannel(&channel);
    EXPECT_EQ(channel, 2);

    // An address without a row or column is taken and changes nothing.
    m_changes->Reset();
    // The Qar has eight microphones, so microphone 9 has no row, and grp_TELCOTX has no column.
    // Deliver still returns true, as the packet was for this matrix.
    EXPECT_TRUE(Deliver(
        CrosspointReport(ID_QVXQarUnit, cmd::kMtrx, Word(9, grp_M, 1, grp_O), MTRX_ENABLED)));
    EXPECT_TRUE(Deliver(
        CrosspointReport(ID_QVXQarUnit, cmd::kMtrxLvl, Word(1, grp_M, 1, grp_TELCOTX), 500)));
    EXPECT_EQ(CellOf(matrix, 0, 0).state, MTRX_NONGATED);
    EXPECT_EQ(CellOf(matrix, 0, 0).level, 0);
    EXPECT_TRUE(m_changes->Changes().empty());

    // An absolute level followed by a relative step. The sum is held within -6000 to 1200: 1000 +
    // 500 = 1500 becomes 1200, and -5800 - 300 = -6100 becomes -6000.
    struct Step {
        std::int32_t start;
        std::int32_t step;
        std::int16_t expected;
    };

    for (const Step& step : {Step{1000, 500, 1200}, Step{-5800, -300, -6000}}) {
        const std::uint32_t word = Word(1, grp_M, 1, grp_O);
        Deliver(CrosspointReport(ID_QVXQarUnit, cmd::kMtrxLvl, word, step.start));
        Deliver(CrosspointReport(ID_QVXQarUnit, cmd::kMtrxLvl, word, step.step, false));
        EXPECT_EQ(CellOf(matrix, 0, 0).level, step.expected);
    }

    // A clear keeps the prohibited crosspoints; a clear of a clear table dirties nothing.
    m_changes->Reset();
    ClearDirty();
    EXPECT_TRUE(Deliver(FromUnit(ID_QVXQarUnit, 0, cmd::kMtrxClear)));
    // A clear disables the cell; it does not bring back the nongated default. The level, left at
    // -6000 by the steps above, returns to 0.
    EXPECT_EQ(CellOf(matrix, 0, 0).state, MTRX_DISABLED);
    EXPECT_EQ(CellOf(matrix, 0, 0).level, 0);
    EXPECT_EQ(CellOf(matrix, 12, 12).state, MTRX_INVALID);
    EXPECT_TRUE(SiteDirty());
    ClearDirty();
    EXPECT_TRUE(Deliver(FromUnit(ID_QVXQarUnit, 0, cmd::kMtrxClear)));
    EXPECT_FALSE(SiteDirty());
    // The listener hears of both clears, although the second changed nothing and left the site
    // undirtied.
    EXPECT_EQ(m_changes->Changes(),
              (std::vector<std::pair<short, ePropertyOrd>>{{1, PRP_ALL}, {1, PRP_ALL}}));
}

// The unit hands a crosspoint's report to its matrix whatever group its source row has: read
// from the wire, the address word names the source, not an object of the unit.
TEST_F(MatrixTest, Receive_CrosspointsOfEveryRowGroupReachTheMatrix) {
    struct Source {
        int channel;
        int group;
        std::size_t row;
    };

    // The report as the receive path makes it from the unit's bytes.
    auto received = [](std::uint16_t command, std::uint32_t word, std::int32_t value) {
        // Going through bytes and back leaves in the packet just what the wire carries, so routing
        // cannot lean on something the builder had set.
        std::vector<std::uint8_t> wire =
            CrosspointReport(ID_QVXQarUnit, command, word, value).Serialize();
        CQVXBinPacket packet;
        EXPECT_TRUE(packet.Parse(wire.data(), wire.size(), true, false));
        packet.SetDirection(PacketDirection::Received);
        return packet;
    };
    com::ComPtr<IQVXMatrix> matrix = Matrix(ID_QVXQarUnit);
    constexpr std::size_t kOutput4 = 3;
    const Source sources[] = {{1, grp_M, 0},
                              {2, grp_I, 1},
                              {9, grp_L, 8},
                              {1, grp_E, 12},
                              {12, grp_E, 23},
                              {1, grp_P, 24},
                              {1, grp_F, 32}};
    for (const Source& source : sources) {
        // Names the source in a failure message, since the checks in the loop look alike for all
        // seven.
        SCOPED_TRACE(testing::Message() << "source " << source.channel << " of " << source.group);
        const std::uint32_t word = Word(source.channel, source.group, 4, grp_O);
        EXPECT_TRUE(Deliver(received(cmd::kMtrx, word, MTRX_ENABLED)));
        EXPECT_TRUE(Deliver(received(cmd::kMtrxLvl, word, -350)));
        EXPECT_EQ(CellOf(matrix, source.row, kOutput4).state, MTRX_ENABLED);
        EXPECT_EQ(CellOf(matrix, source.row, kOutput4).level, -350);
    }
}

TEST_F(MatrixTest, PutGet_RoundTripTruncatedAndInvalid) {
    m_engine->connected = true;
    com::ComPtr<IQVXMatrix> matrix = Matrix(ID_DovranceSarnUnit);
    std::vector<std::uint8_t> table = SentTable(matrix);
    // 37 rows x 42 columns x 3 bytes: one for the state and two for the level.
    ASSERT_EQ(table.size(), 4662u);
    // Network order: the level of cell (0, 0) is big-endian.
    matrix->put_Level(1, grp_M, 1, grp_O, -0.01);
    // Throws away the packet of put_Level, because SentTable expects to find its own packet alone.
    TakeSent();
    std::vector<std::uint8_t> changed = SentTable(matrix);
    // -0.01 dB is stored as -1, so both level bytes of the first cell, behind its state byte, are
    // 0xFF.
    EXPECT_EQ(changed[1], 0xFF);
    EXPECT_EQ(changed[2], 0xFF);

    // The first table comes back: taken as a change, current.
    m_changes->Reset();
    EXPECT_TRUE(Deliver(TableReply(ID_DovranceSarnUnit, table)));
    EXPECT_EQ(CellOf(matrix, 0, 0).level, 0);
    EXPECT_EQ(m_changes->Changes(), (std::vector<std::pair<short, ePropertyOrd>>{{1, PRP_ALL}}));
    eQuality quality = QUALITY_UNKNOWN;
    matrix->get_Quality(&quality);
    EXPECT_EQ(quality, QUALITY_CURRENT);

    // Cut from `changed` and not from `table`: had the short block been taken, the level would
    // read -1. It stays 0, and the quality tells of the error.
    std::vector<std::uint8_t> shortTable(changed.begin(), changed.end() - 1);
    EXPECT_TRUE(Deliver(TableReply(ID_DovranceSarnUnit, shortTable)));
    EXPECT_EQ(CellOf(matrix, 0, 0).level, 0);
    matrix->get_Quality(&quality);
    EXPECT_EQ(quality, QUALITY_CURRENT_ERROR);

    std::vector<std::uint8_t> invalid = changed;
    invalid[3 * 13] = MTRX_ENABLED;  // row 0's neighbour: state 1 is not a microphone's
    // A cell's state is at (row x 42 + column) x 3, here (504 + 13) x 3 = 1551. The block has its
    // full length, so it is the content that gets it refused.
    invalid[(12 * 42 + 13) * 3] = MTRX_DISABLED;  // the prohibited crosspoint opened
    EXPECT_TRUE(Deliver(TableReply(ID_DovranceSarnUnit, invalid)));
    EXPECT_EQ(CellOf(matrix, 12, 13).state, MTRX_INVALID);
    matrix->get_Quality(&quality);
    EXPECT_EQ(quality, QUALITY_CURRENT_ERROR);
}

TEST_F(MatrixTest, Lookups_RowsColumnsNamesAndLabels) {
    com::ComPtr<IQVXMatrix> matrix = Matrix(ID_QVXQarUnit);
    short index = 0;
    matrix->get_GetRowIndex(1, grp_M, &index);
    EXPECT_EQ(index, 0);
    // The lookup takes the group as given: input 1 is not found under grp_I, although put_Status
    // and received reports accept grp_I and find the row.
    matrix->get_GetRowIndex(1, grp_I, &index);
    EXPECT_EQ(index, -1);
    matrix->get_GetColIndex(1, grp_V, &index);
    EXPECT_EQ(index, 36);

    com::SafeArray levels;
    ASSERT_EQ(matrix->get_LevelRow(0, &levels), S_OK);
    // Levels come as doubles and states as 16-bit integers, one element per column.
    EXPECT_EQ(levels.ElementType(), VT_R8);
    EXPECT_EQ(levels.Count(), 40u);
    com::SafeArray states;
    ASSERT_EQ(matrix->get_StatusRow(0, &states), S_OK);
    com::Variant first;
    states.GetElement(0, &first);
    EXPECT_EQ(first, com::Variant(std::int16_t{MTRX_NONGATED}));
    // Rows are 0 to 35, so 36 is the first one outside.
    EXPECT_EQ(matrix->get_StatusRow(36, &states), kErrRange);
    EXPECT_EQ(ErrorText(), u"Row is out of range.");

    // The caller's array is larger than the Qar's table. Filling it with 99 shows which cells
    // get_MatrixArray writes: [35][39], the last of 36 x 40, becomes 0, while the column and the
    // row beyond keep 99.
    auto array = std::make_unique<sMatrixArray>();
    for (auto& row : array->Level) {
        for (double& level : row) {
            level = 99.0;
        }
    }
    ASSERT_EQ(matrix->get_MatrixArray(array.get()), S_OK);
    EXPECT_EQ(array->Status[0][8], MTRX_GATED);
    EXPECT_EQ(array->Level[35][39], 0.0);
    EXPECT_EQ(array->Level[35][40], 99.0);
    EXPECT_EQ(array->Level[36][0], 99.0);
    // A null array gives kErrNotFound with a text of its own, not E_POINTER.
    EXPECT_EQ(matrix->get_MatrixArray(nullptr), kErrNotFound);
    EXPECT_EQ(ErrorText(), u"Matrix Array Pointer is invalid.");

    BSTR name;
    ASSERT_EQ(matrix->get_GetRowName(24, &name), S_OK);  // processing block 1
    EXPECT_EQ(name, u"A");
    ASSERT_EQ(matrix->get_GetColName(0, &name), S_OK);
    EXPECT_EQ(name, u"1");
    // Columns are 0 to 39. A name past the end is an error, whereas get_RowLabel below answers an
    // index past the end with S_OK and an empty text.
    EXPECT_EQ(matrix->get_GetColName(40, &name), kErrRange);
    EXPECT_EQ(ErrorText(), u"Col out of bounds.");

    auto labels = std::make_unique<sMatrixLabels>();
    ASSERT_EQ(matrix->get_MatrixLabels(labels.get()), S_OK);
    // Index 12 is the first bus on both sides, after the twelve inputs or outputs. Labels tell the
    // direction, so the same bus reads differently as a row and as a column.
    EXPECT_EQ(labels->ColLabel[12], u"To Exp. O");
    EXPECT_EQ(labels->RowLabel[12], u"From Exp. O");
    EXPECT_EQ(labels->ColLabel[40], u"");
    ASSERT_EQ(matrix->get_ColumnLabel(13, &name), S_OK);
    EXPECT_EQ(name, u"To Exp. P");
    ASSERT_EQ(matrix->get_RowLabel(40, &name), S_OK);
    EXPECT_EQ(name, u"");
    VARIANT_BOOL gateable = VARIANT_FALSE;
    // Row 7 is microphone 8, the last one; row 8 is a line input, which has no gate.
    matrix->get_GetRowGateable(7, &gateable);
    EXPECT_EQ(gateable, VARIANT_TRUE);
    matrix->get_GetRowGateable(8, &gateable);
    EXPECT_EQ(gateable, VARIANT_FALSE);
}

// The table's size comes from the parent unit, so a matrix without one has no rows to report and
// get_NumRows fails. Members that can do without the table still succeed: the data counts as valid
// and a label is empty.
TEST_F(MatrixTest, WithoutAUnit_MembersThatNeedTheTableFail) {
    com::ComPtr<CCOMQVXMatrix> matrix = CCOMQVXMatrix::CreateObject();
    {
        CQVXBaseObj::Guard guard(*matrix);
        // A unit normally has its matrix set up already; this one is made directly, so the test
        // initializes it, under the object's Guard.
        matrix->InitializeObject();
    }
    short rows = 0;
    EXPECT_EQ(matrix->get_NumRows(&rows), kErrRange);
    EXPECT_EQ(ErrorText(), u"Matrix does not have a parent unit.");
    VARIANT_BOOL valid = VARIANT_FALSE;
    matrix->get_IsDataValid(&valid);
    EXPECT_EQ(valid, VARIANT_TRUE);
    BSTR label;
    ASSERT_EQ(matrix->get_ColumnLabel(0, &label), S_OK);
    EXPECT_EQ(label, u"");
}

}  // namespace
