// LIKE-style matching of a value against a pattern with an any-run and a one-character wildcard.
#pragma once

#include <string_view>

// True when the whole value matches the whole pattern. anySequence matches any run of
// characters (also none), oneChar exactly one; other characters match themselves,
// ignoring letter case unless caseSensitive.
bool WildcardMatch(std::string_view value, std::string_view pattern, bool caseSensitive,
                   char anySequence = '%', char oneChar = '?');
