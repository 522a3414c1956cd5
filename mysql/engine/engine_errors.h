// Engine result codes and their texts, the engine's internal exception, the public
// data-access exceptions, and the conversions between exceptions and result codes.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "platform/db_errors.h"

using TEngineResult = std::uint16_t;

inline constexpr TEngineResult engOK = 0;
inline constexpr TEngineResult engNativeError = 1001;
inline constexpr TEngineResult engAtBeginOfTable = 8705;
inline constexpr TEngineResult engAtEndOfTable = 8706;
// An UPDATE or DELETE of the current row found no row on the server: it was deleted, or
// its key changed, by another session since it was read.
inline constexpr TEngineResult engRecordChangedOrDeleted = 8708;
inline constexpr TEngineResult engNoCurrentRecord = 8709;
inline constexpr TEngineResult engRecordNotFound = 8710;
inline constexpr TEngineResult engEndOfBlob = 8711;
inline constexpr TEngineResult engInvalidParameter = 9986;
inline constexpr TEngineResult engInvalidHandle = 9990;
inline constexpr TEngineResult engNoSuchIndex = 9997;
inline constexpr TEngineResult engInvalidBlobOffset = 9998;
inline constexpr TEngineResult engInvalidRecordStructure = 10003;
inline constexpr TEngineResult engNoSuchTable = 10024;
inline constexpr TEngineResult engInvalidFilter = 10050;
inline constexpr TEngineResult engInsufficientRights = 10498;
inline constexpr TEngineResult engNotABlob = 10753;
inline constexpr TEngineResult engTableReadOnly = 10763;
inline constexpr TEngineResult engNoAssociatedIndex = 10764;
inline constexpr TEngineResult engQueryEmpty = 11886;
inline constexpr TEngineResult engNotSupported = 12289;
inline constexpr TEngineResult engUpdateAborted = 13062;

// The fixed English text of a code; "Unknown error" for codes without one.
std::string EngineResultText(TEngineResult code);

class TNativeConnect;

// The engine's internal failure; the facade turns it into a result code.
class EmySQLException : public EAbort {
 public:
  // An engine error without text.
  explicit EmySQLException(TEngineResult code);
  // An engine error carrying a text (in practice a table name), cut to 255 characters.
  EmySQLException(TEngineResult code, std::string_view text);
  // A wire-client error pending on a connection: its number and message as the
  // connection reports them (see RaiseNativeError), plus the text for the facade.
  EmySQLException(TNativeConnect* connection, std::uint16_t nativeError,
                  const std::string& nativeMessage, std::string_view text);

  TNativeConnect* Connection = nullptr;
  std::uint16_t NativeError = 0;
  TEngineResult ErrorCode = 0;
  bool EngineOnly = false;
  std::string ErrorText;
};

// Raises the connection's pending wire-client error (number 0 when none is pending).
// A template so this header needs only the connection's declaration; it is
// instantiated where the connection class is complete.
template <typename Connection>
  requires requires(Connection& c) {
    c.GetErrorNumber();
    c.GetErrorText();
  }
[[noreturn]] void RaiseNativeError(Connection& connection, std::string_view text) {
  throw EmySQLException(&connection, static_cast<std::uint16_t>(connection.GetErrorNumber()),
                        connection.GetErrorText(), text);
}

// The outcome of the last failed facade call, kept by the engine object until the next failure.
struct TEngineLastError {
  std::int32_t LastNativeError = 0;
  std::string LastErrorText;
};

// Common base of the data-access library's public exceptions.
class EMySQLAccessException : public EDatabaseError {
 public:
  explicit EMySQLAccessException(const std::string& message) : EDatabaseError(message) {}
};

// A failed engine call as the components report it.
class EmySQLDatabaseError : public EMySQLAccessException {
 public:
  EmySQLDatabaseError(TEngineResult code, const TEngineLastError& lastError);

  TEngineResult ErrorCode = 0;
  std::int32_t NativeError = 0;  // server or client error number; 0 for the engine's own errors
};

// Opening a dataset produced no cursor, e.g. fewer result sets than the one requested.
class ENoResultSet : public EMySQLAccessException {
 public:
  explicit ENoResultSet(std::int32_t resultSetNo);

  std::int32_t ResultSetNo = 0;
};

// Call inside a catch block: turns the engine exception being handled into its result
// code and records its native number and text. Any other exception is rethrown unchanged.
TEngineResult ExceptionToResult(TEngineLastError& lastError);
TEngineResult ExceptionToResult(const std::exception_ptr& error, TEngineLastError& lastError);

// Raises EmySQLDatabaseError for a non-zero code; 0 does nothing.
void CheckResult(TEngineResult code, const TEngineLastError& lastError);
[[noreturn]] void RaiseEngineError(TEngineResult code, const TEngineLastError& lastError);
