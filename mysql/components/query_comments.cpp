/*
 * Strips the chosen comment forms from a query text by walking it one segment at a time. Each step
 * reads one quoted literal, one comment or one code character, and copies that segment to the
 * result unless its form is selected for removal. Quoted literals are consumed whole, so comment
 * markers inside them never count as comments.
 */
#include "mysql/components/query_comments.h"

#include <algorithm>

#include "platform/data/param_parser.h"

namespace {

enum class TSegmentKind { Code, Quoted, MinusMinus, Sharp, Block, UnclosedBlock };

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// Reads one segment starting at pos: a quoted literal, a comment, or one character of code.
TSegmentKind NextSegment(std::string_view text, std::size_t pos, std::size_t& end) {
  const char c = text[pos];
  // Reading past the end gives '\0', so a lone '-' or '/' at the end stays plain code.
  const auto at = [&](std::size_t i) { return i < text.size() ? text[i] : '\0'; };
  if (IsSQLQuote(c)) {
    end = SkipSQLQuoted(text, pos);
    return TSegmentKind::Quoted;
  }
  // Only "--" followed by a space opens a comment; "a--b" stays code.
  const bool minusMinus = c == '-' && at(pos + 1) == '-' && at(pos + 2) == ' ';
  if (minusMinus || c == '#') {
    std::size_t i = pos;
    while (i < text.size() && !IsLineBreak(text[i])) ++i;
    end = i;
    return minusMinus ? TSegmentKind::MinusMinus : TSegmentKind::Sharp;
  }
  if (c == '/' && at(pos + 1) == '*') {
    const std::size_t close = text.find("*/", pos + 2);
    if (close == std::string_view::npos) {
      // An unclosed block takes the rest of the text as one segment.
      end = text.size();
      return TSegmentKind::UnclosedBlock;
    }
    end = close + 2;
    return TSegmentKind::Block;
  }
  end = pos + 1;
  return TSegmentKind::Code;
}

}  // namespace

std::string RemoveComments(std::string_view text, TmySQLQueryProcessComments forms) {
  const bool slashAsterisk = (forms & ProcessCommentBit(qpcSlashAsterisk)) != 0;
  const bool minusMinus = (forms & ProcessCommentBit(qpcMinusMinus)) != 0;
  const bool sharp = (forms & ProcessCommentBit(qpcSharp)) != 0;
  std::string result;
  result.reserve(text.size());
  bool firstBlockSeen = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = pos;
    const TSegmentKind kind = NextSegment(text, pos, end);
    bool drop = false;
    switch (kind) {
      case TSegmentKind::Block:
      case TSegmentKind::UnclosedBlock:
        // Only the first comment counts; a "/*!" one is executable text for the server.
        if (slashAsterisk && !firstBlockSeen) {
          drop = kind == TSegmentKind::Block && text.substr(pos, 3) != "/*!";
        }
        firstBlockSeen = true;
        break;
      case TSegmentKind::MinusMinus:
        drop = minusMinus;
        break;
      case TSegmentKind::Sharp:
        drop = sharp;
        break;
      default:
        break;
    }
    if (!drop) result.append(text.substr(pos, end - pos));
    pos = end;
  }
  return result;
}
