// The engine facade: reading and setting cursor properties.
#include <cstdlib>
#include <cstring>

#include "mysql/engine/mysql_engine.h"

namespace {

// Writes the low `width` bytes of the number; false when the caller's buffer is smaller.
bool WriteNumber(void* value, std::uint32_t capacity, std::uint32_t number, std::uint32_t width) {
  if (capacity < width) return false;
  std::memcpy(value, &number, width);  // little-endian: the low bytes come first
  return true;
}

}  // namespace

TEngineResult TmySQLEngine::GetProperty(TNativeDataSet* handle, std::uint32_t property, void* value,
                                        std::uint32_t capacity, std::uint32_t& length) {
  length = 0;
  if (!handle || !value) return engInvalidParameter;
  std::uint32_t number = 0, width = 0;
  switch (property & 0xFFFF) {
    case kPropertyVersion:
      number = 23;
      width = 2;
      break;
    case kPropertyReserved5:
      number = 0;
      width = 4;
      break;
    case kPropertyFieldCount: {
      const TEngineResult result = Run([&] { number = static_cast<std::uint32_t>(handle->FieldCount()); });
      if (result != engOK) return result;
      // The caller's whole buffer counts as the value; the count fills its low bytes.
      if (capacity == 0) return engInvalidParameter;
      WriteNumber(value, capacity, number, capacity < 4 ? capacity : 4);
      length = capacity;
      return engOK;
    }
    case kPropertyRowsAffected:
      number = static_cast<std::uint32_t>(handle->RowsAffected);
      width = 4;
      break;
    case kPropertyNoRefresh:
      number = handle->NoRefresh ? 1 : 0;
      width = 1;
      break;
    default:
      return engOK;
  }
  if (!WriteNumber(value, capacity, number, width)) return engInvalidParameter;
  length = width;
  return engOK;
}

TEngineResult TmySQLEngine::SetProperty(TNativeDataSet* handle, std::uint32_t property, std::int64_t value) {
  if (!handle) return engInvalidParameter;
  switch (property & 0xFFFF) {
    case kPropertyRowsAffected:
      handle->PositionState = psAfterChange;
      break;
    case kPropertyNoRefresh:
      handle->NoRefresh = value == 1;
      break;
    case kPropertyOpenMode:
      handle->OpenMode = value == 1 ? omReadWrite : omReadOnly;
      break;
    default:
      // Update mode, auto-generated values and the like: the key rule decides every WHERE.
      break;
  }
  return engOK;
}

std::int32_t TmySQLEngine::GetIntProperty(TNativeDataSet* handle, std::uint32_t property) {
  std::int32_t number = 0;
  std::uint32_t length = 0;
  if (GetProperty(handle, property, &number, sizeof number, length) != engOK) return 0;
  return number;
}

bool TmySQLEngine::SetIntProperty(TNativeDataSet* handle, std::uint32_t property, std::int32_t value) {
  return SetProperty(handle, property, std::llabs(static_cast<long long>(value))) == engOK;
}
