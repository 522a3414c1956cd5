// The tokenizer used to substitute parameters into SQL text: words, quoted strings
// and single punctuation characters, taken one at a time from the front of the text.
#pragma once

#include <string>
#include <string_view>

// Removes the next token, and the tabs and spaces before it, from the front of text and
// returns it; empty at the end. A quoted token keeps its quotes and runs to the matching
// quote, a backslash escaping the character after it, or to the end of the text.
std::string NextTextToken(std::string& text);
// The same on a view that is advanced past the token, for long texts.
std::string_view NextTextToken(std::string_view& text);
