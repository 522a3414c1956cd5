// TParams/TParam: named values handed to a statement, kept with their type and direction.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/db_types.h"
#include "platform/variant.h"

enum TParamType : std::uint8_t { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

class TParam {
 public:
  std::string Name;
  TFieldType DataType = ftUnknown;
  TParamType ParamType = ptInput;
  // Set when a value was assigned.
  bool Bound = false;

  const TVariant& Value() const { return value_; }
  // Sets the value and, while the type is unknown, the type that fits it.
  void SetValue(const TVariant& value);
  bool IsNull() const { return value_.IsBlank(); }
  void Clear();

  std::string AsString() const { return value_.AsString(); }
  void SetAsString(const std::string& v) { SetTyped(TVariant(v), ftString); }
  std::int32_t AsInteger() const { return static_cast<std::int32_t>(value_.AsInt64()); }
  void SetAsInteger(std::int32_t v) { SetTyped(TVariant(v), ftInteger); }
  std::int64_t AsLargeInt() const { return value_.AsInt64(); }
  void SetAsLargeInt(std::int64_t v) { SetTyped(TVariant(v), ftLargeint); }
  double AsFloat() const { return value_.AsDouble(); }
  void SetAsFloat(double v) { SetTyped(TVariant(v), ftFloat); }
  bool AsBoolean() const { return value_.AsBoolean(); }
  void SetAsBoolean(bool v) { SetTyped(TVariant(v), ftBoolean); }
  TDateTime AsDateTime() const { return value_.AsDateTime(); }
  void SetAsDateTime(TDateTime v) { SetTyped(TVariant::FromDateTime(v), ftDateTime); }
  void SetAsDate(TDateTime v) { SetTyped(TVariant::FromDateTime(v), ftDate); }
  void SetAsTime(TDateTime v) { SetTyped(TVariant::FromDateTime(v), ftTime); }
  void SetAsMemo(const std::string& v) { SetTyped(TVariant(v), ftMemo); }
  void SetAsBlob(const std::string& v) { SetTyped(TVariant(v), ftBlob); }

 private:
  void SetTyped(TVariant value, TFieldType type);
  TVariant value_;
};

class TParams {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  TParam& operator[](int index) { return *items_.at(static_cast<std::size_t>(index)); }
  const TParam& operator[](int index) const { return *items_.at(static_cast<std::size_t>(index)); }
  TParam& CreateParam(TFieldType type, std::string name, TParamType paramType = ptInput);
  TParam& AddParam() { return CreateParam(ftUnknown, {}); }
  void Clear() { items_.clear(); }
  // Letter case ignored; nullptr when absent.
  TParam* FindParam(std::string_view name);
  // Raises "Parameter 'x' not found".
  TParam& ParamByName(std::string_view name);
  // Copies values (and types) of same-named parameters from source.
  void AssignValues(const TParams& source);

 private:
  std::vector<std::unique_ptr<TParam>> items_;
};
