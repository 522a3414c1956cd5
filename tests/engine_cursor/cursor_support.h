// Helpers of the cursor tests: a connected engine connection, statements run on a
// separate plain client, and typed access to the values inside a record buffer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mysql/client/mysql_client.h"
#include "mysql/client/mysql_result.h"
#include "mysql/engine/engine_errors.h"
#include "mysql/engine/native_connect.h"
#include "mysql/engine/native_dataset.h"
#include "mysql/engine/record_layout.h"
#include "platform/string_list.h"
#include "connection_params.h"
#include "test_server.h"

namespace curtest {

inline std::unique_ptr<TNativeConnect> Connected(const testsupport::TestServer& srv) {
  const TStringList params = testsupport::ConnectionParams(srv);
  auto connection = std::make_unique<TNativeConnect>(0);
  connection->LoadParams(params);
  connection->Connect();
  return connection;
}

// A test with an engine connection to the test server; skipped (or failed, under
// scripts/test) without one. Fixtures that need more call this SetUp first.
class ConnectedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    srv_ = testsupport::FindTestServer();
    if (!srv_) return testsupport::SkipWithoutTestServer();
    connection_ = Connected(*srv_);
  }

  const testsupport::TestServer* srv_ = nullptr;
  std::unique_ptr<TNativeConnect> connection_;
};

// Runs statements (one per string) on the connection, failing the test on an error.
inline void RunSql(TNativeConnect& connection, const std::vector<std::string>& statements) {
  for (const std::string& sql : statements) {
    std::int64_t affected = 0;
    ASSERT_NO_THROW(connection.ExecuteDirect(sql, affected)) << sql;
  }
}

// The engine error code a call raises; 0 when it raises none.
template <typename Call>
TEngineResult EngineCode(Call call) {
  try {
    call();
  } catch (const EmySQLException& e) {
    return e.ErrorCode;
  }
  return 0;
}

// A record buffer of the cursor's size.
inline std::vector<std::uint8_t> NewRecord(TNativeDataSet& cursor) {
  return std::vector<std::uint8_t>(static_cast<std::size_t>(cursor.RecordBufferSize()), 0xCC);
}

inline std::uint8_t Presence(TNativeDataSet& cursor, const std::vector<std::uint8_t>& record, int field) {
  return record[FieldStart(cursor.FieldAt(field).Descriptor)];
}

template <typename T>
T Raw(TNativeDataSet& cursor, const std::vector<std::uint8_t>& record, int field) {
  T value{};
  std::memcpy(&value, record.data() + FieldStart(cursor.FieldAt(field).Descriptor) + 1, sizeof value);
  return value;
}

inline std::string RawText(TNativeDataSet& cursor, const std::vector<std::uint8_t>& record, int field) {
  return reinterpret_cast<const char*>(record.data() + FieldStart(cursor.FieldAt(field).Descriptor) + 1);
}

inline bool IsNullIn(TNativeDataSet& cursor, const std::vector<std::uint8_t>& record, int field) {
  return NullIndicatorSet(record.data() + cursor.FieldAt(field).Descriptor.NullOffset);
}

inline std::int32_t BookmarkOf(TNativeDataSet& cursor, const std::vector<std::uint8_t>& record) {
  return BookmarkRowIndex(record.data() + cursor.BookmarkOffset());
}

// A table name of the running test's own, so test processes running side by side on
// one server never share a table: the base, "_" and the test's name in lower case.
inline std::string TestTable(const std::string& base) {
  std::string name = base + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name.substr(0, 64);
}

// Field number of a column name.
inline int FieldNo(TNativeDataSet& cursor, const std::string& name) {
  for (int k = 1; k <= cursor.FieldCount(); ++k) {
    if (cursor.FieldAt(k).FieldName() == name) return k;
  }
  ADD_FAILURE() << "no field " << name;
  return 1;
}

}  // namespace curtest
