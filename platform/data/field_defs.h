// TFieldDefs/TFieldDef, what a dataset knows of its columns before field objects exist, and
// TIndexDefs/TIndexDef, the indexes of a table.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/db_types.h"

class TDataSet;
class TField;
class TFieldDefs;

class TFieldDef {
 public:
  std::string Name;
  TFieldType DataType = ftUnknown;
  int Size = 0;
  int Precision = 0;
  TFieldAttributes Attributes;
  // 1-based position in the record; calculated columns of a statement too.
  int FieldNo = 0;
  // A column the statement computes (not a table column).
  bool InternalCalcField = false;

  bool Required() const { return Attributes.Contains(faRequired); }
  void SetRequired(bool value) {
    if (value) Attributes.Include(faRequired);
    else Attributes.Exclude(faRequired);
  }
  // Created on first use.
  TFieldDefs& ChildDefs();
  bool HasChildDefs() const { return children_ != nullptr; }

  // A field object of the class that fits DataType; nullptr for types without one.
  std::unique_ptr<TField> CreateFieldObject() const;

 private:
  std::unique_ptr<TFieldDefs> children_;
};

class TFieldDefs {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  TFieldDef& operator[](int index) { return *items_.at(static_cast<std::size_t>(index)); }
  const TFieldDef& operator[](int index) const { return *items_.at(static_cast<std::size_t>(index)); }

  TFieldDef& AddFieldDef();
  TFieldDef& Add(std::string name, TFieldType type, int size = 0, bool required = false);
  void Clear();
  // Position by name ignoring letter case, or -1.
  int IndexOf(std::string_view name) const;
  TFieldDef* FindDef(std::string_view name);
  // Raises "Field 'x' not found".
  TFieldDef& Find(std::string_view name);

  // False marks the definitions out of date; Update() asks the dataset to rebuild them.
  bool Updated = false;
  void Update();
  std::function<void()> OnUpdate;

 private:
  std::vector<std::unique_ptr<TFieldDef>> items_;
};

class TIndexDef {
 public:
  std::string Name;
  std::string Fields;      // ";"-separated
  std::string DescFields;  // ";"-separated
  std::string CaseInsFields;
  std::string Source;
  std::string Expression;
  TIndexOptions Options;
};

class TIndexDefs {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  TIndexDef& operator[](int index) { return *items_.at(static_cast<std::size_t>(index)); }
  const TIndexDef& operator[](int index) const { return *items_.at(static_cast<std::size_t>(index)); }

  TIndexDef& AddIndexDef();
  TIndexDef& Add(std::string name, std::string fields, TIndexOptions options);
  void Clear();
  int IndexOf(std::string_view name) const;
  // Raises "Index 'x' not found".
  TIndexDef& Find(std::string_view name);
  // The first index whose leading fields are the given ones (letter case ignored), or nullptr.
  // With caseInsensitive, only indexes with ixCaseInsensitive; otherwise only those without.
  TIndexDef* GetIndexForFields(std::string_view fields, bool caseInsensitive);
  // The same, raising "No index for fields 'x'" when none fits.
  TIndexDef& FindIndexForFields(std::string_view fields);

  bool Updated = false;
  void Update();
  std::function<void()> OnUpdate;

 private:
  std::vector<std::unique_ptr<TIndexDef>> items_;
};

// The names of a ";"-separated list, blanks around each name removed, empty names skipped.
std::vector<std::string> SplitFieldNames(std::string_view list);
