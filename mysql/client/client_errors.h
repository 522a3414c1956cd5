// The wire client's error catalogue (numbers 2000-2020) and the printf-style
// formatting of its messages.
#pragma once

#include <string>

enum TClientError : int {
  CR_UNKNOWN_ERROR = 2000,
  CR_SOCKET_CREATE_ERROR = 2001,
  CR_CONNECTION_ERROR = 2002,
  CR_CONN_HOST_ERROR = 2003,
  CR_IPSOCK_ERROR = 2004,
  CR_UNKNOWN_HOST = 2005,
  CR_SERVER_GONE_ERROR = 2006,
  CR_VERSION_ERROR = 2007,
  CR_OUT_OF_MEMORY = 2008,
  CR_WRONG_HOST_INFO = 2009,
  CR_LOCALHOST_CONNECTION = 2010,
  CR_TCP_CONNECTION = 2011,
  CR_SERVER_HANDSHAKE_ERR = 2012,
  CR_SERVER_LOST = 2013,
  CR_COMMANDS_OUT_OF_SYNC = 2014,
  CR_NAMEDPIPE_CONNECTION = 2015,
  CR_NAMEDPIPEWAIT_ERROR = 2016,
  CR_NAMEDPIPEOPEN_ERROR = 2017,
  CR_NAMEDPIPESETSTATE_ERROR = 2018,
  CR_CANT_READ_CHARSET = 2019,
  CR_NET_PACKET_TOO_LARGE = 2020,
};

// Raised inside the packet layer for a packet of 16 MiB or more; reported as 2020.
constexpr int ER_NET_PACKET_TOO_LARGE = 1153;

// A local-file request the client refused (the number peers use for it).
constexpr int CR_LOCAL_INFILE_REFUSED = 2068;

// Longest error message kept by a connection.
constexpr std::size_t kMaxErrorMessage = 200;

// The catalogue text (with its placeholders) for a client error number,
// or an empty text outside 2000-2020.
const char* ClientErrorText(int number);

// The catalogue text for `number` filled printf-style with the arguments.
std::string FormatClientError(int number, ...);
