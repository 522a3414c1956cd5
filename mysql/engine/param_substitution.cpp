/*
 * Turns statement text that holds :name markers into text that can be run. The tokenizer walks the
 * text, and each lone ":" token takes the name that follows it, written plain, quoted or
 * bracketed. That name is looked up among the parameters, ignoring letter case, and the
 * parameter's SQL literal is written in its place. ParamLiteral picks the literal by the runtime
 * type of the parameter's value; the declared data type only chooses between date, time and
 * date-time formats.
 */
#include "mysql/engine/param_substitution.h"

#include "mysql/client/escape_string.h"
#include "mysql/engine/sql_values.h"
#include "mysql/engine/text_tokenizer.h"
#include "platform/text_case.h"

// The first parameter with a matching name wins, so a duplicate name always resolves to the
// earlier entry.
const TSQLParam* FindParam(const TSQLParams& params, std::string_view name) {
  for (const TSQLParam& param : params) {
    if (SameText(param.Name, name)) return &param;
  }
  return nullptr;
}

namespace {

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

TSQLDateTimeKind DateKindOf(TParamDataType type) {
  switch (type) {
    case TParamDataType::ftDate: return TSQLDateTimeKind::Date;
    case TParamDataType::ftTime: return TSQLDateTimeKind::Time;
    // Other types carrying a date keep both parts rather than losing one.
    default: return TSQLDateTimeKind::DateTime;
  }
}

// The name after ":" without one surrounding pair of brackets or quotes; an unclosed pair
// loses only its opening character.
std::string UnwrapName(std::string_view name) {
  // Examples: `abc` gives abc, 'abc gives abc, and "abc' gives abc' because the closing character
  // must match the opening one.
  if (name.empty()) return {};
  const char open = name.front();
  if (open != '"' && open != '\'' && open != '`') return std::string(name);
  name.remove_prefix(1);
  if (!name.empty() && name.back() == open) name.remove_suffix(1);
  return std::string(name);
}

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::string ParamLiteral(const TSQLParam& param, TEscapeMode escape) {
  const TVariant& value = param.Value;
  switch (value.Type()) {
    case TVariantType::Empty:
    case TVariantType::Null:
      return "NULL";
    case TVariantType::Int64:
    case TVariantType::UInt64:
      // Integers go out unquoted as their decimal text.
      return value.AsString();
    case TVariantType::Double:
      return FloatLiteralToSQL(value.AsDouble());
    case TVariantType::DateTime:
      return Quoted(FormatSQLDateTime(DateKindOf(param.DataType), value.AsDateTime()));
    case TVariantType::Boolean:
      return value.AsBoolean() ? "'Y'" : "'N'";
    default:
      // Strings and every other variant type are escaped for the connection's mode, then wrapped
      // in single quotes.
      return Quoted(EscapeString(value.AsString(), escape));
  }
}

std::string SubstituteParams(std::string_view text, const TSQLParams& params, TEscapeMode escape) {
  std::string output;
  std::string_view rest = text;
  for (;;) {
    // A blank or tab before the next token is kept as a single space, but never before the first
    // output, so leading spacing is dropped.
    if (!output.empty() && !rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) output += ' ';
    const std::string_view token = NextTextToken(rest);
    if (token.empty()) break;
    if (token != ":") {
      output += token;
      continue;
    }
    const std::string_view nameToken = NextTextToken(rest);
    std::string name;
    if (nameToken == "[") {
      // The tokenizer splits a bracketed name; it runs to the closing bracket.
      const std::size_t close = rest.find(']');
      if (close != std::string_view::npos) {
        name = std::string(rest.substr(0, close));
        rest.remove_prefix(close + 1);
      } else {
        name = std::string(NextTextToken(rest));
      }
    } else {
      name = UnwrapName(nameToken);
    }
    // An unknown name writes nothing, so the marker and its colon vanish from the output.
    if (const TSQLParam* param = FindParam(params, name)) output += ParamLiteral(*param, escape);
  }
  return Trimmed(output);
}
