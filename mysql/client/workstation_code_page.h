// The workstation's code pages: the ANSI one text crosses the GUI edge in, and the OEM one.
#pragma once

// Windows-1252: the code page of the (Brazilian Windows) workstations the program serves.
int WorkstationAnsiCodePage();

// IBM 850, the DOS code page paired with Windows-1252.
int WorkstationOemCodePage();
