/*
 * Maps engine result codes to fixed texts, builds the engine's internal exception and the public
 * database errors, and converts between the two. An EmySQLException caught in the engine becomes a
 * code through ExceptionToResult, which also fills a TEngineLastError. CheckResult then turns a
 * non-zero code and that record into an EmySQLDatabaseError whose message is built from them.
 */
#include "mysql/engine/engine_errors.h"

#include <stdexcept>

namespace {

constexpr std::size_t kMaxErrorText = 255;

}  // namespace

std::string EngineResultText(TEngineResult code) {
  switch (code) {
    case engAtBeginOfTable: return "At beginning of table.";
    case engAtEndOfTable: return "At end of table.";
    case engRecordChangedOrDeleted: return "Record was changed or deleted by another user.";
    case engNoCurrentRecord: return "No current record.";
    case engRecordNotFound: return "Could not find record.";
    case engEndOfBlob: return "End of BLOB.";
    case engInvalidParameter: return "Invalid parameter.";
    case engInvalidHandle: return "Invalid handle to the function.";
    case engNoSuchIndex: return "Index does not exist.";
    case engInvalidBlobOffset: return "Invalid offset into the BLOB.";
    case engInvalidRecordStructure: return "Invalid record structure.";
    case engNoSuchTable: return "Table does not exist.";
    case engInvalidFilter: return "Filter handle is invalid.";
    case engInsufficientRights: return "Insufficient table rights for operation. Password required.";
    case engNotABlob: return "Field is not a BLOB.";
    case engTableReadOnly: return "Table is read only.";
    case engNoAssociatedIndex: return "No associated index.";
    case engQueryEmpty: return "Query string is empty.";
    case engNotSupported: return "Capability not supported.";
    case engUpdateAborted: return "Update aborted.";
    default: return "Unknown error";
  }
}

EmySQLException::EmySQLException(TEngineResult code)
    : EAbort(std::string()), ErrorCode(code), EngineOnly(true) {}

EmySQLException::EmySQLException(TEngineResult code, std::string_view text)
    : EAbort(std::string()),
      ErrorCode(code),
      EngineOnly(true),
      ErrorText(text.substr(0, kMaxErrorText)) {}

// Not marked engine-only, so ExceptionToResult reports it as code 1001 with its native number.
EmySQLException::EmySQLException(TNativeConnect* connection, std::uint16_t nativeError,
                                 const std::string& nativeMessage, std::string_view text)
    : EAbort(nativeMessage),
      Connection(connection),
      NativeError(nativeError),
      ErrorCode(engNativeError),
      ErrorText(text) {}

namespace {

std::string DatabaseErrorMessage(TEngineResult code, const TEngineLastError& lastError) {
  // The native number is shown only when it is positive and a text exists. Otherwise the engine
  // code is shown: code 8706 gives "DBI Error Code: (8706)", then the last text, then "At end of
  // table.".
  if (!lastError.LastErrorText.empty() && lastError.LastNativeError > 0) {
    return "MySQL Error Code: (" + std::to_string(lastError.LastNativeError) + ")\r\n" +
           lastError.LastErrorText;
  }
  return "DBI Error Code: (" + std::to_string(code) + ")\r\n" + lastError.LastErrorText + " \r\n" +
         EngineResultText(code);
}

}  // namespace

// NativeError follows the same rule as the message, so it is 0 whenever the message shows the
// engine code.
EmySQLDatabaseError::EmySQLDatabaseError(TEngineResult code, const TEngineLastError& lastError)
    : EMySQLAccessException(DatabaseErrorMessage(code, lastError)),
      ErrorCode(code),
      NativeError(!lastError.LastErrorText.empty() && lastError.LastNativeError > 0
                      ? lastError.LastNativeError
                      : 0) {}

ENoResultSet::ENoResultSet(std::int32_t resultSetNo)
    : EMySQLAccessException("Error creating cursor handle (MultiResultsetNo=" +
                            std::to_string(resultSetNo) + ")"),
      ResultSetNo(resultSetNo) {}

TEngineResult ExceptionToResult(const std::exception_ptr& error, TEngineLastError& lastError) {
  if (!error) throw std::logic_error("ExceptionToResult called without an exception");
  try {
    // Only EmySQLException is caught here; any other exception leaves unchanged.
    std::rethrow_exception(error);
  } catch (const EmySQLException& e) {
    TEngineResult result;
    if (e.EngineOnly) {
      result = e.ErrorCode;
      // Resetting the native number keeps an older one from showing in the next message.
      lastError.LastNativeError = 0;
    } else {
      result = engNativeError;
      lastError.LastNativeError = e.NativeError;
    }
    // The text replaces the previous one for both kinds, even when it is empty.
    lastError.LastErrorText = e.ErrorText;
    return result;
  }
}

TEngineResult ExceptionToResult(TEngineLastError& lastError) {
  return ExceptionToResult(std::current_exception(), lastError);
}

void CheckResult(TEngineResult code, const TEngineLastError& lastError) {
  if (code != engOK) RaiseEngineError(code, lastError);
}

void RaiseEngineError(TEngineResult code, const TEngineLastError& lastError) {
  throw EmySQLDatabaseError(code, lastError);
}
