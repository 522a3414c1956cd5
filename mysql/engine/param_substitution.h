// Substitution of :name parameters into statement text: each parameter's value is written
// as an SQL literal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "mysql/client/escape_string.h"
#include "platform/variant.h"

// The data types that decide how a parameter is written.
enum class TParamDataType { ftUnknown, ftString, ftInteger, ftFloat, ftBoolean, ftDate, ftTime, ftDateTime, ftBlob };

struct TSQLParam {
  std::string Name;
  TParamDataType DataType = TParamDataType::ftUnknown;
  TVariant Value;
};

using TSQLParams = std::vector<TSQLParam>;

// The parameter of that name (letter case ignored), or nullptr.
const TSQLParam* FindParam(const TSQLParams& params, std::string_view name);

// The literal of a parameter: NULL for no value, numbers as they are ("." for fractions),
// dates and times quoted in the server's formats by data type, Booleans 'Y' or 'N',
// anything else escaped for the connection's mode and quoted.
std::string ParamLiteral(const TSQLParam& param, TEscapeMode escape);

// Rebuilds the text token by token: runs of blanks become one space, ":name" becomes the
// parameter's literal and disappears with its colon when there is no such parameter.
// The result is trimmed.
std::string SubstituteParams(std::string_view text, const TSQLParams& params, TEscapeMode escape);
