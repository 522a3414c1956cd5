/*
 * Tests the engine's error layer: the fixed text of each result code, and the EmySQLException
 * constructors. It covers ExceptionToResult, which turns a caught engine exception into a code and
 * updates TEngineLastError, and EmySQLDatabaseError, which builds the message the user sees. It
 * also covers CheckResult, which raises that error for failures, and ENoResultSet. RunAsFacade
 * repeats the try/catch wrapped around each operation: success returns engOK, and any exception
 * goes to ExceptionToResult. ExceptionToResult receives no exception argument, so it is called
 * inside the catch(...) block while the exception is still being handled.
 */
#include "mysql/engine/engine_errors.h"

#include <gtest/gtest.h>

#include <new>
#include <type_traits>

namespace {

// Any code not in the table gives "Unknown error", including engNativeError and arbitrary values
// such as 1 and 65535.
TEST(EngineResultText, GivesTheFixedTextOfEveryCode) {
  const std::pair<TEngineResult, const char*> cases[] = {
      {engAtBeginOfTable, "At beginning of table."},
      {engAtEndOfTable, "At end of table."},
      {engNoCurrentRecord, "No current record."},
      {engRecordNotFound, "Could not find record."},
      {engEndOfBlob, "End of BLOB."},
      {engInvalidParameter, "Invalid parameter."},
      {engInvalidHandle, "Invalid handle to the function."},
      {engNoSuchIndex, "Index does not exist."},
      {engInvalidBlobOffset, "Invalid offset into the BLOB."},
      {engInvalidRecordStructure, "Invalid record structure."},
      {engNoSuchTable, "Table does not exist."},
      {engInvalidFilter, "Filter handle is invalid."},
      {engInsufficientRights, "Insufficient table rights for operation. Password required."},
      {engNotABlob, "Field is not a BLOB."},
      {engTableReadOnly, "Table is read only."},
      {engNoAssociatedIndex, "No associated index."},
      {engQueryEmpty, "Query string is empty."},
      {engNotSupported, "Capability not supported."},
      {engUpdateAborted, "Update aborted."},
      {engNativeError, "Unknown error"},
      {1, "Unknown error"},
      {65535, "Unknown error"},
  };
  for (const auto& [code, text] : cases) {
    SCOPED_TRACE(code);
    EXPECT_EQ(EngineResultText(code), text);
  }
  // The numeric values are pinned because the database message shows them in decimal: 0x2202 is
  // 8706 and 0x2728 is 10024.
  EXPECT_EQ(engAtEndOfTable, 0x2202);
  EXPECT_EQ(engNoSuchTable, 0x2728);
  EXPECT_EQ(engUpdateAborted, 0x3306);
}

TEST(EmySQLException, ConstructorsFillTheFieldsTheFacadeReads) {
  const EmySQLException plain(engAtEndOfTable);
  EXPECT_EQ(plain.ErrorCode, engAtEndOfTable);
  // An engine-only exception carries no connection, empty text and an empty what().
  EXPECT_TRUE(plain.EngineOnly);
  EXPECT_EQ(plain.ErrorText, "");
  EXPECT_STREQ(plain.what(), "");
  EXPECT_EQ(plain.Connection, nullptr);

  const EmySQLException withText(engNoSuchTable, "t");
  EXPECT_EQ(withText.ErrorCode, engNoSuchTable);
  EXPECT_TRUE(withText.EngineOnly);
  EXPECT_EQ(withText.ErrorText, "t");

  const EmySQLException longText(engNoSuchTable, std::string(300, 'x'));
  // ErrorText is cut to 255 characters, so 300 x's come back as 255.
  EXPECT_EQ(longText.ErrorText, std::string(255, 'x'));

  auto* connection = reinterpret_cast<TNativeConnect*>(0x10);
  // In the server form, the connection and native number 1062 are kept, ErrorCode becomes
  // engNativeError, EngineOnly is false and what() returns the message.
  const EmySQLException native(connection, 1062, "Duplicate entry '1' for key 'PRIMARY'",
                               "Duplicate entry '1' for key 'PRIMARY'");
  EXPECT_EQ(native.Connection, connection);
  EXPECT_EQ(native.NativeError, 1062);
  EXPECT_EQ(native.ErrorCode, engNativeError);
  EXPECT_FALSE(native.EngineOnly);
  EXPECT_STREQ(native.what(), "Duplicate entry '1' for key 'PRIMARY'");

  // Silent-abort family, so nothing reports it by accident.
  EXPECT_TRUE((std::is_base_of_v<EAbort, EmySQLException>));
}

// What the facade does around every operation.
TEngineResult RunAsFacade(TEngineLastError& lastError, void (*operation)()) {
  // Mirrors the facade: an operation that returns normally reports engOK, and everything thrown is
  // handed to ExceptionToResult from inside the catch.
  try {
    operation();
    return engOK;
  } catch (...) {
    return ExceptionToResult(lastError);
  }
}

// The calls in sequence show how TEngineLastError changes. A server error stores 1062 and "dup",
// and a success changes nothing. An engine error resets the number to 0 and takes its own text,
// and an engine error without text leaves the text empty.
TEST(ExceptionToResult, TurnsEngineExceptionsIntoCodesAndRemembersTheNativeError) {
  TEngineLastError lastError;

  EXPECT_EQ(RunAsFacade(lastError, [] { throw EmySQLException(nullptr, 1062, "dup", "dup"); }),
            engNativeError);
  EXPECT_EQ(lastError.LastNativeError, 1062);
  EXPECT_EQ(lastError.LastErrorText, "dup");

  // A success leaves the last error alone.
  EXPECT_EQ(RunAsFacade(lastError, [] {}), engOK);
  EXPECT_EQ(lastError.LastNativeError, 1062);

  // The engine's own error after a server error clears the old number.
  EXPECT_EQ(RunAsFacade(lastError, [] { throw EmySQLException(engNoSuchTable, "t"); }),
            engNoSuchTable);
  EXPECT_EQ(lastError.LastNativeError, 0);
  EXPECT_EQ(lastError.LastErrorText, "t");

  EXPECT_EQ(RunAsFacade(lastError, [] { throw EmySQLException(engAtEndOfTable); }),
            engAtEndOfTable);
  EXPECT_EQ(lastError.LastErrorText, "");
}

// Only EmySQLException is converted. EConvertError and std::bad_alloc leave RunAsFacade as thrown,
// and lastError keeps 7 and "old".
TEST(ExceptionToResult, LetsOtherExceptionsPassUnchanged) {
  TEngineLastError lastError{7, "old"};
  try {
    RunAsFacade(lastError, [] { throw EConvertError("Invalid argument to date encode"); });
    FAIL() << "the conversion error was swallowed";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Invalid argument to date encode");
  }
  EXPECT_THROW(RunAsFacade(lastError, [] { throw std::bad_alloc(); }), std::bad_alloc);
  EXPECT_EQ(lastError.LastNativeError, 7);
  EXPECT_EQ(lastError.LastErrorText, "old");
}

// The server form "MySQL Error Code: (n)\r\ntext" is used only when the last error has both a
// nonzero number and text, and only then is NativeError set. Otherwise the DBI form shows the code
// in decimal, then the text, a space, CRLF and the fixed text; so 2013 with no text, or text with
// no number, both fall back to it with NativeError 0.
TEST(EmySQLDatabaseError, MessageTakesTheServerFormOrTheEngineForm) {
  struct Case {
    TEngineResult code;
    TEngineLastError lastError;
    const char* message;
    std::int32_t nativeError;
  } cases[] = {
      {engNativeError, {1062, "Duplicate entry '7' for key 'PRIMARY'"},
       "MySQL Error Code: (1062)\r\nDuplicate entry '7' for key 'PRIMARY'", 1062},
      {engNoSuchTable, {0, "t"}, "DBI Error Code: (10024)\r\nt \r\nTable does not exist.", 0},
      {engAtEndOfTable, {0, ""}, "DBI Error Code: (8706)\r\n \r\nAt end of table.", 0},
      // A client-side failure without a number.
      {engNativeError, {0, "Error load SSL Library"},
       "DBI Error Code: (1001)\r\nError load SSL Library \r\nUnknown error", 0},
      // A number without text is not shown as a server error either.
      {engNativeError, {2013, ""}, "DBI Error Code: (1001)\r\n \r\nUnknown error", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const EmySQLDatabaseError error(c.code, c.lastError);
    EXPECT_EQ(std::string(error.what()), c.message);
    EXPECT_EQ(error.ErrorCode, c.code);
    EXPECT_EQ(error.NativeError, c.nativeError);
  }
}

// engOK raises nothing, while a failure throws EmySQLDatabaseError, caught here as EDatabaseError
// and cast back to check its code and message.
TEST(CheckResult, RaisesTheDatabaseErrorForFailuresOnly) {
  const TEngineLastError lastError{0, "t"};
  EXPECT_NO_THROW(CheckResult(engOK, lastError));
  try {
    CheckResult(engNoSuchTable, lastError);
    FAIL();
  } catch (const EDatabaseError& e) {  // reachable through the platform's base class
    const auto& error = dynamic_cast<const EmySQLDatabaseError&>(e);
    EXPECT_EQ(error.ErrorCode, engNoSuchTable);
    EXPECT_STREQ(e.what(), "DBI Error Code: (10024)\r\nt \r\nTable does not exist.");
  }
}

// The number passed in appears both in the message and as ResultSetNo.
TEST(ENoResultSet, NamesTheRequestedResultSet) {
  const ENoResultSet error(2);
  EXPECT_STREQ(error.what(), "Error creating cursor handle (MultiResultsetNo=2)");
  EXPECT_EQ(error.ResultSetNo, 2);
  EXPECT_TRUE((std::is_base_of_v<EMySQLAccessException, ENoResultSet>));
}

}  // namespace
