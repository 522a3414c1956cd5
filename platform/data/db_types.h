// The small vocabulary of the dataset framework: field types, dataset states, data events,
// fetch modes and outcomes, option sets, and the error helpers that format its messages.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db_errors.h"

enum TFieldType : std::uint8_t {
  ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD, ftDate, ftTime,
  ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle,
  ftTypedBinary, ftCursor, ftFixedChar, ftWideString, ftLargeint, ftADT, ftArray, ftReference, ftDataSet,
  ftOraBlob, ftOraClob, ftVariant, ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd
};

// Active() in TDataSet treats both dsInactive and dsOpening as closed, so a dataset that is part
// way through opening reports itself as inactive.
enum TDataSetState : std::uint8_t {
  dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, dsNewValue, dsOldValue, dsCurValue,
  dsBlockRead, dsInternalCalc, dsOpening
};

// These events are broadcast through TDataSet::DataEvent with an integer info, and the TField*
// overload passes the field's address in that integer.
enum TDataEvent : std::uint8_t {
  deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange, deUpdateRecord, deUpdateState,
  deCheckBrowseMode, dePropertyChange, deFieldListChange, deFocusControl, deParentScroll, deConnectChange
};

enum TGetMode : std::uint8_t { gmCurrent, gmNext, gmPrior };
enum TGetResult : std::uint8_t { grOK, grBOF, grEOF, grError };
enum TBookmarkFlag : std::uint8_t { bfCurrent, bfBOF, bfEOF, bfInserted };
enum TUpdateKind : std::uint8_t { ukModify, ukInsert, ukDelete };
enum TUpdateStatus : std::uint8_t { usUnmodified, usModified, usInserted, usDeleted };
enum TFieldKind : std::uint8_t { fkData, fkCalculated, fkLookup, fkInternalCalc };
enum TDataAction : std::uint8_t { daFail, daAbort, daRetry };
enum TBlobStreamMode : std::uint8_t { bmRead, bmWrite, bmReadWrite };
enum TUpdateMode : std::uint8_t { upWhereAll, upWhereChanged, upWhereKeyOnly };

enum TResyncModeItem : std::uint8_t { rmExact, rmCenter };
enum TFieldAttribute : std::uint8_t { faHiddenCol, faReadonly, faRequired, faLink, faUnNamed, faFixed };
enum TIndexOption : std::uint8_t {
  ixPrimary, ixUnique, ixDescending, ixCaseInsensitive, ixExpression, ixNonMaintained
};
enum TFilterOption : std::uint8_t { foCaseInsensitive, foNoPartialCompare };
enum TLocateOption : std::uint8_t { loCaseInsensitive, loPartialKey };

// A set over a small enumeration, one bit an element.
template <typename E>
class TSet {
 public:
  // The default set holds no elements, so Empty() is true and Bits() is zero.
  constexpr TSet() = default;
  // Duplicates do no harm: {rmCenter, rmCenter} sets bit 1 once and equals {rmCenter}.
  constexpr TSet(std::initializer_list<E> items) {
    for (E e : items) Include(e);
  }
  // Shifts the element's bit down to position 0. An element's bit index is its enumerator value,
  // which must stay below 32, the width of bits_.
  constexpr bool Contains(E e) const { return (bits_ >> static_cast<unsigned>(e)) & 1u; }
  constexpr TSet& Include(E e) {
    // Setting a bit that is already present changes nothing. For example, Include(ixUnique) on an
    // empty set gives Bits() == 0x2, and Include(faRequired) gives 0x4.
    bits_ |= std::uint32_t{1} << static_cast<unsigned>(e);
    return *this;
  }
  constexpr TSet& Exclude(E e) {
    // Clears the bit, so excluding an element that is absent leaves the set as it was. It returns
    // *this so that calls chain, as in s.Include(a).Exclude(b).
    bits_ &= ~(std::uint32_t{1} << static_cast<unsigned>(e));
    return *this;
  }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr std::uint32_t Bits() const { return bits_; }
  // The defaulted equality compares bits_, so two sets are equal exactly when they hold the same
  // elements, whatever order they were built in.
  friend constexpr bool operator==(TSet, TSet) = default;

 private:
  std::uint32_t bits_ = 0;
};

using TResyncMode = TSet<TResyncModeItem>;
using TFieldAttributes = TSet<TFieldAttribute>;
using TIndexOptions = TSet<TIndexOption>;
using TFilterOptions = TSet<TFilterOption>;
using TLocateOptions = TSet<TLocateOption>;

// A record position handed out by a dataset; its bytes mean something to that dataset only.
using TBookmark = std::vector<std::uint8_t>;
using TRecordBuffer = std::uint8_t*;

// The states in which field values may be written.
inline bool IsWriteState(TDataSetState s) {
  // True for the editing states and for the short-lived states that fill values (calc fields,
  // filter, new value, internal calc); dsBrowse, dsOldValue, dsCurValue, dsBlockRead, dsOpening
  // and dsInactive answer false.
  return s == dsEdit || s == dsInsert || s == dsSetKey || s == dsCalcFields || s == dsFilter || s == dsNewValue ||
         s == dsInternalCalc;
}
// A narrower test that accepts only dsEdit, dsInsert and dsSetKey, leaving out the calculation and
// filter states that IsWriteState also accepts.
inline bool IsEditState(TDataSetState s) { return s == dsEdit || s == dsInsert || s == dsSetKey; }

// printf-like substitution of %s and %d (each consumes the next argument in order), "%%" for %.
std::string FormatMessage(std::string_view pattern, std::initializer_list<std::string_view> args);

// Raises EDatabaseError; with a component name the message reads "name: message".
[[noreturn]] void DatabaseError(const std::string& message, std::string_view componentName = {});

// Messages of the framework itself.
namespace DataMessages {
// These are patterns for FormatMessage: pass one string for each %s or %d in order, because a
// placeholder with no argument left simply disappears.
inline constexpr std::string_view NotEditing = "Dataset not in edit or insert mode";
inline constexpr std::string_view DataSetClosed = "Cannot perform this operation on a closed dataset";
inline constexpr std::string_view DataSetOpen = "Cannot perform this operation on an open dataset";
inline constexpr std::string_view DataSetEmpty = "Cannot perform this operation on an empty dataset";
inline constexpr std::string_view DataSetReadOnly = "Cannot modify a read-only dataset";
// For example, FormatMessage(FieldNotFound, {"Qty"}) yields "Field 'Qty' not found".
inline constexpr std::string_view FieldNotFound = "Field '%s' not found";
inline constexpr std::string_view FieldRequired = "Field '%s' must have a value";
inline constexpr std::string_view FieldReadOnly = "Field '%s' cannot be modified";
// Takes three arguments: the field name, the actual length and the limit. All three are passed as
// already formatted strings, because %d inserts its argument unchanged.
inline constexpr std::string_view FieldTooLong = "Value of field '%s' is too long: %d characters, at most %d";
// Takes four arguments in order: the rejected value, the field name, then the lower and the upper
// bound.
inline constexpr std::string_view FieldRangeError = "%s is not a valid value for field '%s'. The allowed range is %s to %s";
inline constexpr std::string_view InvalidValue = "'%s' is not a valid value for field '%s'";
inline constexpr std::string_view RecordNotFound = "Record not found";
inline constexpr std::string_view CircularDataLink = "Circular datalinks are not allowed";
inline constexpr std::string_view IndexNotFound = "Index '%s' not found";
inline constexpr std::string_view NoIndexForFields = "No index for fields '%s'";
inline constexpr std::string_view ParameterNotFound = "Parameter '%s' not found";
inline constexpr std::string_view FieldTypeNotSupported = "Field '%s' is of an unsupported type";
inline constexpr std::string_view NotBlobField = "Field '%s' is not a blob field";
inline constexpr std::string_view StreamReadError = "Stream read error";
inline constexpr std::string_view StreamWriteError = "Stream write error";
}  // namespace DataMessages
