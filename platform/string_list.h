// TStringList: an ordered list of text lines with Name=Value access (names compared
// ignoring letter case) and notifications around every change.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TStringList {
 public:
  TStringList() = default;
  // Copies the lines only; the notification handlers stay with their list.
  TStringList(const TStringList& other);
  // Same as Assign.
  TStringList& operator=(const TStringList& other);

  int Count() const { return static_cast<int>(lines_.size()); }
  // Index errors raise EListError.
  const std::string& operator[](int index) const;
  void Put(int index, std::string line);

  int Add(std::string line);
  void Insert(int index, std::string line);
  void Delete(int index);
  void Clear();
  // Replaces the lines by those of another list.
  void Assign(const TStringList& other);

  // Position of a line equal to the text ignoring letter case, or -1.
  int IndexOf(std::string_view line) const;

  // A line's name is the text before its first "="; lines without "=" have none.
  int IndexOfName(std::string_view name) const;
  std::string Names(int index) const;
  std::string ValueFromIndex(int index) const;
  // The value after "=" of the named line, empty when there is none.
  std::string Values(std::string_view name) const;
  // Replaces the value of the named line, or appends Name=Value; an empty value is kept.
  void SetValue(std::string_view name, std::string_view value);

  // Every line followed by a line break.
  std::string Text() const;
  // Splits at CR LF, CR or LF; a final line break adds no empty line.
  void SetText(std::string_view text);

  const std::vector<std::string>& Lines() const { return lines_; }

  // Called before a change (may throw to refuse it) and after it.
  std::function<void()> OnChanging;
  std::function<void()> OnChange;

  static constexpr std::string_view LineBreak = "\n";

 private:
  void Changing() const;
  void Changed() const;
  void CheckIndex(int index, int limit) const;

  std::vector<std::string> lines_;
};
