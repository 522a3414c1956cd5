// The application title that traces carry: the program's name unless set explicitly.
#pragma once

#include <string>
#include <string_view>

std::string ApplicationTitle();
// An empty title goes back to the program's name.
void SetApplicationTitle(std::string_view title);
