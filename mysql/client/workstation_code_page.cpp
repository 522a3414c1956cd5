/*
 * Reports fixed code page numbers: 1252 for ANSI text and 850 for OEM.
 */
#include "mysql/client/workstation_code_page.h"

int WorkstationAnsiCodePage() { return 1252; }

int WorkstationOemCodePage() { return 850; }
