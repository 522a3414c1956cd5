// TmySQLDataSet's services for a data provider: transactions held open through the
// provider's database-use reason, statements run on the same database, and re-reading.
#include "mysql/components/mysql_database.h"
#include "mysql/components/mysql_dataset.h"
#include "mysql/components/mysql_query.h"

bool TmySQLDataSet::PSInTransaction() {
  if (!Database()) return false;
  // The reason is held only for this check and then set back to its earlier value, so a reason
  // already held by PSStartTransaction survives.
  const bool wasUsing = SetDatabaseUse(duProvider, true);
  bool active = false;
  try {
    active = Database()->TransactionActive();
  } catch (...) {
    SetDatabaseUse(duProvider, wasUsing);
    throw;
  }
  SetDatabaseUse(duProvider, wasUsing);
  return active;
}

void TmySQLDataSet::PSStartTransaction() {
  // The reason stays until the transaction ends, so the connection cannot go meanwhile.
  SetDatabaseUse(duProvider, true);
  try {
    Database()->BeginTransaction();
  } catch (...) {
    SetDatabaseUse(duProvider, false);
    throw;
  }
}

void TmySQLDataSet::PSEndTransaction(bool commit) {
  try {
    // The reason is dropped whether finishing succeeds or raises, ending the hold that
    // PSStartTransaction took.
    Database()->FinishTransaction(commit ? kTransactionCommit : kTransactionRollback);
  } catch (...) {
    SetDatabaseUse(duProvider, false);
    throw;
  }
  SetDatabaseUse(duProvider, false);
}

void TmySQLDataSet::PSReset() {
  // Without an open cursor, only the framework's cursor position is marked stale.
  if (cursor_) Check(Engine().ForceReread(cursor_));
  CursorPosChanged();
}

std::int64_t TmySQLDataSet::PSExecuteStatement(const std::string& sql, const TParams* params,
                                               std::unique_ptr<TmySQLQuery>* resultSet) {
  if (!Database()) DatabaseError(FormatMessage("(%s) property Database is not set!", {Name}));
  // Parameters or a wanted result set need a temporary query on the same database; a plain
  // statement goes straight to ExecuteSQL.
  if ((params && params->Count() > 0) || resultSet) {
    auto query = std::make_unique<TmySQLQuery>();
    query->SetDatabase(Database());
    query->SQL().SetText(sql);
    if (params) query->SetParams(*params);
    std::int64_t rows = 0;
    // The opened query is handed to the caller, who then owns it; its affected-row count is read
    // before the move.
    if (resultSet) {
      query->Open();
      rows = query->AffectedRows();
      *resultSet = std::move(query);
    } else {
      query->RunStatement();
      rows = query->AffectedRows();
    }
    return rows;
  }
  return Database()->ExecuteSQL(sql);
}
