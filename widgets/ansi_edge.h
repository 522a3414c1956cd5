// Where text crosses between the program (Windows-1252 bytes) and the toolkit (Unicode QString).
#pragma once

#include <QChar>
#include <QString>

#include <string>
#include <string_view>

QString AnsiToQString(std::string_view ansi);
// Characters Windows-1252 lacks become "?"; the edit boxes refuse them before they get this far.
std::string QStringToAnsi(const QString& text);

// Whether Windows-1252 holds the character (a lone surrogate half never fits).
bool AnsiHolds(char32_t character);
bool AnsiHoldsAll(const QString& text);
