// How trace texts are put into the shared blocks: control characters spelt out as
// "#$" and two hex digits, and the piece of a long text that fits a block.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Characters below 32 other than line feed and carriage return become "#$" plus their
// code in two upper-case hex digits (a tab is "#$09"); everything else is kept.
std::string EscapeTraceText(std::string_view text);

// The piece of an escaped text a block ends up with when the text is written in pieces
// of at most `piece` bytes, each over the last: the bytes after the last full multiple
// of `piece`, or the last `piece` bytes when the length is an exact multiple.
std::string_view LastTracePiece(std::string_view escaped, std::size_t piece);

// The application title as block 1 can hold it: its first bytes, up to the fixed fields.
std::string_view TitleForBlock(std::string_view escapedTitle);
