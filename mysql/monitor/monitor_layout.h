// Layout of the SQL monitor's shared blocks: five blocks of 2048 bytes; block 1 holds
// the application title, the trace's numbers, the category switches and the counters,
// blocks 2 to 5 one text each. All integers little-endian, as the host stores them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mysql/monitor/monitor_publisher.h"

inline constexpr std::size_t kMonitorBlockSize = 2048;
inline constexpr int kMonitorBlockCount = 5;

// Longest text piece the writer puts into a block.
inline constexpr std::size_t kMonitorTextPiece = 2002;
// Room for the title in block 1, before its fixed fields.
inline constexpr std::size_t kMonitorTitleRoom = 1984;

// Offsets in block 1.
inline constexpr std::size_t kOffMoment = 1984;            // 64-bit float
inline constexpr std::size_t kOffSwitchTransaction = 1992;  // signed 32-bit, > 0 = wanted
inline constexpr std::size_t kOffSwitchConnect = 1996;
inline constexpr std::size_t kOffSwitchFetch = 2000;
inline constexpr std::size_t kOffSwitchExecute = 2004;
inline constexpr std::size_t kOffSwitchPrepare = 2008;
inline constexpr std::size_t kOffLengthBlock5 = 2012;
inline constexpr std::size_t kOffLengthBlock4 = 2016;
inline constexpr std::size_t kOffLengthBlock3 = 2020;
inline constexpr std::size_t kOffLengthBlock2 = 2024;
inline constexpr std::size_t kOffLengthTitle = 2028;
inline constexpr std::size_t kOffSucceeded = 2032;
inline constexpr std::size_t kOffCategory = 2036;
inline constexpr std::size_t kOffReaderCount = 2040;
inline constexpr std::size_t kOffMonitorCount = 2044;

inline constexpr std::size_t SwitchOffset(TTraceCategory category) {
  switch (category) {
    case TTraceCategory::Prepare: return kOffSwitchPrepare;
    case TTraceCategory::Execute: return kOffSwitchExecute;
    case TTraceCategory::Fetch: return kOffSwitchFetch;
    case TTraceCategory::Connect: return kOffSwitchConnect;
    case TTraceCategory::Transaction: return kOffSwitchTransaction;
  }
  return kOffSwitchPrepare;
}

inline constexpr TTraceCategory kAllTraceCategories[] = {TTraceCategory::Prepare, TTraceCategory::Execute,
                                                         TTraceCategory::Fetch, TTraceCategory::Connect,
                                                         TTraceCategory::Transaction};
