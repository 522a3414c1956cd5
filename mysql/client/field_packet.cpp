/*
 * Reads one column description packet into a TMysqlField through a TPacketReader, using either the
 * 4.1 layout or the older one, and then adds the flags the client derives from the column type.
 */
#include "mysql/client/field_packet.h"

#include <optional>
#include <string>
#include <string_view>

#include "mysql/client/wire_format.h"

namespace {

// A NULL value comes back as nullopt; the table and name callers turn it into an empty string.
std::optional<std::string> OptionalText(TPacketReader& in) {
  bool isNull = false;
  std::string_view text = in.LengthCodedString(&isNull);
  if (isNull) return std::nullopt;
  return std::string(text);
}

// A little-endian number held in a length-coded value of at least `bytes`
// bytes; NULL reads as 0. False when the value is shorter.
bool FixedNumber(TPacketReader& in, std::size_t bytes, std::uint32_t& value) {
  bool isNull = false;
  std::string_view raw = in.LengthCodedString(&isNull);
  value = 0;
  // A NULL value counts as 0 but still fails if the reader has run past the packet end.
  if (isNull) return in.ok();
  if (raw.size() < bytes) return false;
  for (std::size_t i = 0; i < bytes; ++i)
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(raw[i])) << (8 * i);
  return in.ok();
}

bool ParseField41(TPacketReader& in, TMysqlField& field) {
  field.catalog = OptionalText(in);
  field.database = OptionalText(in);
  field.table = OptionalText(in).value_or(std::string());
  field.physicalTable = OptionalText(in);
  field.name = OptionalText(in).value_or(std::string());
  field.physicalName = OptionalText(in);
  bool isNull = false;
  std::string_view block = in.LengthCodedString(&isNull);
  if (!in.ok()) return false;
  // A NULL numeric block still succeeds and leaves the numbers at the zeros set by
  // ParseFieldPacket.
  if (isNull) return true;
  // A separate reader over the block means a short block is caught by numbers.ok() alone.
  TPacketReader numbers(reinterpret_cast<const unsigned char*>(block.data()), block.size());
  field.charsetNumber = numbers.UInt16();
  field.length = numbers.UInt32();
  field.type = numbers.Byte();
  field.flags = numbers.UInt16();
  field.decimals = numbers.Byte();
  return numbers.ok();
}

bool ParseFieldOld(TPacketReader& in, bool longFlags, TMysqlField& field) {
  field.table = OptionalText(in).value_or(std::string());
  field.name = OptionalText(in).value_or(std::string());
  std::uint32_t type = 0;
  if (!FixedNumber(in, 3, field.length) || !FixedNumber(in, 1, type)) return false;
  field.type = static_cast<std::uint8_t>(type);
  std::uint32_t flagsAndDecimals = 0;
  const std::size_t flagBytes = longFlags ? 2 : 1;
  // Flags and decimals share one value: with long flags, the bytes 0x03 0x00 0x02 give flags 3 and
  // decimals 2; otherwise two bytes give flags from the first and decimals from the second.
  if (!FixedNumber(in, flagBytes + 1, flagsAndDecimals)) return false;
  field.flags = flagsAndDecimals & (longFlags ? 0xFFFFu : 0xFFu);
  field.decimals = flagsAndDecimals >> (8 * flagBytes);
  return true;
}

}  // namespace

bool ParseFieldPacket(const unsigned char* packet, std::size_t length, bool protocol41, bool longFlags,
                      TMysqlField& field) {
  // The field is reset so that nothing from an earlier packet survives a shorter layout.
  field = TMysqlField{};
  TPacketReader in(packet, length);
  if (!(protocol41 ? ParseField41(in, field) : ParseFieldOld(in, longFlags, field))) return false;
  AddClientFieldFlags(field);
  return true;
}

void AddClientFieldFlags(TMysqlField& field) {
  const std::uint8_t type = field.type;
  // Types up to INT24 count as numeric, except TIMESTAMPs whose length is neither 14 nor 8; YEAR
  // counts as numeric too.
  if ((type <= FIELD_TYPE_INT24 && (type != FIELD_TYPE_TIMESTAMP || field.length == 14 || field.length == 8)) ||
      type == FIELD_TYPE_YEAR)
    field.flags |= NUM_FLAG;
  if (type == FIELD_TYPE_BIT) field.flags |= UNSIGNED_FLAG;
}
