/*
 * Converts Windows-1252 byte strings to and from QString by way of UTF-32. It also tests whether
 * characters fit Windows-1252, going by whether the byte lookup answers zero or more.
 */
#include "widgets/ansi_edge.h"

#include <QList>

#include "platform/ansi_text.h"

QString AnsiToQString(std::string_view ansi) {
  const std::u32string wide = AnsiToUnicode(ansi);
  return QString::fromUcs4(wide.data(), static_cast<qsizetype>(wide.size()));
}

std::string QStringToAnsi(const QString& text) {
  const QList<uint> wide = text.toUcs4();
  std::u32string chars(wide.begin(), wide.end());
  return UnicodeToAnsi(chars);
}

bool AnsiHolds(char32_t character) { return AnsiByteOf(character) >= 0; }

bool AnsiHoldsAll(const QString& text) {
  for (uint c : text.toUcs4())
    if (!AnsiHolds(c)) return false;
  return true;
}
