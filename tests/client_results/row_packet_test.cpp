// Unpacking row packets and column descriptions from raw bytes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "mysql/client/field_packet.h"
#include "mysql/client/row_values.h"
#include "mysql/client/wire_format.h"

namespace {

// Builds a length-coded value: StoreLengthCoded writes the prefix for the size into a 9-byte
// buffer, which fits its largest form, and the raw bytes follow. A 300-byte value takes the 0xFC
// form and a 70000-byte one the 0xFD form.
std::string LengthCoded(const std::string& value) {
  unsigned char prefix[9];
  std::size_t n = StoreLengthCoded(prefix, value.size());
  return std::string(reinterpret_cast<char*>(prefix), n) + value;
}

// The single byte that stands in a row or description packet where a NULL value or text goes.
const std::string kNull = "\xFB";

// Holds the words PackRowValues fills and the count it reports; values() builds its TRowValues on
// block.data().
struct Packed {
  std::vector<std::uint32_t> block;
  std::size_t used = 0;
  TRowValues values() const { return TRowValues(block.data()); }
};

// Sizes the block with PackedRowWords for this column count and packet size, and prefills it with
// a non-zero pattern so no word starts as zero. used stays 0 when PackRowValues refuses the
// packet; maxLengths is optional.
Packed Pack(const std::string& packet, int columns, std::uint32_t* maxLengths = nullptr) {
  Packed p;
  p.block.assign(PackedRowWords(columns, packet.size()), 0xDEADBEEF);
  p.used = PackRowValues(reinterpret_cast<const unsigned char*>(packet.data()), packet.size(), columns, p.block.data(),
                         maxLengths);
  return p;
}

// Eight columns cover a short value, NULL, an empty string, embedded NUL bytes and the 0xFC and
// 0xFD length forms. Each value must come back at its own index with its length and a NUL after
// it.
TEST(RowPacket, ValuesNullsAndEmptyStringsKeepTheirPlaces) {
  const std::string blob("a\0b\0", 4);
  const std::string wide(300, 'w');    // 0xFC prefix
  const std::string huge(70000, 'h');  // 0xFD prefix
  const std::vector<std::optional<std::string>> row = {"12", std::nullopt, "", blob, wide, huge, std::nullopt, "z"};
  std::string packet;
  for (const auto& v : row) packet += v ? LengthCoded(*v) : kNull;
  // Every entry starts at 5 and is only raised by a longer value. "12" (2), "" (0), the 4-byte
  // blob, "z" (1) and the NULLs leave 5; columns 4 and 5 rise to 300 and 70000.
  std::vector<std::uint32_t> maxLengths(row.size(), 5);

  Packed p = Pack(packet, static_cast<int>(row.size()), maxLengths.data());
  ASSERT_GT(p.used, 0u);
  EXPECT_LE(p.used, p.block.size());
  TRowValues v = p.values();
  ASSERT_EQ(v.ColumnCount(), static_cast<int>(row.size()));
  for (int c = 0; c < static_cast<int>(row.size()); ++c) {
    SCOPED_TRACE(c);
    if (!row[c]) {
      EXPECT_EQ(v.ValueAt(c), nullptr);
      EXPECT_TRUE(v.IsNull(c));
      EXPECT_EQ(v.LengthAt(c), 0u);
      continue;
    }
    ASSERT_NE(v.ValueAt(c), nullptr);
    EXPECT_FALSE(v.IsNull(c));
    EXPECT_EQ(std::string(v.ValueAt(c), v.LengthAt(c)), *row[c]);
    EXPECT_EQ(v.ValueAt(c)[v.LengthAt(c)], '\0');  // terminated
  }
  // Indexes outside 0..ColumnCount()-1 give nullptr on both sides.
  EXPECT_EQ(v.ValueAt(-1), nullptr);
  EXPECT_EQ(v.ValueAt(8), nullptr);
  EXPECT_EQ(maxLengths, (std::vector<std::uint32_t>{5, 5, 5, 5, 300, 70000, 5, 5}));
}

// Each packet must give 0 used words: a length beyond the data, a 0xFC, 0xFD or 0xFE prefix with
// its length bytes cut, fewer values than columns, leftover bytes, and no bytes at all.
TEST(RowPacket, MalformedPacketsAreRefused) {
  const struct {
    const char* what;
    std::string packet;
    int columns;
  } cases[] = {
      {"value runs past the end",
       std::string("\x05"
                   "abc",
                   4),
       1},
      {"two-byte length cut short", std::string("\xFC\x01", 2), 1},
      {"three-byte length cut short", std::string("\xFD\x01\x00", 3), 1},
      {"eight-byte length cut short", std::string("\xFE\x01\x00\x00\x00", 5), 1},
      {"eight-byte length beyond the packet",
       std::string("\xFE\x00\x00\x00\x00\x01\x00\x00\x00"
                   "x",
                   10),
       1},
      {"fewer values than columns", LengthCoded("a") + LengthCoded("b"), 3},
      {"bytes after the last value", LengthCoded("a") + "x", 1},
      {"empty packet", std::string(), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Pack(c.packet, c.columns).used, 0u);
  }
}

// Row a holds "a1" and NULL, row b holds "b1" and "b2". After the exchange, both values and the
// NULL have moved together.
TEST(RowPacket, ExchangingValuesSwapsWholeRows) {
  Packed a = Pack(LengthCoded("a1") + kNull, 2);
  Packed b = Pack(LengthCoded("b1") + LengthCoded("b2"), 2);
  TMysqlRow first(a.values()), second(b.values());
  first.ExchangeValues(second);
  EXPECT_STREQ(first.ValueAt(0), "b1");
  EXPECT_STREQ(first.ValueAt(1), "b2");
  EXPECT_STREQ(second.ValueAt(0), "a1");
  EXPECT_EQ(second.ValueAt(1), nullptr);
}

// Builds the 12-byte numbers block of a protocol-41 description, little-endian. It holds the
// charset (2 bytes), length (4), type (1), flags (2), decimals (1) and two zero bytes. Callers
// wrap it in LengthCoded, so it adds 13 bytes to a packet.
std::string Block41(std::uint16_t charset, std::uint32_t length, std::uint8_t type, std::uint16_t flags,
                    std::uint8_t decimals) {
  std::string b;
  b += static_cast<char>(charset & 0xFF);
  b += static_cast<char>(charset >> 8);
  for (int i = 0; i < 4; ++i) b += static_cast<char>((length >> (8 * i)) & 0xFF);
  b += static_cast<char>(type);
  b += static_cast<char>(flags & 0xFF);
  b += static_cast<char>(flags >> 8);
  b += static_cast<char>(decimals);
  b += std::string(2, '\0');
  return b;
}

// protocol41 picks the six-text layout with a numbers block. longFlags picks two flag bytes
// instead of one in the older layout.
bool Parse(const std::string& packet, bool protocol41, bool longFlags, TMysqlField& field) {
  return ParseFieldPacket(reinterpret_cast<const unsigned char*>(packet.data()), packet.size(), protocol41, longFlags,
                          field);
}

// The texts come in order: catalog, database, table, physical table, name, physical name, then the
// numbers block. maxLength and defaultValue are not filled from the packet.
TEST(FieldPacket, Protocol41Description) {
  const std::string packet = LengthCoded("def") + LengthCoded("cftest") + LengthCoded("t") + LengthCoded("res_t") +
                             LengthCoded("Nome") + LengthCoded("nome") +
                             LengthCoded(Block41(8, 120, FIELD_TYPE_VAR_STRING, NOT_NULL_FLAG | PRI_KEY_FLAG, 0));
  TMysqlField f;
  ASSERT_TRUE(Parse(packet, true, true, f));
  EXPECT_EQ(f.catalog, "def");
  EXPECT_EQ(f.database, "cftest");
  EXPECT_EQ(f.table, "t");
  EXPECT_EQ(f.physicalTable, "res_t");
  EXPECT_EQ(f.name, "Nome");
  EXPECT_EQ(f.physicalName, "nome");
  EXPECT_EQ(f.charsetNumber, 8u);
  EXPECT_EQ(f.length, 120u);
  EXPECT_EQ(f.type, FIELD_TYPE_VAR_STRING);
  EXPECT_EQ(f.flags, NOT_NULL_FLAG | PRI_KEY_FLAG);
  EXPECT_EQ(f.maxLength, 0u);
  EXPECT_FALSE(f.defaultValue);
  EXPECT_TRUE(IsPrimaryKey(&f));
  EXPECT_FALSE(IsBlob(&f));

  // NULL texts give no text; a missing numbers block gives zeros.
  const std::string sparse = kNull + kNull + kNull + kNull + LengthCoded("x") + kNull + kNull;
  // A NULL in place of the numbers block is accepted here, unlike a block that is missing or too
  // short.
  ASSERT_TRUE(Parse(sparse, true, true, f));
  EXPECT_FALSE(f.catalog);
  EXPECT_EQ(f.table, "");
  EXPECT_EQ(f.name, "x");
  EXPECT_EQ(f.length, 0u);
}

// The older layout has a table, a name, a 3-byte length (0B 00 00 gives 11) and a type byte. With
// longFlags, "\x23\x02\x03" gives flags 0x0223 and decimals 3. Without it, "\x21\x02" gives flags
// 0x21 and decimals 2. NUM_FLAG is added for FIELD_TYPE_LONG, and no catalog or physical name is
// set.
TEST(FieldPacket, OlderFormWithShortAndLongFlags) {
  const std::string common = LengthCoded("t") + LengthCoded("n") + LengthCoded(std::string("\x0B\x00\x00", 3)) +
                             LengthCoded(std::string(1, FIELD_TYPE_LONG));
  TMysqlField f;
  ASSERT_TRUE(Parse(common + LengthCoded(std::string("\x23\x02\x03", 3)), false, true, f));
  EXPECT_EQ(f.table, "t");
  EXPECT_EQ(f.name, "n");
  EXPECT_EQ(f.length, 11u);
  EXPECT_EQ(f.type, FIELD_TYPE_LONG);
  EXPECT_EQ(f.flags, 0x0223u | NUM_FLAG);
  EXPECT_EQ(f.decimals, 3u);
  EXPECT_FALSE(f.physicalName);
  EXPECT_FALSE(f.catalog);

  ASSERT_TRUE(Parse(common + LengthCoded(std::string("\x21\x02", 2)), false, false, f));
  EXPECT_EQ(f.flags, 0x21u | NUM_FLAG);
  EXPECT_EQ(f.decimals, 2u);
}

TEST(FieldPacket, TruncatedDescriptionsAreRefused) {
  const std::string full = LengthCoded("def") + LengthCoded("d") + LengthCoded("t") + LengthCoded("t") +
                           LengthCoded("n") + LengthCoded("n") + LengthCoded(Block41(8, 1, 1, 0, 0));
  TMysqlField f;
  // Cut 0 leaves nothing and cut 3 falls inside the 4-byte "def". full.size() - 13 keeps all six
  // texts but drops the 13-byte coded block, and full.size() - 5 ends inside the block.
  for (std::size_t cut : {std::size_t{0}, std::size_t{3}, full.size() - 13, full.size() - 5})
    EXPECT_FALSE(Parse(full.substr(0, cut), true, true, f)) << cut;
  // A numbers block too short for its fields.
  const std::string shortBlock = full.substr(0, full.size() - 13) + LengthCoded(std::string(6, '\0'));
  EXPECT_FALSE(Parse(shortBlock, true, true, f));
  // Older form: a length value of one byte instead of three.
  EXPECT_FALSE(Parse(LengthCoded("t") + LengthCoded("n") + LengthCoded("\x0B") + LengthCoded("\x03") +
                         LengthCoded(std::string("\x00\x00\x00", 3)),
                     false, true, f));
}

// AddClientFieldFlags sets NUM_FLAG from the type. TIMESTAMP depends on the length: 14 and 8 are
// numeric, 19 is not. DATE, NEWDECIMAL and VAR_STRING are not numeric, and BIT is marked unsigned.
// IsUnsigned and IsNotNull give false for a null field pointer.
TEST(FieldPacket, ClientFlagsForNumericAndBitColumns) {
  const struct {
    std::uint8_t type;
    std::uint32_t length;
    bool numeric;
    bool markedUnsigned;
  } cases[] = {
      {FIELD_TYPE_DECIMAL, 10, true, false},     {FIELD_TYPE_TINY, 4, true, false},
      {FIELD_TYPE_LONG, 11, true, false},        {FIELD_TYPE_DOUBLE, 22, true, false},
      {FIELD_TYPE_NULL, 0, true, false},         {FIELD_TYPE_LONGLONG, 20, true, false},
      {FIELD_TYPE_INT24, 9, true, false},        {FIELD_TYPE_TIMESTAMP, 14, true, false},
      {FIELD_TYPE_TIMESTAMP, 8, true, false},    {FIELD_TYPE_TIMESTAMP, 19, false, false},
      {FIELD_TYPE_DATE, 10, false, false},       {FIELD_TYPE_YEAR, 4, true, false},
      {FIELD_TYPE_NEWDECIMAL, 12, false, false}, {FIELD_TYPE_VAR_STRING, 20, false, false},
      {FIELD_TYPE_BIT, 8, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " length " << c.length);
    TMysqlField f;
    f.type = c.type;
    f.length = c.length;
    AddClientFieldFlags(f);
    EXPECT_EQ((f.flags & NUM_FLAG) != 0, c.numeric);
    EXPECT_EQ(IsUnsigned(&f), c.markedUnsigned);
  }
  EXPECT_FALSE(IsUnsigned(nullptr));
  EXPECT_FALSE(IsNotNull(nullptr));
}

}  // namespace
