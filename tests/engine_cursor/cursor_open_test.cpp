// Opening table and statement cursors against the server: the SELECT texts, result
// sets, field descriptors for every column type, and record values filled from rows.
#include <gtest/gtest.h>

#include "cursor_support.h"
#include "platform/date_time.h"
#include "unpacked.h"

namespace {

using namespace curtest;

// The table has one column for each server type the cursor maps. Row 1 fills every column; row 2
// sets only id, the zero dates, the enum and nd. Its other columns are therefore NULL, and wd
// takes its default 7.
class CursorTypes : public curtest::ConnectedTest {
 protected:
  void SetUp() override {
    ConnectedTest::SetUp();
    if (!connection_) return;
    types_ = TestTable("cur_types");
    // An empty sql_mode lets the server accept the '0000-00-00' values that stricter modes refuse.
    // latin1 makes each character one byte, so VARCHAR(20) maps to a 21-byte string slot.
    RunSql(*connection_,
        {"SET SESSION sql_mode=''", "DROP TABLE IF EXISTS " + types_,
         "CREATE TABLE " + types_ + " (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, ti TINYINT, tu TINYINT UNSIGNED,"
         " sm SMALLINT, md MEDIUMINT UNSIGNED, i INT, iu INT UNSIGNED, bi BIGINT, bu BIGINT UNSIGNED,"
         " f FLOAT, d DOUBLE, dc DECIMAL(10,2), dt DATE, tm TIME, dtt DATETIME, ts TIMESTAMP NULL DEFAULT NULL,"
         " yr YEAR, yn ENUM('y','n'), yesno ENUM('yes','no'), st SET('a','b','c'), b12 BIT(12),"
         " vc VARCHAR(20), ch CHAR(4), tx TEXT, bl BLOB, lv VARCHAR(9000), nd INT NOT NULL,"
         " wd INT NOT NULL DEFAULT 7) CHARSET latin1",
         "INSERT INTO " + types_ + " VALUES (1, -5, 200, -300, 70000, -100000, 4000000000, -9000000000,"
         " 18000000000000000000, 1.5, 2.25, 12.34, '2024-02-29', '13:45:30', '2024-02-29 13:45:30',"
         " '2024-02-29 13:45:30', 2024, 'y', 'yes', 'a,c', b'101000000011', 'hello', 'ab', 'text',"
         " x'00010203', REPEAT('x', 9000), 1, 8)",
         "INSERT INTO " + types_ + " (id, dt, dtt, ts, yn, nd) VALUES (2, '0000-00-00', '0000-00-00 00:00:00',"
         " '0000-00-00 00:00:00', 'n', 2)"});
  }

  std::string types_;
};

// Expected descriptor for one column, in column order; the two bools are the NOT NULL and default
// flags read back from the validity check.
struct DescriptorCase {
  const char* name;
  std::uint16_t type, subType, length, nativeType;
  bool required, hasDefault;
};

TEST_F(CursorTypes, DescriptorsForEveryColumnType) {
  TNativeDataSet* cursor = connection_->CreateTableCursor(types_, "", 0, -1);
  ASSERT_NE(cursor, nullptr);
  const DescriptorCase cases[] = {
      {"id", fldINT32, fldstAUTOINC, 4, FIELD_TYPE_LONG, true, false},
      {"ti", fldINT16, 0, 2, FIELD_TYPE_TINY, false, false},
      {"tu", fldUINT16, 0, 2, FIELD_TYPE_TINY, false, false},
      {"sm", fldINT16, 0, 2, FIELD_TYPE_SHORT, false, false},
      {"md", fldINT32, 0, 4, FIELD_TYPE_INT24, false, false},
      {"i", fldINT32, 0, 4, FIELD_TYPE_LONG, false, false},
      {"iu", fldINT64, 0, 8, FIELD_TYPE_LONG, false, false},
      {"bi", fldINT64, 0, 8, FIELD_TYPE_LONGLONG, false, false},
      {"bu", fldUINT64, 0, 8, FIELD_TYPE_LONGLONG, false, false},
      {"f", fldFLOAT, 0, 8, FIELD_TYPE_FLOAT, false, false},
      {"d", fldFLOAT, 0, 8, FIELD_TYPE_DOUBLE, false, false},
      {"dc", fldFLOAT, 0, 8, FIELD_TYPE_NEWDECIMAL, false, false},
      {"dt", fldDATE, 0, 8, FIELD_TYPE_DATE, false, false},
      {"tm", fldTIME, 0, 8, FIELD_TYPE_TIME, false, false},
      {"dtt", fldTIMESTAMP, 0, 8, FIELD_TYPE_DATETIME, false, false},
      {"ts", fldTIMESTAMP, 0, 8, FIELD_TYPE_TIMESTAMP, false, false},
      {"yr", fldINT32, 0, 4, FIELD_TYPE_YEAR, false, false},
      {"yn", fldBOOL, 0, 2, FIELD_TYPE_ENUM, false, false},
      {"yesno", fldZSTRING, 0, 4, FIELD_TYPE_STRING, false, false},
      {"st", fldZSTRING, 0, 6, FIELD_TYPE_SET, false, false},
      {"b12", fldUINT64, 0, 8, FIELD_TYPE_BIT, false, false},
      {"vc", fldZSTRING, 0, 21, FIELD_TYPE_VAR_STRING, false, false},
      {"ch", fldZSTRING, 0, 5, FIELD_TYPE_STRING, false, false},
      {"tx", fldBLOB, fldstMEMO, 4, FIELD_TYPE_BLOB, false, false},
      {"bl", fldBLOB, 0, 4, FIELD_TYPE_BLOB, false, false},
      {"lv", fldBLOB, fldstMEMO, 4, FIELD_TYPE_BLOB, false, false},
      {"nd", fldINT32, 0, 4, FIELD_TYPE_LONG, true, false},
      {"wd", fldINT32, 0, 4, FIELD_TYPE_LONG, true, true},
  };
  ASSERT_EQ(cursor->FieldCount(), static_cast<int>(std::size(cases)));
  std::vector<TFieldDescriptor> descriptors(std::size(cases));
  cursor->GetFieldDescriptors(descriptors.data());
  // FieldOffset is the running sum of the earlier field lengths: id takes 4 bytes, so ti starts at
  // 4 and tu at 6.
  std::uint16_t offset = 0;
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const DescriptorCase& c = cases[k];
    const TFieldDescriptor& d = descriptors[k];
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(d.FieldName, c.name);
    EXPECT_EQ(testsupport::Unpacked(d.FieldNumber), k + 1);
    EXPECT_EQ(testsupport::Unpacked(d.FieldType), c.type);
    EXPECT_EQ(testsupport::Unpacked(d.FieldSubType), c.subType);
    EXPECT_EQ(testsupport::Unpacked(d.FieldLength), c.length);
    EXPECT_EQ(testsupport::Unpacked(d.NativeType), c.nativeType);
    EXPECT_EQ(testsupport::Unpacked(d.FieldOffset), offset);
    // Each field has an 8-byte area after the data area, field k (zero-based) at RecordSize + 8k;
    // 28 fields take 224 bytes.
    EXPECT_EQ(testsupport::Unpacked(d.NullOffset), cursor->RecordSize() + 8 * k);
    EXPECT_EQ(testsupport::Unpacked(d.ValidityCheckKind), 2u);
    EXPECT_EQ(testsupport::Unpacked(d.Calculated), 0);
    // FieldUnits1 is 32 for float-typed fields, the character count for strings (21 - 1 = 20 for
    // vc), and the byte length otherwise.
    EXPECT_EQ(testsupport::Unpacked(d.FieldUnits1), c.type == fldFLOAT ? 32 : (c.type == fldZSTRING ? c.length - 1 : c.length));
    TValidityCheck check{};
    cursor->GetValidityCheck(static_cast<int>(k + 1), check);
    EXPECT_EQ(check.FieldNumber, k + 1);
    // Required and HasDefault are 0xFFFF or 0. id and nd are NOT NULL with no default, wd has
    // both, and the AUTO_INCREMENT id reports no default.
    EXPECT_EQ(check.Required, c.required ? 0xFFFF : 0);
    EXPECT_EQ(check.HasDefault, c.hasDefault ? 0xFFFF : 0);
    offset = static_cast<std::uint16_t>(offset + d.FieldLength);
  }
  // Enum_Value lists the members comma-joined; the SET's NativeSize 5 is the length of "a,b,c",
  // and BIT(12) needs 2 bytes.
  EXPECT_EQ(cursor->FieldAt(FieldNo(*cursor, "yesno")).Enum_Value, "yes,no");
  EXPECT_EQ(cursor->FieldAt(FieldNo(*cursor, "yn")).Enum_Value, "y,n");
  EXPECT_EQ(cursor->FieldAt(FieldNo(*cursor, "st")).Enum_Value, "a,b,c");
  EXPECT_EQ(cursor->FieldAt(FieldNo(*cursor, "st")).NativeSize, 5u);
  EXPECT_EQ(cursor->FieldAt(FieldNo(*cursor, "b12")).NativeSize, 2u);
  EXPECT_EQ(cursor->FieldAt(FieldNo(*cursor, "md")).NativeSize, 8u);
  EXPECT_EQ(cursor->FieldAt(FieldNo(*cursor, "lv")).NativeSize, 9001u);
  EXPECT_EQ(cursor->FieldAt(FieldNo(*cursor, "iu")).IsUnsigned(), true);
  // Field numbers run from 1 to 28, so 0 and 29 are both refused.
  EXPECT_EQ(EngineCode([&] { cursor->FieldAt(0); }), engInvalidRecordStructure);
  EXPECT_EQ(EngineCode([&] { cursor->FieldAt(29); }), engInvalidRecordStructure);

  TCursorProperties properties;
  cursor->GetCursorProperties(properties);
  EXPECT_EQ(testsupport::Unpacked(properties.FieldCount), 28);
  EXPECT_EQ(testsupport::Unpacked(properties.RecordSize), cursor->RecordSize());
  // The buffer is the data area, then 8 bytes per field, then 1 and 8 more bytes: RecordSize + 224
  // + 9 here.
  EXPECT_EQ(testsupport::Unpacked(properties.RecordBufferSize), cursor->RecordSize() + 8 * 28 + 1 + 8);
  EXPECT_EQ(testsupport::Unpacked(properties.ValidityCheckCount), 28);
  EXPECT_EQ(testsupport::Unpacked(properties.BookmarkSize), 8);
  EXPECT_EQ(testsupport::Unpacked(properties.RecordNumbering), 1);
  EXPECT_EQ(testsupport::Unpacked(properties.ConstantAllOnes), 0xFFFF);
  EXPECT_EQ(testsupport::Unpacked(properties.ConstantLowByte), 0x00FF);
  // The reserve of the long VARCHAR (9001) and the unsigned MEDIUMINT's 8 are in the data area.
  EXPECT_GT(cursor->RecordSize(), 9001);
}

TEST_F(CursorTypes, RecordValuesForEveryColumnType) {
  TNativeDataSet* cursor = connection_->CreateTableCursor(types_, "", 0, -1);
  auto record = NewRecord(*cursor);
  cursor->GetNextRecord(0, record.data(), nullptr);
  auto f = [&](const char* name) { return FieldNo(*cursor, name); };

  // The unsigned MEDIUMINT fits an int32, but INT UNSIGNED widens to int64 because 4000000000
  // exceeds int32, and BIGINT UNSIGNED stays uint64 for 18000000000000000000.
  EXPECT_EQ(Raw<std::int32_t>(*cursor, record, f("id")), 1);
  EXPECT_EQ(Raw<std::int16_t>(*cursor, record, f("ti")), -5);
  EXPECT_EQ(Raw<std::uint16_t>(*cursor, record, f("tu")), 200);
  EXPECT_EQ(Raw<std::int16_t>(*cursor, record, f("sm")), -300);
  EXPECT_EQ(Raw<std::int32_t>(*cursor, record, f("md")), 70000);
  EXPECT_EQ(Raw<std::int32_t>(*cursor, record, f("i")), -100000);
  EXPECT_EQ(Raw<std::int64_t>(*cursor, record, f("iu")), 4000000000LL);
  EXPECT_EQ(Raw<std::int64_t>(*cursor, record, f("bi")), -9000000000LL);
  EXPECT_EQ(Raw<std::uint64_t>(*cursor, record, f("bu")), 18000000000000000000ULL);
  // FLOAT, DOUBLE and DECIMAL all arrive as double.
  EXPECT_DOUBLE_EQ(Raw<double>(*cursor, record, f("f")), 1.5);
  EXPECT_DOUBLE_EQ(Raw<double>(*cursor, record, f("d")), 2.25);
  EXPECT_DOUBLE_EQ(Raw<double>(*cursor, record, f("dc")), 12.34);
  // Dates and times are stored as the values EncodeDate and EncodeTime give, summed for DATETIME
  // and TIMESTAMP.
  EXPECT_DOUBLE_EQ(Raw<double>(*cursor, record, f("dt")), EncodeDate(2024, 2, 29));
  EXPECT_DOUBLE_EQ(Raw<double>(*cursor, record, f("tm")), EncodeTime(13, 45, 30, 0));
  EXPECT_DOUBLE_EQ(Raw<double>(*cursor, record, f("dtt")), EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 30, 0));
  EXPECT_DOUBLE_EQ(Raw<double>(*cursor, record, f("ts")), EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 30, 0));
  EXPECT_EQ(Raw<std::int32_t>(*cursor, record, f("yr")), 2024);
  // yn ENUM('y','n') is a bool field: 'y' reads 1 here, and 'n' reads 0 in row 2.
  EXPECT_EQ(Raw<std::int16_t>(*cursor, record, f("yn")), 1);
  EXPECT_EQ(RawText(*cursor, record, f("yesno")), "yes");
  EXPECT_EQ(RawText(*cursor, record, f("st")), "a,c");
  // b'101000000011' groups as 1010 0000 0011, so the BIT value is 0xA03.
  EXPECT_EQ(Raw<std::uint64_t>(*cursor, record, f("b12")), 0xA03u);
  EXPECT_EQ(RawText(*cursor, record, f("vc")), "hello");
  EXPECT_EQ(RawText(*cursor, record, f("ch")), "ab");
  // After a read a BLOB slot holds no data: flag byte 0, handle 0. The field is still not null,
  // and GetBlobSize finds the full length, 9000 for lv and 4 for bl.
  for (const char* blob : {"tx", "bl", "lv"}) {
    SCOPED_TRACE(blob);
    EXPECT_EQ(Presence(*cursor, record, f(blob)), 0);
    EXPECT_EQ(Raw<std::uint32_t>(*cursor, record, f(blob)), 0u);
    EXPECT_FALSE(IsNullIn(*cursor, record, f(blob)));
  }
  EXPECT_EQ(cursor->GetBlobSize(f("lv"), record.data()), 9000u);
  EXPECT_EQ(cursor->GetBlobSize(f("bl"), record.data()), 4u);
  // The record's bookmark is the zero-based row index, 0 for the first row.
  EXPECT_EQ(BookmarkOf(*cursor, record), 0);

  // Values in the component's format.
  bool blank = true;
  std::int32_t day = 0;
  // GetField gives DATE as a day number.
  cursor->GetField(f("dt"), record.data(), &day, blank);
  EXPECT_FALSE(blank);
  EXPECT_EQ(day, DateTimeToTimeStamp(EncodeDate(2024, 2, 29)).Date);
  std::int32_t milliSeconds = 0;
  cursor->GetField(f("tm"), record.data(), &milliSeconds, blank);
  // TIME becomes milliseconds since midnight: 13:45:30 is 49530 seconds, so 49530000 ms.
  EXPECT_EQ(milliSeconds, (13 * 3600 + 45 * 60 + 30) * 1000);
  double stamp = 0;
  cursor->GetField(f("dtt"), record.data(), &stamp, blank);
  // DATETIME becomes a double of milliseconds.
  EXPECT_DOUBLE_EQ(stamp, TimeStampToMSecs(DateTimeToTimeStamp(EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 30, 0))));
  char text[32] = {};
  cursor->GetField(f("vc"), record.data(), text, blank);
  EXPECT_STREQ(text, "hello");
  std::int16_t flag = 0;
  cursor->GetField(f("yn"), record.data(), &flag, blank);
  EXPECT_EQ(flag, 1);
  cursor->GetField(f("tx"), record.data(), text, blank);
  EXPECT_TRUE(blank) << "BLOBs are read through the BLOB calls";

  // The second row: NULLs and zero dates.
  cursor->GetNextRecord(0, record.data(), nullptr);
  // A NULL leaves the null flag set, the flag byte 0 and the value bytes 0.
  EXPECT_TRUE(IsNullIn(*cursor, record, f("ti")));
  EXPECT_EQ(Presence(*cursor, record, f("ti")), 0);
  EXPECT_EQ(Raw<std::int16_t>(*cursor, record, f("ti")), 0);
  cursor->GetField(f("vc"), record.data(), text, blank);
  EXPECT_TRUE(blank);
  EXPECT_TRUE(IsNullIn(*cursor, record, f("tx")));
  EXPECT_EQ(cursor->GetBlobSize(f("tx"), record.data()), 0u);
  // Zero DATE and DATETIME read 0.0, while the zero TIMESTAMP reads as 1 January of year 1.
  EXPECT_DOUBLE_EQ(Raw<double>(*cursor, record, f("dt")), 0.0);
  EXPECT_DOUBLE_EQ(Raw<double>(*cursor, record, f("dtt")), 0.0);
  EXPECT_DOUBLE_EQ(Raw<double>(*cursor, record, f("ts")), EncodeDate(1, 1, 1));
  EXPECT_EQ(Raw<std::int16_t>(*cursor, record, f("yn")), 0);
  EXPECT_EQ(Raw<std::int32_t>(*cursor, record, f("wd")), 7);
  EXPECT_EQ(BookmarkOf(*cursor, record), 1);
}

TEST_F(CursorTypes, PutFieldWritesTheComponentFormatBack) {
  TNativeDataSet* cursor = connection_->CreateTableCursor(types_, "", 0, -1);
  auto record = NewRecord(*cursor);
  // InitRecord makes every field null with its changed flag clear, and makes this buffer the
  // cursor's current record.
  cursor->InitRecord(record.data());
  auto f = [&](const char* name) { return FieldNo(*cursor, name); };
  for (int k = 1; k <= cursor->FieldCount(); ++k) {
    EXPECT_TRUE(IsNullIn(*cursor, record, k));
    EXPECT_FALSE(ChangedFlagSet(record.data() + cursor->FieldAt(k).Descriptor.NullOffset));
  }
  EXPECT_EQ(cursor->CurrentRecord, record.data());

  struct Case {
    const char* name;
    std::vector<std::uint8_t> value;
  };
  // Values in the component's format: a day number, milliseconds since midnight (8:46 is 31560
  // seconds, so 31560000 ms) and milliseconds for the stamp.
  const std::int32_t day = DateTimeToTimeStamp(EncodeDate(2001, 9, 11)).Date;
  const std::int32_t time = (8 * 3600 + 46 * 60) * 1000;
  const double stamp = TimeStampToMSecs(DateTimeToTimeStamp(EncodeDate(1999, 12, 31) + EncodeTime(23, 59, 58, 0)));
  const std::int16_t yes = 1;
  const std::int64_t big = -42;
  // The text runs far past VARCHAR(20), so PutField keeps only its first 20 characters.
  const char text[] = "a string much longer than the twenty characters the column holds";
  const auto bytes = [](const auto* p, std::size_t n) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(p);
    return std::vector<std::uint8_t>(b, b + n);
  };
  const Case cases[] = {{"dt", bytes(&day, 4)}, {"tm", bytes(&time, 4)}, {"dtt", bytes(&stamp, 8)},
                        {"yn", bytes(&yes, 2)}, {"bi", bytes(&big, 8)}, {"vc", bytes(text, sizeof text)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each write clears the null flag and sets the changed flag, and GetField gives back the same
    // bytes.
    cursor->PutField(f(c.name), record.data(), c.value.data());
    EXPECT_FALSE(IsNullIn(*cursor, record, f(c.name)));
    EXPECT_TRUE(ChangedFlagSet(record.data() + cursor->FieldAt(f(c.name)).Descriptor.NullOffset));
    std::vector<std::uint8_t> back(64, 0);
    bool blank = true;
    cursor->GetField(f(c.name), record.data(), back.data(), blank);
    EXPECT_FALSE(blank);
    if (std::string(c.name) == "vc") {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(back.data())), std::string(text, 20));
    } else {
      EXPECT_EQ(std::vector<std::uint8_t>(back.begin(), back.begin() + c.value.size()), c.value);
    }
  }
  // A time written as milliseconds is stored as the value EncodeTime gives.
  EXPECT_DOUBLE_EQ(Raw<double>(*cursor, record, f("tm")), EncodeTime(8, 46, 0, 0));
  // The string stayed inside its slot: the next field's presence byte is untouched.
  EXPECT_EQ(Presence(*cursor, record, f("vc") + 1), 0);

  // A null value makes the field null, while a null record buffer is refused by both PutField and
  // GetField.
  cursor->PutField(f("vc"), record.data(), nullptr);
  EXPECT_TRUE(IsNullIn(*cursor, record, f("vc")));
  EXPECT_EQ(EngineCode([&] { cursor->PutField(f("vc"), nullptr, text); }), engInvalidParameter);
  bool blank = false;
  EXPECT_EQ(EngineCode([&] { cursor->GetField(f("vc"), nullptr, nullptr, blank); }), engInvalidParameter);
}

TEST_F(CursorTypes, DatesAndTimesTheFieldCannotHoldReadAsBlank) {
  // A server with ALLOW_INVALID_DATES stores and returns dates no calendar has; TIME
  // columns hold intervals beyond a day. Such a value reads as blank, the rest of its row
  // as it is; valid values read as always.
  const std::string table = TestTable("cur_baddate");
  // Rows 1 and 3 hold only values the fields cannot take: '2024-02-31', '2023-02-30', '838:59:59',
  // '-838:59:59.999', then '2024-04-31', '2024-06-31', '-00:00:01' and '24:00:00'. Rows 2 and 4
  // are valid, zero or NULL.
  RunSql(*connection_, {"SET SESSION sql_mode='ALLOW_INVALID_DATES'", "DROP TABLE IF EXISTS " + table,
                        "CREATE TABLE " + table + " (id INT PRIMARY KEY, d DATE, dt DATETIME, t TIME, t3 TIME(3))",
                        "INSERT INTO " + table + " VALUES (1, '2024-02-31', '2023-02-30 10:00:00', '838:59:59',"
                        " '-838:59:59.999'), (2, '2024-02-29', '2024-02-29 13:45:30', '13:45:30', '12:34:56.789'),"
                        " (3, '2024-04-31', '2024-06-31 00:00:00', '-00:00:01', '24:00:00'),"
                        " (4, '0000-00-00', NULL, '00:00:00', '23:59:59.999')"});
  TNativeDataSet* cursor = connection_->CreateTableCursor(table, "", 0, -1);
  auto record = NewRecord(*cursor);
  auto f = [&](const char* name) { return FieldNo(*cursor, name); };
  // A field counts as blank only if GetField says so and the record's null flag is set too.
  const auto blank = [&](const char* name) {
    bool isBlank = false;
    double value = 0;
    cursor->GetField(f(name), record.data(), &value, isBlank);
    return isBlank && IsNullIn(*cursor, record, f(name));
  };

  // Each pass reads two rows, the invalid one and the valid row after it, so ids 1 to 4 are all
  // read.
  for (const int id : {1, 3}) {
    SCOPED_TRACE(id);
    ASSERT_NO_THROW(cursor->GetNextRecord(0, record.data(), nullptr));
    EXPECT_EQ(Raw<std::int32_t>(*cursor, record, f("id")), id);
    for (const char* name : {"d", "dt", "t", "t3"}) EXPECT_TRUE(blank(name)) << name;
    ASSERT_NO_THROW(cursor->GetNextRecord(0, record.data(), nullptr));
    if (id == 1) {
      EXPECT_DOUBLE_EQ(Raw<double>(*cursor, record, f("d")), EncodeDate(2024, 2, 29));
      EXPECT_DOUBLE_EQ(Raw<double>(*cursor, record, f("dt")), EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 30, 0));
      EXPECT_DOUBLE_EQ(Raw<double>(*cursor, record, f("t")), EncodeTime(13, 45, 30, 0));
      // Fractions of a second are dropped, as for DATETIME.
      EXPECT_DOUBLE_EQ(Raw<double>(*cursor, record, f("t3")), EncodeTime(12, 34, 56, 0));
    } else {
      // Row 4: the zero DATE reads 0.0, the NULL DATETIME is null, '00:00:00' is a real midnight,
      // and '23:59:59.999' loses its fraction.
      EXPECT_DOUBLE_EQ(Raw<double>(*cursor, record, f("d")), 0.0);
      EXPECT_TRUE(IsNullIn(*cursor, record, f("dt")));
      EXPECT_FALSE(IsNullIn(*cursor, record, f("t")));
      EXPECT_DOUBLE_EQ(Raw<double>(*cursor, record, f("t")), 0.0);
      EXPECT_DOUBLE_EQ(Raw<double>(*cursor, record, f("t3")), EncodeTime(23, 59, 59, 0));
    }
  }
  EXPECT_EQ(EngineCode([&] { cursor->GetNextRecord(0, record.data(), nullptr); }), engAtEndOfTable);

  // The blank value is not a change: saving another field of the row leaves it stored.
  ASSERT_NO_THROW(cursor->SetToRecordNumber(1));
  // The edited copy differs only in id, now 11, so the modify compares old and new records field
  // by field.
  auto edited = record;
  const std::int32_t newId = 11;
  cursor->PutField(f("id"), edited.data(), &newId);
  cursor->ModifyRecord(record.data(), edited.data());
  bool ok = false;
  auto stored = connection_->Client->Query("SELECT d, t FROM " + table + " WHERE id = 11", true, ok);
  ASSERT_TRUE(ok && stored && stored->RowCount() == 1);
  stored->First();
  // d and t keep their server strings, so the blank reads were not written back.
  EXPECT_STREQ(stored->ValueAt(0), "2024-02-31");
  EXPECT_STREQ(stored->ValueAt(1), "838:59:59");
}

TEST_F(CursorTypes, OverlongTextResultsAreMemos) {
  // GROUP_CONCAT results and long CASTs: more declared room than a record can hold.
  auto cursor = connection_->CreateStatementCursor();
  // GROUP_CONCAT and the 2000000-character CASTs declare more room than a record can hold, so they
  // become BLOB fields. The text ones become memos, the BINARY one a plain BLOB, and the buffer
  // stays within 16 bits.
  cursor->SetStatementText(
      "SELECT GROUP_CONCAT(x ORDER BY x) AS g, CAST('abc' AS CHAR(2000000)) AS c,"
      " CAST(x AS BINARY(2000000)) AS b, 'seven' AS n FROM (SELECT 'a' x UNION SELECT 'b') q");
  ASSERT_EQ(EngineCode([&] { cursor->Open(); }), 0);
  auto f = [&](const char* name) { return FieldNo(*cursor, name); };
  EXPECT_EQ(cursor->FieldAt(f("g")).FieldType(), fldBLOB);
  EXPECT_EQ(cursor->FieldAt(f("g")).FieldSubType(), fldstMEMO);
  EXPECT_EQ(cursor->FieldAt(f("c")).FieldType(), fldBLOB);
  EXPECT_EQ(cursor->FieldAt(f("c")).FieldSubType(), fldstMEMO);
  EXPECT_EQ(cursor->FieldAt(f("b")).FieldType(), fldBLOB);
  EXPECT_EQ(cursor->FieldAt(f("b")).FieldSubType(), fldstNONE);
  EXPECT_LE(cursor->RecordBufferSize(), 0xFFFF);

  auto record = NewRecord(*cursor);
  cursor->GetNextRecord(0, record.data(), nullptr);
  char text[16] = {};
  EXPECT_EQ(cursor->GetBlob(f("g"), record.data(), 0, sizeof text, text), 3u);
  EXPECT_STREQ(text, "a,b");
  std::memset(text, 0, sizeof text);
  EXPECT_EQ(cursor->GetBlob(f("c"), record.data(), 0, sizeof text, text), 3u);
  EXPECT_STREQ(text, "abc");
  // The short literal stays a string field.
  EXPECT_EQ(RawText(*cursor, record, f("n")), "seven");

  // A record that fits keeps its layout: a long VARCHAR keeps its declared room.
  auto fitting = connection_->CreateStatementCursor();
  // CHAR(9000) still becomes a BLOB, but its declared room stays in the data area.
  fitting->SetStatementText("SELECT CAST('abc' AS CHAR(9000)) AS v");
  fitting->Open();
  EXPECT_EQ(fitting->FieldAt(1).FieldType(), fldBLOB);
  EXPECT_GT(fitting->RecordSize(), 9000);
}

TEST_F(CursorTypes, OpeningRunsLimitZeroThenTheLimitedSelect) {
  struct Case {
    std::int32_t offset, count;
    std::string limit;
    std::int64_t rows;
  };
  const std::string select = "Select * from `" + types_ + "` ";
  // Count -1 with offset 0 adds no LIMIT, and count 0 fetches nothing. With an offset, -1 becomes
  // 18446744073709551615, the largest unsigned 64-bit value, which the server takes as every
  // remaining row. The table's 2 rows leave 1 after offset 1.
  const Case cases[] = {
      {0, -1, "", 2},
      {0, 0, "limit 0, 0 ", 0},
      {1, 10, "limit 1, 10 ", 1},
      // Every row after the offset.
      {1, -1, "limit 1, 18446744073709551615 ", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    // Com_select is read before opening, so the difference counts only the SELECTs the open runs.
    const std::int64_t before = std::stol([&] {
      bool ok = false;
      auto r = connection_->Client->Query("SHOW SESSION STATUS LIKE 'Com_select'", true, ok);
      r->First();
      return std::string(r->ValueAt(1));
    }());
    TNativeDataSet* cursor = connection_->CreateTableCursor(types_, "", c.offset, c.count);
    bool ok = false;
    auto r = connection_->Client->Query("SHOW SESSION STATUS LIKE 'Com_select'", true, ok);
    r->First();
    // The "limit 0" probe, then the SELECT that fetches the rows, ordered by the
    // primary key where indexes are known.
    EXPECT_EQ(std::stol(r->ValueAt(1)) - before, 2);
    std::string order;
    for (const std::string& item : cursor->OrderPart.Lines()) order += item + " ";
    if (!order.empty()) {
      EXPECT_EQ(order, "ORDER BY  `id` ");
    }
    EXPECT_EQ(cursor->ExecutedText, select + order + c.limit);
    EXPECT_EQ(cursor->GetRecordCount(), c.rows);
    // A new table cursor is added last to the connection's list, and deleting it removes it, so
    // the list is empty after the loop.
    EXPECT_EQ(connection_->OpenCursors.IndexOf(cursor), connection_->OpenCursors.Count() - 1);
    delete cursor;
  }
  EXPECT_EQ(connection_->OpenCursors.Count(), 0);
}

TEST_F(CursorTypes, StatementCursorsAndResultSets) {
  auto cursor = connection_->CreateStatementCursor();
  // A statement cursor is not added to the list when it is created.
  EXPECT_EQ(connection_->OpenCursors.Count(), 0);
  EXPECT_EQ(EngineCode([&] { cursor->Open(); }), engQueryEmpty);

  cursor->SetStatementText("SELECT 1 AS a; SELECT 'x' AS b UNION SELECT 'y'");
  // Result set 1 is the second, counted from zero: the UNION with column b and two rows.
  cursor->SetMultiResultsetNo(1);
  cursor->Open();
  EXPECT_EQ(cursor->GetResultSetCount(), 2);
  ASSERT_TRUE(cursor->Opened);
  EXPECT_EQ(cursor->FieldAt(1).FieldName(), "b");
  EXPECT_EQ(cursor->GetRecordCount(), 2);
  // An expression has no source table.
  EXPECT_EQ(cursor->FieldAt(1).Descriptor.Calculated, 0xFFFF);

  // A statement without rows leaves the cursor closed without error.
  cursor->SetStatementText("DO 1");
  cursor->SetMultiResultsetNo(0);
  // DO returns no result set.
  cursor->Open();
  EXPECT_FALSE(cursor->Opened);
  EXPECT_EQ(cursor->GetResultSetCount(), 0);

  cursor->SetStatementText("SELECT * FROM cur_no_such_table");
  EXPECT_EQ(EngineCode([&] { cursor->Open(); }), engNativeError);

  // Executing without a cursor reports the rows affected.
  cursor->SetStatementText("UPDATE " + types_ + " SET nd = nd + 1");
  // Both rows are updated, and the statement text is cleared afterwards.
  cursor->ExecuteStatement();
  EXPECT_EQ(cursor->RowsAffected, 2);
  EXPECT_TRUE(cursor->StatementText.empty());
}

TEST_F(CursorTypes, RecordBeyondSixteenBitSizesIsRefused) {
  const std::string wide = TestTable("cur_wide");
  RunSql(*connection_, {"DROP TABLE IF EXISTS " + wide,
                        "CREATE TABLE " + wide + " (c0 VARCHAR(8000), c1 VARCHAR(8000), c2 VARCHAR(8000),"
                        " c3 VARCHAR(8000), c4 VARCHAR(8000)) CHARSET latin1"});
  TNativeDataSet* table = connection_->CreateTableCursor(wide, "", 0, -1);
  // Each latin1 VARCHAR(8000) takes 8002 bytes, so the buffer is 40010 + 40 + 9 = 40059 bytes.
  EXPECT_EQ(table->RecordBufferSize(), 5 * 8002 + 5 * 8 + 1 + 8);

  // Ten such columns need more than 16-bit offsets can describe.
  auto cursor = connection_->CreateStatementCursor();
  // The self-join has ten such columns, over 80000 bytes and beyond 0xFFFF, so opening fails and
  // the cursor stays closed.
  cursor->SetStatementText("SELECT * FROM " + wide + " a, " + wide + " b");
  EXPECT_EQ(EngineCode([&] { cursor->Open(); }), engInvalidRecordStructure);
  EXPECT_FALSE(cursor->Opened);
}

TEST_F(CursorTypes, CursorsOfAConnectionAreFreedWithIt) {
  TNativeDataSet* cursor = connection_->CreateTableCursor(types_, "", 0, -1);
  cursor->Requery();
  // Re-queried cursors stay registered, so the connection still frees them.
  EXPECT_GE(connection_->OpenCursors.IndexOf(cursor), 0);
  // Resetting the connection frees the cursor along with it, so the test does not delete it.
  connection_.reset();
}

}  // namespace
