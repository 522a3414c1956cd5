// TmySQLTable's lookup cursor: a clone of the table cursor moved to an index of the fields a
// search names, so that Locate and Lookup on other fields than the current index's can use
// the engine's key lookup. It lives for one search.
#include "mysql/components/mysql_database.h"
#include "mysql/components/mysql_table.h"

void TmySQLTable::ReleaseLookupCursor() {
  TNativeDataSet* cursor = lookupCursor_;
  lookupCursor_ = nullptr;
  lookupFields_.clear();
  if (cursor && Database() && Database()->ConnectionHandle()) Engine().CloseCursor(cursor);
}

TNativeDataSet* TmySQLTable::OpenLookupCursor(const std::string& fields, bool caseInsensitive) {
  if (lookupCursor_ && fields == lookupFields_ && caseInsensitive == lookupCaseInsensitive_) return lookupCursor_;
  ReleaseLookupCursor();
  // A range would not follow the clone, nor would a row window (the clone holds every row,
  // so its first match may lie outside the window while another lies inside); and the
  // engine cuts longer names.
  const bool ranged = !KeyBuffer(kiCurRangeStart) || KeyBuffer(kiCurRangeStart)[0] != 0 ||
                      KeyBuffer(kiCurRangeEnd)[0] != 0;
  const bool windowed = Limit >= 0 || Offset > 0;
  if (ranged || windowed || fields.size() >= 127 || !cursor_) return nullptr;
  UpdateIndexDefs();
  const TIndexDef* def = indexDefs_.GetIndexForFields(fields, caseInsensitive);
  if (!def) return nullptr;
  const std::string name = def->Source.empty() ? def->Name : def->Source;
  TNativeDataSet* clone = nullptr;
  Check(Engine().CloneCursor(cursor_, clone));
  const TEngineResult r = Engine().SwitchToIndex(clone, name, 0);
  if (r != engOK) {
    Engine().CloseCursor(clone);
    Check(r);
  }
  lookupCursor_ = clone;
  lookupFields_ = fields;
  lookupCaseInsensitive_ = caseInsensitive;
  return clone;
}
