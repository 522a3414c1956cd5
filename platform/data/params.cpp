/*
 * Keeps a statement's parameters as owned TParam objects, so references returned by CreateParam
 * stay valid as more are added. Lookups ignore letter case and return the first match, because
 * CreateParam accepts duplicate names. AssignValues copies type and value between two sets by
 * name.
 */
#include "platform/data/params.h"

#include "platform/text_case.h"

void TParam::SetValue(const TVariant& value) {
  value_ = value;
  Bound = true;
  // A known type is kept; a variant kind not listed, such as null, leaves the type ftUnknown.
  if (DataType != ftUnknown) return;
  switch (value.Type()) {
    case TVariantType::Boolean: DataType = ftBoolean; break;
    case TVariantType::Int64:
    case TVariantType::UInt64: DataType = ftLargeint; break;
    case TVariantType::Double: DataType = ftFloat; break;
    case TVariantType::DateTime: DataType = ftDateTime; break;
    case TVariantType::String: DataType = ftString; break;
    default: break;
  }
}

void TParam::Clear() {
  value_ = TVariant::Null();
  // Bound stays true, so AssignValues passes the null on; DataType is left unchanged.
  Bound = true;
}

void TParam::SetTyped(TVariant value, TFieldType type) {
  DataType = type;
  value_ = std::move(value);
  Bound = true;
}

TParam& TParams::CreateParam(TFieldType type, std::string name, TParamType paramType) {
  auto p = std::make_unique<TParam>();
  p->Name = std::move(name);
  p->DataType = type;
  p->ParamType = paramType;
  items_.push_back(std::move(p));
  return *items_.back();
}

TParam* TParams::FindParam(std::string_view name) {
  for (auto& p : items_)
    if (SameText(p->Name, name)) return p.get();
  return nullptr;
}

TParam& TParams::ParamByName(std::string_view name) {
  TParam* p = FindParam(name);
  if (!p) DatabaseError(FormatMessage(DataMessages::ParameterNotFound, {name}));
  return *p;
}

void TParams::AssignValues(const TParams& source) {
  for (const auto& s : source.items_)
    if (TParam* p = FindParam(s->Name)) {
      // The type is copied first, so SetValue below keeps it instead of inferring one; an unbound
      // source changes only the type.
      p->DataType = s->DataType;
      if (s->Bound) p->SetValue(s->Value());
    }
}
