// A connected database component on the private server for the dataset component tests, with
// helpers to run statements, open tables and read values back over a second connection.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mysql/components/mysql_database.h"
#include "mysql/components/mysql_dataset.h"
#include "mysql/components/mysql_table.h"
#include "database_connection.h"
#include "test_server.h"

// A dataset over one SELECT statement, as the query component will open it.
class TStatementDataSet : public TmySQLDataSet {
 public:
  ~TStatementDataSet() override { Close(); }
  std::string SQL;

 protected:
  TNativeDataSet* CreateCursor() override {
    TNativeDataSet* statement = nullptr;
    Check(Engine().AllocateStatement(Database()->ConnectionHandle(), statement));
    TNativeDataSet* cursor = nullptr;
    TEngineResult r = Engine().PrepareStatement(statement, SQL);
    if (r == engOK) r = Engine().ExecuteStatement(statement, &cursor);
    if (r != engOK || !cursor) Engine().FreeStatement(statement);
    Check(r);
    return cursor;
  }
};

class ComponentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    srv_ = testsupport::FindTestServer();
    if (!srv_) return testsupport::SkipWithoutTestServer();
    db_ = Connect();
  }

  std::unique_ptr<TmySQLDatabase> Connect() const { return testsupport::ConnectDatabase(*srv_); }

  void Exec(const std::string& sql) { db_->ExecuteSQL(sql); }

  std::unique_ptr<TmySQLTable> Table(const std::string& name, TmySQLDatabase* db = nullptr) {
    auto t = std::make_unique<TmySQLTable>();
    t->Name = "tbl";
    t->SetDatabase(db ? db : db_.get());
    t->SetTableName(name);
    return t;
  }

  // The first column of every row of a statement, as text ("NULL" for null), read over a
  // connection of its own so nothing cached by the tested dataset can answer.
  std::vector<std::string> Column(const std::string& sql) {
    auto other = Connect();
    TStatementDataSet q;
    q.SetDatabase(other.get());
    q.SQL = sql;
    q.Open();
    std::vector<std::string> values;
    for (; !q.Eof(); q.Next()) values.push_back(q.Fields()[0].IsNull() ? "NULL" : q.Fields()[0].AsString());
    q.Close();
    return values;
  }

  static std::vector<std::string> Walk(TDataSet& ds, const std::string& field) {
    std::vector<std::string> v;
    for (ds.First(); !ds.Eof(); ds.Next()) v.push_back(ds.FieldByName(field).AsString());
    return v;
  }

  const testsupport::TestServer* srv_ = nullptr;
  std::unique_ptr<TmySQLDatabase> db_;
};
