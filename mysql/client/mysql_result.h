// TMysqlResult: the rows of one result set, either all held in memory (stored)
// or fetched from the server one row per request (streamed), with a cursor
// over them and the descriptions of their columns.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "mysql/client/mysql_field.h"
#include "mysql/client/row_arena.h"
#include "mysql/client/row_values.h"

class TMysqlClient;

class TMysqlResult {
 public:
  ~TMysqlResult();
  TMysqlResult(const TMysqlResult&) = delete;
  TMysqlResult& operator=(const TMysqlResult&) = delete;

  // --- Columns ---
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  // The column's description; nullptr outside 0 .. FieldCount() - 1.
  TMysqlField* FieldAt(int index);
  const TMysqlField* FieldAt(int index) const;
  // Index of the first column of that name, or -1 (also for an empty name).
  // Without case sensitivity ASCII letters compare upper-cased.
  int FieldIndex(std::string_view name, bool caseSensitive) const;
  TMysqlField* FieldByName(std::string_view name, bool caseSensitive) {
    return FieldAt(FieldIndex(name, caseSensitive));
  }

  // --- Values of the current row ---
  // Zero-terminated value text; nullptr for NULL, a column out of range or
  // no current row. Values may hold zero bytes: LengthAt gives their size.
  const char* ValueAt(int column) const { return current_.ValueAt(column); }
  std::uint32_t LengthAt(int column) const { return current_.LengthAt(column); }
  // Per column, the value's length + 1, or 0 for NULL.
  const std::uint32_t* Lengths() const;

  // --- Moving ---
  // Each answers or sets Eof and Bof as the row cursor of the engine expects:
  // Eof after moving past the last row, Bof at the first row or before it.
  bool First();
  void Next();
  bool Prior();
  void Last();
  // Stored results only; a row outside 0 .. RowCount() - 1 changes nothing.
  void Seek(std::int64_t row);

  // Stored: all rows; streamed: rows fetched so far.
  std::int64_t RowCount() const { return rowCount_; }
  std::int64_t RecNo() const { return recNo_; }
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  bool Stored() const { return stored_; }
  // Streamed: 0 while more rows may follow, 1 at the end, -1 after an error
  // or when the client went away. Stored: 1.
  int State() const { return state_; }

  // Stored rows in arrival order (empty for a streamed result). Rows may
  // exchange their values; later moves see the values in their new places.
  std::span<TMysqlRow> RowList() { return rows_; }
  std::span<const TMysqlRow> RowList() const { return rows_; }

 private:
  friend class TMysqlClient;

  TMysqlResult(TMysqlClient* client, bool stored, std::vector<TMysqlField> fields);

  // The client closed: the stream cannot go on.
  void DetachClient() { client_ = nullptr; }
  void MakeCurrent(std::int64_t row);
  // Streamed: 0 a row was read, 1 the end was reached, -1 an error.
  int ReadOneRow();
  // Hands the connection back to its client once the stream has ended.
  void EndStream();

  std::vector<TMysqlField> fields_;
  TMysqlClient* client_ = nullptr;  // streamed only, while rows remain
  bool stored_ = false;
  mutable std::vector<std::uint32_t> lengths_;
  std::vector<std::uint32_t> rowBuffer_;  // streamed: the current row
  TRowArena arena_;                       // stored: every row's values
  std::vector<TMysqlRow> rows_;
  TRowValues current_;
  std::int64_t rowCount_ = 0;
  std::int64_t recNo_ = -1;
  bool eof_ = false;
  bool bof_ = true;
  int state_ = 0;
};
