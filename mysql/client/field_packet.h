// Parsing of the column descriptions that precede a result's rows, and the
// flags the client adds to them.
#pragma once

#include <cstddef>

#include "mysql/client/mysql_field.h"

// One column description packet. `protocol41`: the seven-value form of the 4.1
// protocol, else the older five-value form, whose flags take two bytes when
// `longFlags` (the server offers them) and one byte otherwise. Answers false
// when the packet ends inside a value. Adds the client's flags (below).
bool ParseFieldPacket(const unsigned char* packet, std::size_t length, bool protocol41, bool longFlags,
                      TMysqlField& field);

// Marks numeric columns with NUM_FLAG (integers, floats, old decimals, YEAR,
// and TIMESTAMPs of the short 8 and 14 character forms) and BIT columns as
// unsigned.
void AddClientFieldFlags(TMysqlField& field);
