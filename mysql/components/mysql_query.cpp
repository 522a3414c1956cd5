/*
 * Wraps one SQL statement as a dataset: the SQL lines are stripped of comments and, with
 * ParamCheck, have their parameter markers parsed into Params whenever the text changes. Prepare
 * allocates an engine statement for the processed text, and Execute binds Params, filled from the
 * master through the data link where one is set, then runs it. An open query's cursor is the
 * prepared statement itself, so DestroyCursor and UnPrepare cooperate to free it exactly once.
 * RunStatement runs a statement without rows and records its affected-row count in UnPrepare
 * before the statement goes.
 */
#include "mysql/components/mysql_query.h"

#include <cctype>

#include "mysql/components/mysql_database.h"
#include "mysql/engine/sql_scanner.h"
#include "platform/data/param_parser.h"

namespace {

constexpr std::string_view kNoStatement = "No SQL statement available";
constexpr std::string_view kDatabaseNotSet = "(%s) property Database is not set!";

// Maps a field type onto the engine's parameter type; for example ftCurrency sends as ftFloat, and
// any type not listed here sends as ftUnknown.
TParamDataType ParamDataTypeOf(TFieldType type) {
  switch (type) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftMemo:
    case ftFmtMemo: return TParamDataType::ftString;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
    case ftAutoInc: return TParamDataType::ftInteger;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd: return TParamDataType::ftFloat;
    case ftBoolean: return TParamDataType::ftBoolean;
    case ftDate: return TParamDataType::ftDate;
    case ftTime: return TParamDataType::ftTime;
    case ftDateTime:
    case ftTimeStamp: return TParamDataType::ftDateTime;
    case ftBlob:
    case ftGraphic:
    case ftBytes:
    case ftVarBytes:
    case ftTypedBinary: return TParamDataType::ftBlob;
    default: return TParamDataType::ftUnknown;
  }
}

}  // namespace

// --- The data link ---

TDataSet* TmySQLQueryDataLink::DetailDataSet() const { return query_; }

void TmySQLQueryDataLink::ActiveChanged() {
  // Re-runs the query with the master's new values whenever the master becomes active, but only
  // while this query is open.
  if (query_->Active()) query_->RefreshParams();
}

void TmySQLQueryDataLink::CheckBrowseMode() {
  if (query_->Active()) query_->CheckBrowseMode();
}

void TmySQLQueryDataLink::RecordChanged(TField* field) {
  // A null field means the whole master record changed, so the query refreshes; an edit to a
  // single master field does not refresh it.
  if (!field && query_->Active()) query_->RefreshParams();
}

// --- Construction ---

TmySQLQuery::TmySQLQuery() : dataLink_(this) {
  // Every edit of the SQL list, including Assign in SetSQL, goes through TextChanged.
  sql_.OnChange = [this] { TextChanged(); };
}

TmySQLQuery::~TmySQLQuery() {
  CloseForDatabase();
  // The handler is cleared after closing so nothing done to sql_ during destruction calls back
  // into this half-destroyed query.
  sql_.OnChange = nullptr;
  dataLink_.SetDataSource(nullptr);
}

// --- Properties ---

void TmySQLQuery::SetSQL(const TStringList& lines) {
  // Identical text returns early, so an open query is neither closed nor re-parsed.
  if (lines.Text() == sql_.Text()) return;
  CloseForDatabase();
  sql_.Assign(lines);
}

void TmySQLQuery::SetParams(const TParams& source) { params_.AssignValues(source); }

void TmySQLQuery::SetDataSource(TDataSource* source) {
  if (source && IsLinkedTo(source)) DatabaseError(std::string(DataMessages::CircularDataLink));
  dataLink_.SetDataSource(source);
}

void TmySQLQuery::SetMultiResultsetNo(std::int32_t value) {
  if (value == MultiResultsetNo) return;
  const bool wasOpen = Active();
  CloseForDatabase();
  // A negative number closes the query and is not stored, so the query is not reopened.
  if (value < 0) return;
  MultiResultsetNo = value;
  if (wasOpen) Open();
}

void TmySQLQuery::SetProcessComments(TmySQLQueryProcessComments forms) {
  processComments_ = forms;
  TextChanged();
}

void TmySQLQuery::TextChanged() {
  const std::string text = RemoveComments(sql_.Text(), processComments_);
  // Closing before Params are rebuilt means no open cursor is left bound to the old parameter
  // list.
  CloseForDatabase();
  if (ParamCheck) {
    TParsedSQL parsed = ParseSQLParams(text);
    processedText_ = std::move(parsed.Text);
    TParams fresh;
    for (std::string& name : parsed.ParamNames) fresh.CreateParam(ftUnknown, std::move(name));
    // Values are copied by name from the old list into the new one, so they survive edits. For
    // example, old :id=5 with new text using :id and :n gives id still 5 and n new and empty;
    // parameters no longer in the text are dropped.
    fresh.AssignValues(params_);
    params_ = std::move(fresh);
  } else {
    processedText_ = text;
  }
  DataEvent(dePropertyChange);
}

bool TmySQLQuery::CanModify() const {
  if (!TmySQLDataSet::CanModify()) return false;
  if (UpdateObject()) return true;
  // Without an update object, a live result needs RequestLive and a cursor that has exactly one
  // result set.
  return RequestLive && cursor_ && cursor_->GetResultSetCount() == 1;
}

// --- Preparing and running ---

void TmySQLQuery::Prepare() {
  if (statement_) return;
  // A statement cannot be prepared while a cursor is open.
  if (cursor_) DatabaseError(std::string(DataMessages::DataSetOpen));
  rowsAffected_ = -1;
  // Set here so UnPrepare reads the affected-row count unless an Execute later yields a cursor.
  executedWithoutResult_ = true;
  if (sql_.Count() == 0 || processedText_.size() < 2) DatabaseError(std::string(kNoStatement));
  if (!Database()) DatabaseError(FormatMessage(kDatabaseNotSet, {Name}));
  // The prepared use is dropped on failure only when this call was the one to set it (wasUsing
  // false).
  const bool wasUsing = SetDatabaseUse(duPrepared, true);
  TmySQLEngine& engine = Engine();
  TNativeDataSet* statement = nullptr;
  try {
    Check(engine.AllocateStatement(Database()->ConnectionHandle(), statement));
    statement->SetMultiResultsetNo(MultiResultsetNo);
    const TEngineResult r = engine.PrepareStatement(statement, processedText_);
    if (r != engOK) {
      // The error is copied and the statement closed before raising, so a failed prepare leaves no
      // allocated statement behind.
      const TEngineLastError error = engine.LastError;
      engine.CloseCursor(statement);
      statement = nullptr;
      RaiseEngineError(r, error);
    }
    engine.SetIntProperty(statement, kStatementPropertyUniDirectional, UniDirectional ? -1 : 0);
  } catch (...) {
    if (!wasUsing) SetDatabaseUse(duPrepared, false);
    throw;
  }
  // statement_ is assigned only after every step succeeded, so Prepared() stays false after any
  // failure.
  statement_ = statement;
}

void TmySQLQuery::FreeStatement() {
  TNativeDataSet* statement = statement_;
  statement_ = nullptr;
  // The pointer is cleared first; without a live connection it is only forgotten, not closed.
  if (statement && Database() && Database()->ConnectionHandle()) Engine().CloseCursor(statement);
}

void TmySQLQuery::UnPrepare() {
  if (statement_ && !(Database() && Database()->ConnectionHandle())) {
    // The connection went, and the engine freed its statements with it.
    statement_ = nullptr;
  }
  if (statement_ && executedWithoutResult_) {
    std::int32_t rows = 0;
    std::uint32_t length = 0;
    // The count is captured here because AffectedRows can only return the stored value once
    // statement_ is gone.
    rowsAffected_ = Engine().GetProperty(statement_, kStatementPropertyRowsAffected, &rows, sizeof rows, length) ==
                            engOK
                        ? rows
                        : -1;
  }
  // The open cursor is the statement itself; closing the dataset frees it.
  if (statement_ && statement_ != cursor_) FreeStatement();
  else statement_ = nullptr;
  SetDatabaseUse(duPrepared, false);
}

void TmySQLQuery::FillParamsFromMaster() {
  TDataSet* master = dataLink_.DataSet();
  if (!master) return;
  for (int i = 0; i < params_.Count(); ++i) {
    TParam& p = params_[i];
    if (p.Bound) continue;
    TField& field = master->FieldByName(p.Name);
    p.DataType = field.DataType();
    p.SetValue(field.AsVariant());
    // Left unbound so the next fill takes the master's value again instead of skipping this
    // parameter.
    p.Bound = false;
  }
}

TSQLParams TmySQLQuery::EngineParams() const {
  TSQLParams list;
  for (int i = 0; i < params_.Count(); ++i) {
    const TParam& p = params_[i];
    // A null parameter is sent as a null variant whatever its data type.
    list.push_back(TSQLParam{p.Name, ParamDataTypeOf(p.DataType), p.IsNull() ? TVariant::Null() : p.Value()});
  }
  return list;
}

TNativeDataSet* TmySQLQuery::Execute(bool wantResult) {
  if (sql_.Count() == 0) DatabaseError(std::string(kNoStatement));
  Prepare();
  TmySQLEngine& engine = Engine();
  if (dataLink_.DataSource()) FillParamsFromMaster();
  if (params_.Count() > 0) Check(engine.SetStatementParams(statement_, EngineParams(), sql_.Text()));
  TNativeDataSet* cursor = nullptr;
  Check(engine.ExecuteStatement(statement_, wantResult ? &cursor : nullptr));
  if (cursor) {
    if (OnGetSQLFldName)
      cursor->OnGetSQLFldName = [this](TNativeDataSet&, std::string& name) { OnGetSQLFldName(*this, name); };
    // The open mode is set only when nothing else handles updates, and is chosen by whether the
    // engine reports the cursor as updatable.
    if (RequestLive && !UpdateObject() && !OnUpdateRecord)
      Check(engine.SetProperty(cursor, kStatementPropertyOpenMode, cursor->IsUpdatable() ? 1 : 2));
  }
  // A run that yields a cursor keeps rowsAffected_ from being read at UnPrepare.
  executedWithoutResult_ = cursor == nullptr;
  return cursor;
}

TNativeDataSet* TmySQLQuery::CreateCursor() {
  TNativeDataSet* cursor = nullptr;
  try {
    cursor = Execute(true);
  } catch (...) {
    UnPrepare();
    throw;
  }
  // A statement without rows ran all the same; the query stays closed (the caller raises).
  if (!cursor) UnPrepare();
  return cursor;
}

void TmySQLQuery::DestroyCursor() {
  // Clearing statement_ when it is the cursor lets the base class free it once, instead of
  // UnPrepare freeing it a second time.
  if (cursor_ && cursor_ == statement_) statement_ = nullptr;
  TmySQLDataSet::DestroyCursor();
  if (!statement_) SetDatabaseUse(duPrepared, false);
}

void TmySQLQuery::ConnectionNotify(TCustomConnection& connection, TConnectionNotice notice) {
  // The statement belongs to the connection: let go of it while the connection is there.
  if (notice == TConnectionNotice::CloseRequest || notice == TConnectionNotice::Destroying) CloseForDatabase();
  TmySQLDataSet::ConnectionNotify(connection, notice);
}

void TmySQLQuery::CloseForDatabase() {
  Close();
  UnPrepare();
}

void TmySQLQuery::RunStatement() {
  CheckInactive();
  if (!Database()) DatabaseError(FormatMessage(kDatabaseNotSet, {Name}));
  SetDatabaseUse(duExecute, true);
  try {
    Execute(false);
  } catch (...) {
    UnPrepare();
    SetDatabaseUse(duExecute, false);
    throw;
  }
  // Both the success and failure paths unprepare and release the execute use, so the query is
  // never left prepared after a run.
  UnPrepare();
  SetDatabaseUse(duExecute, false);
}

std::int64_t TmySQLQuery::AffectedRows() {
  // While prepared it asks the engine; otherwise it returns the value captured by UnPrepare, or -1
  // if the count could not be read.
  if (!statement_) return rowsAffected_;
  std::int32_t rows = 0;
  std::uint32_t length = 0;
  if (Engine().GetProperty(statement_, kStatementPropertyRowsAffected, &rows, sizeof rows, length) != engOK) return -1;
  return rows;
}

void TmySQLQuery::RefreshParams() {
  DisableControls();
  try {
    TDataSet* master = dataLink_.DataSet();
    // A master in key-setting state is skipped, and so is a closed query, which has no cursor_ to
    // reopen.
    if (master && master->Active() && master->State() != dsSetKey && cursor_) {
      cursor_->Close();
      FillParamsFromMaster();
      if (params_.Count() > 0) cursor_->SubstituteParams(EngineParams(), sql_.Text());
      cursor_->Open();
      CursorPosChanged();
      First();
    }
  } catch (...) {
    // Controls are re-enabled on both paths so an error cannot leave them disabled.
    EnableControls();
    throw;
  }
  EnableControls();
}

// --- Provider services ---

std::string TmySQLQuery::PSGetTableName() const {
  // A version before backquoted names: the provider wants the bare name.
  return TableNameFromSQL(processedText_, 0);
}

std::string TmySQLQuery::PSGetDefaultOrder() const {
  // The list after the last ORDER BY outside quotes, up to LIMIT or the end.
  std::string upper = processedText_;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::size_t at = upper.rfind("ORDER BY");
  if (at == std::string::npos) return {};
  // The eight characters of ORDER BY are skipped. For example "SELECT * FROM t ORDER BY a, b LIMIT
  // 5;" takes " a, b" up to " LIMIT" and trims it to "a, b"; without LIMIT, trailing blanks and a
  // ";" are trimmed.
  std::string order = processedText_.substr(at + 8);
  const std::size_t stop = upper.find(" LIMIT", at);
  if (stop != std::string::npos) order = processedText_.substr(at + 8, stop - at - 8);
  const auto first = order.find_first_not_of(" \t\r\n");
  const auto last = order.find_last_not_of(" \t\r\n;");
  return first == std::string::npos ? std::string() : order.substr(first, last - first + 1);
}

void TmySQLQuery::PSSetParams(const TParams& source) {
  // An empty source leaves existing values alone, but the query is always closed.
  if (source.Count() > 0) params_.AssignValues(source);
  Close();
}

void TmySQLQuery::PSSetCommandText(const std::string& text) {
  // Empty text is ignored; other text closes the query only when it differs from the current SQL.
  if (text.empty()) return;
  TStringList lines;
  lines.SetText(text);
  SetSQL(lines);
}

std::int64_t TmySQLQuery::PSExecute() {
  RunStatement();
  return AffectedRows();
}
