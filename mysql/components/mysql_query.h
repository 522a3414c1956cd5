// TmySQLQuery: a dataset over the result of the SQL text in its SQL property, with :name
// parameters filled from Params or from a master data source; and TmySQLQueryDataLink, which
// follows that master.
//
// Lifecycle: closed and unprepared --Prepare--> prepared (statement allocated, text handed
// to the engine) --Open--> open (the statement is the cursor) --Close--> closed and
// unprepared. RunStatement goes from closed through prepared back to unprepared. Any change
// of the text, of ProcessComments or of MultiResultsetNo closes and unprepares.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mysql/components/mysql_dataset.h"
#include "mysql/components/query_comments.h"
#include "platform/data/data_source.h"
#include "platform/data/params.h"
#include "platform/string_list.h"

class TmySQLQuery;

// Statement property numbers the query sends (only the low 16 bits reach the engine).
inline constexpr std::uint32_t kStatementPropertyUniDirectional = 0x60010;
inline constexpr std::uint32_t kStatementPropertyOpenMode = 0x60021;

class TmySQLQueryDataLink : public TDetailDataLink {
 public:
  explicit TmySQLQueryDataLink(TmySQLQuery* query) : query_(query) {}
  TDataSet* DetailDataSet() const override;

 protected:
  void ActiveChanged() override;
  void CheckBrowseMode() override;
  void RecordChanged(TField* field) override;

 private:
  TmySQLQuery* query_;
};

class TmySQLQuery : public TmySQLDataSet {
 public:
  TmySQLQuery();
  ~TmySQLQuery() override;

  // The statement as written. Editing the list runs the text-changed handling.
  TStringList& SQL() { return sql_; }
  const TStringList& SQL() const { return sql_; }
  // Closes the query first when the text differs.
  void SetSQL(const TStringList& lines);
  // The text prepared: comments removed and, with ParamCheck, markers replaced by "?".
  const std::string& Text() const { return processedText_; }

  TParams& Params() { return params_; }
  // Copies values by parameter name into the existing parameters.
  void SetParams(const TParams& source);
  TParam& ParamByName(std::string_view name) { return params_.ParamByName(name); }
  // Rebuild Params whenever the text changes.
  bool ParamCheck = true;

  TDataSource* DataSource() const { return dataLink_.DataSource(); }
  // Raises "Circular datalinks are not allowed" for a source that follows this query.
  void SetDataSource(TDataSource* source);
  TDataSource* GetDataSource() const override { return DataSource(); }

  bool RequestLive = false;
  // Handed to the engine, which ignores it.
  bool UniDirectional = false;
  std::int32_t GetMultiResultsetNo() const { return MultiResultsetNo; }
  // Closes an open query when different; a negative value only closes it.
  void SetMultiResultsetNo(std::int32_t value);
  TmySQLQueryProcessComments ProcessComments() const { return processComments_; }
  void SetProcessComments(TmySQLQueryProcessComments forms);

  void Prepare();
  void UnPrepare();
  bool Prepared() const { return statement_ != nullptr; }
  // Runs a statement that returns no rows; the query must be closed.
  void RunStatement();
  // -1 before any execution; the server's count after one.
  std::int64_t AffectedRows();

  bool CanModify() const override;
  void ConnectionNotify(TCustomConnection& connection, TConnectionNotice notice) override;

  // --- Provider services ---
  std::string PSGetTableName() const;
  // The ORDER BY list of the text, "" without one.
  std::string PSGetDefaultOrder() const;
  TParams& PSGetParams() { return params_; }
  void PSSetParams(const TParams& source);
  void PSSetCommandText(const std::string& text);
  // Runs the statement; answers the rows it affected.
  std::int64_t PSExecute();

  // Refills the parameters from the master and runs the statement again (data-link notices).
  void RefreshParams();

 protected:
  TNativeDataSet* CreateCursor() override;
  void DestroyCursor() override;
  void CloseForDatabase() override;

 private:
  friend class TmySQLQueryDataLink;
  void TextChanged();
  // Runs the statement, wanting a cursor or not; answers the cursor (none without rows).
  TNativeDataSet* Execute(bool wantResult);
  void FillParamsFromMaster();
  TSQLParams EngineParams() const;
  void FreeStatement();

  TStringList sql_;
  std::string processedText_;
  TParams params_;
  TmySQLQueryDataLink dataLink_;
  TmySQLQueryProcessComments processComments_ = kDefaultProcessComments;
  TNativeDataSet* statement_ = nullptr;
  std::int64_t rowsAffected_ = -1;
  bool executedWithoutResult_ = false;
};
