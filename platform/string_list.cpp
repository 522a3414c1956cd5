/*
 * Holds the lines in a vector and routes every change through one pattern: check the index first,
 * call Changing, change the vector, call Changed. A handler that throws from OnChanging therefore
 * leaves the list as it was. Name=Value access splits each line at its first "=" and compares
 * names with SameText. Text and SetText join and split the lines with line breaks.
 */
#include "platform/string_list.h"

#include <utility>

#include "platform/db_errors.h"
#include "platform/text_case.h"

// Copies only the vector, so the new list starts with no handlers and no notification fires.
TStringList::TStringList(const TStringList& other) : lines_(other.lines_) {}

TStringList& TStringList::operator=(const TStringList& other) {
  // Goes through Assign, so this list's own handlers fire and stay attached.
  Assign(other);
  return *this;
}

void TStringList::Changing() const {
  if (OnChanging) OnChanging();
}

void TStringList::Changed() const {
  if (OnChange) OnChange();
}

// The limit is exclusive. Insert passes Count() + 1 so that index Count() appends; e.g. inserting
// at 3 into a 3-line list is allowed, 4 raises.
void TStringList::CheckIndex(int index, int limit) const {
  if (index < 0 || index >= limit) {
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  }
}

const std::string& TStringList::operator[](int index) const {
  CheckIndex(index, Count());
  return lines_[index];
}

void TStringList::Put(int index, std::string line) {
  // The index is checked before Changing, so a bad index raises without any notification.
  CheckIndex(index, Count());
  Changing();
  lines_[index] = std::move(line);
  Changed();
}

int TStringList::Add(std::string line) {
  Changing();
  lines_.push_back(std::move(line));
  Changed();
  return Count() - 1;
}

void TStringList::Insert(int index, std::string line) {
  CheckIndex(index, Count() + 1);
  Changing();
  lines_.insert(lines_.begin() + index, std::move(line));
  Changed();
}

void TStringList::Delete(int index) {
  CheckIndex(index, Count());
  Changing();
  lines_.erase(lines_.begin() + index);
  Changed();
}

void TStringList::Clear() {
  // An empty list is left alone with no notifications.
  if (lines_.empty()) return;
  Changing();
  lines_.clear();
  Changed();
}

void TStringList::Assign(const TStringList& other) {
  // Self-assignment returns early, without notifications.
  if (this == &other) return;
  Changing();
  lines_ = other.lines_;
  Changed();
}

int TStringList::IndexOf(std::string_view line) const {
  for (int i = 0; i < Count(); ++i) {
    if (SameText(lines_[i], line)) return i;
  }
  return -1;
}

int TStringList::IndexOfName(std::string_view name) const {
  for (int i = 0; i < Count(); ++i) {
    const std::string_view line = lines_[i];
    // Splits at the first "=", so the name "a" finds "a=b=c", whose value is "b=c".
    const auto separator = line.find('=');
    if (separator != std::string_view::npos && SameText(line.substr(0, separator), name)) return i;
  }
  return -1;
}

std::string TStringList::Names(int index) const {
  const std::string& line = (*this)[index];
  const auto separator = line.find('=');
  // Raises EListError for a bad index through operator[].
  return separator == std::string::npos ? std::string() : line.substr(0, separator);
}

std::string TStringList::ValueFromIndex(int index) const {
  const std::string& line = (*this)[index];
  const auto separator = line.find('=');
  return separator == std::string::npos ? std::string() : line.substr(separator + 1);
}

std::string TStringList::Values(std::string_view name) const {
  const int index = IndexOfName(name);
  // A missing name and an empty value both give "".
  return index < 0 ? std::string() : ValueFromIndex(index);
}

void TStringList::SetValue(std::string_view name, std::string_view value) {
  std::string line;
  line.reserve(name.size() + 1 + value.size());
  line.append(name).append("=").append(value);
  // An existing line is replaced where it stands; a new one goes to the end.
  const int index = IndexOfName(name);
  if (index < 0) {
    Add(std::move(line));
  } else {
    Put(index, std::move(line));
  }
}

// E.g. lines "a" and "b" give "a\nb\n".
std::string TStringList::Text() const {
  std::string text;
  for (const std::string& line : lines_) text.append(line).append(LineBreak);
  return text;
}

// Lines are split into a local vector before Changing, so a refusal leaves the old lines. E.g.
// "a\r\nb\n": the CR at 1 ends "a" and the LF at 2 is skipped with it; the LF at 4 ends "b" and
// start reaches the end, giving two lines. "a\n\nb" gives "a", "" and "b". Empty text gives no
// lines but still notifies.
void TStringList::SetText(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  Changing();
  lines_ = std::move(lines);
  Changed();
}
