/*
 * Holds a dataset's column and index definitions and turns a column definition into a field
 * object. TFieldDefs and TIndexDefs each own their entries through unique_ptr in the order they
 * were added, and look them up by name with letter case ignored. Update() runs OnUpdate once each
 * time the list is marked out of date. TFieldDef picks a field class from its DataType and copies
 * its name, size and attributes onto the new field. TIndexDefs matches a field list against the
 * leading fields of each index, using SplitFieldNames to split both lists.
 */
#include "platform/data/field_defs.h"

#include "platform/data/field.h"
#include "platform/text_case.h"

TFieldDefs& TFieldDef::ChildDefs() {
  // The child list is allocated only on the first call, so HasChildDefs stays false for a
  // definition whose ChildDefs was never asked for.
  if (!children_) children_ = std::make_unique<TFieldDefs>();
  return *children_;
}

std::unique_ptr<TField> TFieldDef::CreateFieldObject() const {
  std::unique_ptr<TField> field;
  switch (DataType) {
    case ftString:
    case ftFixedChar: field = std::make_unique<TStringField>(); break;
    case ftSmallint: field = std::make_unique<TSmallintField>(); break;
    case ftWord: field = std::make_unique<TWordField>(); break;
    case ftInteger: field = std::make_unique<TIntegerField>(); break;
    case ftAutoInc: field = std::make_unique<TAutoIncField>(); break;
    case ftLargeint: field = std::make_unique<TLargeintField>(); break;
    case ftFloat: field = std::make_unique<TFloatField>(); break;
    case ftCurrency: field = std::make_unique<TCurrencyField>(); break;
    case ftBoolean: field = std::make_unique<TBooleanField>(); break;
    case ftDate: field = std::make_unique<TDateField>(); break;
    case ftTime: field = std::make_unique<TTimeField>(); break;
    case ftDateTime:
    case ftTimeStamp: field = std::make_unique<TDateTimeField>(); break;
    case ftMemo:
    case ftFmtMemo:
    case ftOraClob: field = std::make_unique<TMemoField>(); break;
    case ftBlob:
    case ftGraphic:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob: field = std::make_unique<TBlobField>(); break;
    // Types without a field class return nullptr before any field is made or any property is set.
    default: return nullptr;
  }
  field->FieldName = Name;
  field->SetSize(Size);
  // Several types share one class, so the definition's own type is passed on: ftTimeStamp yields a
  // TDateTimeField that is given ftTimeStamp, not ftDateTime.
  field->SetDataType(DataType);
  field->Required = Required();
  field->ReadOnly = Attributes.Contains(faReadonly);
  field->Visible = !Attributes.Contains(faHiddenCol);
  if (InternalCalcField) field->FieldKind = fkInternalCalc;
  return field;
}

TFieldDef& TFieldDefs::AddFieldDef() {
  items_.push_back(std::make_unique<TFieldDef>());
  // FieldNo is taken after the push, so it is 1-based: the first definition gets 1 and the third
  // gets 3. After Clear, numbering starts again at 1.
  items_.back()->FieldNo = Count();
  return *items_.back();
}

TFieldDef& TFieldDefs::Add(std::string name, TFieldType type, int size, bool required) {
  TFieldDef& def = AddFieldDef();
  def.Name = std::move(name);
  def.DataType = type;
  def.Size = size;
  def.SetRequired(required);
  return def;
}

void TFieldDefs::Clear() { items_.clear(); }

// Linear scan from the front, and Add does not reject duplicate names, so among equal names the
// earliest added wins here and in Find.
int TFieldDefs::IndexOf(std::string_view name) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(items_[static_cast<std::size_t>(i)]->Name, name)) return i;
  return -1;
}

TFieldDef* TFieldDefs::FindDef(std::string_view name) {
  const int i = IndexOf(name);
  return i < 0 ? nullptr : items_[static_cast<std::size_t>(i)].get();
}

TFieldDef& TFieldDefs::Find(std::string_view name) {
  TFieldDef* def = FindDef(name);
  if (!def) DatabaseError(FormatMessage(DataMessages::FieldNotFound, {name}));
  return *def;
}

void TFieldDefs::Update() {
  // OnUpdate runs only while Updated is false. Updated becomes true even without a handler, so
  // later calls do nothing until something sets it back to false.
  if (!Updated && OnUpdate) OnUpdate();
  Updated = true;
}

TIndexDef& TIndexDefs::AddIndexDef() {
  items_.push_back(std::make_unique<TIndexDef>());
  return *items_.back();
}

TIndexDef& TIndexDefs::Add(std::string name, std::string fields, TIndexOptions options) {
  TIndexDef& def = AddIndexDef();
  def.Name = std::move(name);
  def.Fields = std::move(fields);
  def.Options = options;
  return def;
}

void TIndexDefs::Clear() { items_.clear(); }

int TIndexDefs::IndexOf(std::string_view name) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(items_[static_cast<std::size_t>(i)]->Name, name)) return i;
  return -1;
}

TIndexDef& TIndexDefs::Find(std::string_view name) {
  const int i = IndexOf(name);
  if (i < 0) DatabaseError(FormatMessage(DataMessages::IndexNotFound, {name}));
  return *items_[static_cast<std::size_t>(i)];
}

// Matching is by prefix: for "Name", an index on "Name;City" fits but one on "City;Name" does not.
// Expression indexes are skipped, and an empty or blank list returns nullptr.
TIndexDef* TIndexDefs::GetIndexForFields(std::string_view fields, bool caseInsensitive) {
  const std::vector<std::string> wanted = SplitFieldNames(fields);
  if (wanted.empty()) return nullptr;
  for (auto& def : items_) {
    if (def->Options.Contains(ixExpression)) continue;
    if (def->Options.Contains(ixCaseInsensitive) != caseInsensitive) continue;
    const std::vector<std::string> have = SplitFieldNames(def->Fields);
    if (have.size() < wanted.size()) continue;
    bool match = true;
    for (std::size_t i = 0; i < wanted.size() && match; ++i) match = SameText(have[i], wanted[i]);
    if (match) return def.get();
  }
  return nullptr;
}

TIndexDef& TIndexDefs::FindIndexForFields(std::string_view fields) {
  // Indexes without ixCaseInsensitive are tried first, so when both kinds fit, the case-sensitive
  // one is returned.
  TIndexDef* def = GetIndexForFields(fields, false);
  if (!def) def = GetIndexForFields(fields, true);
  if (!def) DatabaseError(FormatMessage(DataMessages::NoIndexForFields, {fields}));
  return *def;
}

void TIndexDefs::Update() {
  if (!Updated && OnUpdate) OnUpdate();
  Updated = true;
}

std::vector<std::string> SplitFieldNames(std::string_view list) {
  std::vector<std::string> names;
  std::size_t start = 0;
  // The loop also runs when start equals the size, so a name after the last ';' is still read. "A;
  // B;;C;" gives A, B and C, and an empty list gives none. Only spaces are trimmed, not tabs.
  while (start <= list.size()) {
    std::size_t end = list.find(';', start);
    if (end == std::string_view::npos) end = list.size();
    std::string_view name = list.substr(start, end - start);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (!name.empty()) names.emplace_back(name);
    start = end + 1;
  }
  return names;
}
