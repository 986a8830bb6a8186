/*
 * The console calls of SLUROX.dll as its host sees them: the entries of
 * AllocConsole and FreeConsole in the DLL's import table are pointed at
 * counting wrappers that call the real routines. Windows only.
 */
#ifndef SLUROX_TESTS_CONSOLE_CALLS_H
#define SLUROX_TESTS_CONSOLE_CALLS_H

#include <windows.h>

struct console_calls {
  int allocations;       /* AllocConsole calls made by the library */
  int allocated;         /* of which succeeded */
  int releases;          /* FreeConsole calls made by the library */
};

/* Redirects the library's imports of the two routines; 0 when either import
 * is missing from its table. */
int watch_console_calls(HMODULE library);

/* What the library has called so far. */
struct console_calls console_calls_so_far(void);

#endif
