// Cursors over what only a scripted server sends: column descriptions whose type, flags
// and length disagree, lengths at the edge of 32 bits, and a table query answered without
// a result set. Whatever arrives, every write stays inside the caller's record buffer and
// no move reports a row that does not exist.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fake_server.h"
#include "mysql/client/mysql_field.h"
#include "mysql/engine/mysql_engine.h"
#include "mysql/engine/record_layout.h"
#include "unpacked.h"

using testsupport::FakeServer;

namespace {

std::string Lc(const std::string& s) { return std::string(1, static_cast<char>(s.size())) + s; }

std::string Le16(std::uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string Le32(std::uint32_t v) { return Le16(static_cast<std::uint16_t>(v)) + Le16(static_cast<std::uint16_t>(v >> 16)); }

// A 4.1 column description; an empty table name keeps the engine from asking for the
// table's column listing.
std::string Column(const std::string& name, std::uint8_t type, std::uint32_t length, std::uint16_t flags,
                   std::uint16_t charset = 8) {
  const std::string numbers = Le16(charset) + Le32(length) + static_cast<char>(type) + Le16(flags) +
                              std::string(1, '\0') + std::string(2, '\0');
  return Lc("def") + Lc("") + Lc("") + Lc("") + Lc(name) + Lc(name) + Lc(numbers);
}

// A length-coded text value of any size.
std::string Value(const std::string& text) {
  if (text.size() < 251) return Lc(text);
  return "\xFC" + Le16(static_cast<std::uint16_t>(text.size())) + text;
}

const std::string kEof("\xFE\x00\x00\x02\x00", 5);

// Greeting, login and the ping before the statement, ready for the statement itself.
void ScriptLogin(FakeServer& server) {
  server.SendPacket(0, testsupport::Greeting({}))
      .ReadPacket()
      .SendPacket(2, testsupport::OkPayload())
      .ReadPacket()  // ping
      .SendPacket(1, testsupport::OkPayload())
      .ReadPacket();  // the statement
}

TStringList ParamsFor(const FakeServer& server) {
  TStringList params;
  params.Add("Host=127.0.0.1");
  params.Add("Port=" + std::to_string(server.port()));
  params.Add("UID=u");
  params.Add("PWD=p");
  params.Add("TIMEOUT=5");
  return params;
}

constexpr std::uint16_t kBlobFlag = BLOB_FLAG;
constexpr std::uint16_t kBinaryFlag = BINARY_FLAG;
constexpr std::size_t kGuard = 64;
constexpr std::uint8_t kGuardByte = 0xA5;

TEST(CursorHostileServer, RecordLayoutHoldsWhatEveryColumnWrites) {
  const std::string longText(8191, 'x');
  const struct {
    const char* what;
    std::uint8_t type;
    std::uint32_t length;
    std::uint16_t flags;
    std::string value;
    std::uint16_t fieldType;  // the logical type the column must get
    std::string text;         // for strings: the value read back
  } cases[] = {
      {"string of 8191 with the BLOB flag", FIELD_TYPE_VAR_STRING, 8191, kBlobFlag, longText, 1, longText},
      {"char of 8191 with the BLOB flag", FIELD_TYPE_STRING, 8191, kBlobFlag, "abc", 1, "abc"},
      {"string of length 0xFFFFFFFF", FIELD_TYPE_VAR_STRING, 0xFFFFFFFF, 0, "abc", 3, ""},
      {"blob of length 0xFFFFFFFF", FIELD_TYPE_BLOB, 0xFFFFFFFF, kBlobFlag, "abc", 3, ""},
      {"bigint with the BLOB flag", FIELD_TYPE_LONGLONG, 20, kBlobFlag, "-123456789012", 18, ""},
      {"double with the BLOB flag", FIELD_TYPE_DOUBLE, 22, kBlobFlag, "2.5", 7, ""},
      {"date with the BLOB flag", FIELD_TYPE_DATE, 10, kBlobFlag, "2024-01-02", 2, ""},
      {"datetime with the BLOB flag", FIELD_TYPE_DATETIME, 19, kBlobFlag, "2024-01-02 03:04:05", 11, ""},
      {"tiny blob type", 249, 255, kBlobFlag | kBinaryFlag, "abc", 3, ""},
      {"medium blob type of length 0xFFFFFFFF", 250, 0xFFFFFFFF, 0, "abc", 3, ""},
      {"long blob type of length 0xFFFFFFFF", 251, 0xFFFFFFFF, kBlobFlag, "abc", 3, ""},
      {"varchar type, never sent in text results", FIELD_TYPE_VARCHAR, 0xFFFFFFFF, 0, "abc", 0, ""},
      {"json type with the BLOB flag", 245, 0xFFFFFFFF, kBlobFlag, "{}", 0, ""},
      {"geometry", FIELD_TYPE_GEOMETRY, 0xFFFFFFFF, kBlobFlag | kBinaryFlag, "\x01\x02", 0, ""},
      {"an undefined type code", 200, 0xFFFFFFFF, 0, "abc", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeServer server;
    ScriptLogin(server);
    // The hostile column first, then an integer whose value and null slot must survive.
    server.SendPacket(1, "\x02")
        .SendPacket(2, Column("x", c.type, c.length, c.flags))
        .SendPacket(3, Column("id", FIELD_TYPE_LONG, 11, NUM_FLAG))
        .SendPacket(4, kEof)
        .SendPacket(5, Value(c.value) + Lc("7"))
        .SendPacket(6, kEof)
        .Start();

    TmySQLEngine engine;
    TNativeConnect* database = nullptr;
    ASSERT_EQ(engine.OpenDatabase(0, ParamsFor(server), database), engOK) << engine.LastError.LastErrorText;
    TNativeDataSet* statement = nullptr;
    TNativeDataSet* cursor = nullptr;
    ASSERT_EQ(engine.AllocateStatement(database, statement), engOK);
    ASSERT_EQ(engine.PrepareStatement(statement, "SELECT x, id"), engOK);
    ASSERT_EQ(engine.ExecuteStatement(statement, &cursor), engOK) << engine.LastError.LastErrorText;
    ASSERT_EQ(cursor, statement);

    TCursorProperties properties{};
    ASSERT_EQ(engine.GetCursorProperties(cursor, properties), engOK);
    const std::uint16_t recordSize = properties.RecordSize, recordBufferSize = properties.RecordBufferSize;
    ASSERT_EQ(testsupport::Unpacked(properties.FieldCount), 2);
    TFieldDescriptor fields[2];
    ASSERT_EQ(engine.GetFieldDescriptors(cursor, fields), engOK);
    EXPECT_EQ(testsupport::Unpacked(fields[0].FieldType), c.fieldType);
    // Every value slot lies inside the data area, before the null/changed slots.
    for (const TFieldDescriptor& field : fields) {
      const std::size_t valueEnd = FieldStart(field) + 1 + field.FieldLength;
      const std::uint16_t nullOffset = field.NullOffset;
      EXPECT_LE(valueEnd, recordSize) << field.FieldName;
      EXPECT_GE(nullOffset, recordSize) << field.FieldName;
    }

    // Guard bytes behind the buffer show a write past its end even without a sanitizer.
    std::vector<std::uint8_t> record(recordBufferSize + kGuard, kGuardByte);
    ASSERT_EQ(engine.GetNextRecord(cursor, 0, record.data(), nullptr), engOK);
    for (std::size_t k = recordBufferSize; k < record.size(); ++k) {
      ASSERT_EQ(record[k], kGuardByte) << "written past the record buffer at " << k;
    }

    std::int32_t id = 0;
    bool blank = true;
    ASSERT_EQ(engine.GetField(cursor, 2, record.data(), &id, blank), engOK);
    EXPECT_FALSE(blank);
    EXPECT_EQ(id, 7);
    if (c.fieldType == 1) {
      std::vector<char> text(fields[0].FieldLength + 1u, '\0');
      ASSERT_EQ(engine.GetField(cursor, 1, record.data(), text.data(), blank), engOK);
      EXPECT_FALSE(blank);
      EXPECT_EQ(std::string(text.data()), c.text);
    } else if (c.fieldType == 3) {
      std::uint32_t size = 0;
      ASSERT_EQ(engine.GetBlobSize(cursor, record.data(), 1, size), engOK);
      EXPECT_EQ(size, c.value.size());
    } else if (c.fieldType == 0) {
      // Without a logical type there is no value to read, and no garbage either.
      std::uint8_t value[16] = {};
      ASSERT_EQ(engine.GetField(cursor, 1, record.data(), value, blank), engOK);
      EXPECT_TRUE(blank);
    }
    EXPECT_EQ(engine.GetNextRecord(cursor, 0, record.data(), nullptr), engAtEndOfTable);
    engine.ForgetRecordBuffer(cursor, record.data());
    engine.FreeStatement(statement);
    engine.CloseDatabase(database);
  }
}

TEST(CursorHostileServer, ColumnsTooLargeForARecordAreRefusedCleanly) {
  // A SET or NULL column is a plain string: no record can hold 4 GiB of it.
  for (const std::uint8_t type : {FIELD_TYPE_SET, FIELD_TYPE_NULL}) {
    SCOPED_TRACE(static_cast<int>(type));
    FakeServer server;
    ScriptLogin(server);
    server.SendPacket(1, "\x01")
        .SendPacket(2, Column("x", type, 0xFFFFFFFF, 0))
        .SendPacket(3, kEof)
        .SendPacket(4, Lc("a"))
        .SendPacket(5, kEof)
        .Start();

    TmySQLEngine engine;
    TNativeConnect* database = nullptr;
    ASSERT_EQ(engine.OpenDatabase(0, ParamsFor(server), database), engOK) << engine.LastError.LastErrorText;
    TNativeDataSet* statement = nullptr;
    TNativeDataSet* cursor = nullptr;
    ASSERT_EQ(engine.AllocateStatement(database, statement), engOK);
    ASSERT_EQ(engine.PrepareStatement(statement, "SELECT x"), engOK);
    EXPECT_EQ(engine.ExecuteStatement(statement, &cursor), engInvalidRecordStructure);
    EXPECT_EQ(cursor, nullptr);
    engine.FreeStatement(statement);
    engine.CloseDatabase(database);
  }
}

TEST(CursorHostileServer, TableQueryAnsweredWithoutRowsIsNoRow) {
  // Every query, the table's and the index listing's, answered with a bare OK.
  FakeServer server;
  server.SendPacket(0, testsupport::Greeting({})).ReadPacket().SendPacket(2, testsupport::OkPayload());
  for (int k = 0; k < 8; ++k) server.ReadPacket().SendPacket(1, testsupport::OkPayload());
  server.Start();

  TmySQLEngine engine;
  TNativeConnect* database = nullptr;
  ASSERT_EQ(engine.OpenDatabase(0, ParamsFor(server), database), engOK) << engine.LastError.LastErrorText;
  TNativeDataSet* cursor = nullptr;
  const TEngineResult opened = engine.OpenTable(database, "t", "", 0, -1, cursor);
  EXPECT_EQ(opened, engNativeError);
  EXPECT_NE(engine.LastError.LastErrorText.find("no result set"), std::string::npos) << engine.LastError.LastErrorText;
  EXPECT_EQ(cursor, nullptr);
  engine.CloseDatabase(database);
}

TEST(CursorHostileServer, MovesWithoutAResultSetNeverReportARow) {
  FakeServer server;
  ScriptLogin(server);
  server.SendPacket(1, testsupport::OkPayload(3)).Start();

  TmySQLEngine engine;
  TNativeConnect* database = nullptr;
  ASSERT_EQ(engine.OpenDatabase(0, ParamsFor(server), database), engOK) << engine.LastError.LastErrorText;
  TNativeDataSet* statement = nullptr;
  ASSERT_EQ(engine.AllocateStatement(database, statement), engOK);
  ASSERT_EQ(engine.PrepareStatement(statement, "UPDATE t SET a = 1"), engOK);
  TNativeDataSet* cursor = nullptr;
  ASSERT_EQ(engine.ExecuteStatement(statement, &cursor), engOK);
  EXPECT_EQ(cursor, nullptr);

  // The statement handle itself, moved on anyway: the ends of an empty result.
  std::uint8_t record[64] = {};
  EXPECT_EQ(engine.GetNextRecord(statement, 0, record, nullptr), engAtBeginOfTable);
  EXPECT_EQ(engine.GetNextRecord(statement, 0, record, nullptr), engAtBeginOfTable);
  EXPECT_EQ(engine.SetToEnd(statement), engOK);
  EXPECT_EQ(engine.GetPriorRecord(statement, 0, record, nullptr), engAtBeginOfTable);
  EXPECT_EQ(engine.SetToRecordNumber(statement, 1), engAtEndOfTable);
  std::int32_t count = 5;
  EXPECT_NE(engine.ReadBlock(statement, count, record), engOK);
  EXPECT_EQ(count, 0);
  engine.FreeStatement(statement);
  engine.CloseDatabase(database);
}

}  // namespace
