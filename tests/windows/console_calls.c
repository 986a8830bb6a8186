/*
 * Patches the loaded library's import table in memory, so that its two console calls pass through
 * wrappers that update shared static counts and forward to the address saved from each slot. Calls
 * made before watch_console_calls has run go uncounted. Readers get a copy of the counts.
 */
#include "console_calls.h"

#include <string.h>

typedef BOOL(WINAPI* console_routine)(void);

static console_routine real_alloc_console;
static console_routine real_free_console;
static struct console_calls calls;

static BOOL WINAPI counting_alloc_console(void) {
  const BOOL result = real_alloc_console();
  ++calls.allocations;
  /* A failed call raises allocations alone: two calls with one failure give 2 and 1. */
  if (result) ++calls.allocated;
  return result;
}

static BOOL WINAPI counting_free_console(void) {
  ++calls.releases;
  return real_free_console();
}

/* Points the import slot of KERNEL32!name in module at replacement; returns
 * what the slot held, or NULL when the module does not import name. */
static console_routine redirect_import(HMODULE module, const char* name,
                                       console_routine replacement) {
  BYTE* const base = (BYTE*)module;
  const IMAGE_DOS_HEADER* const dos = (const IMAGE_DOS_HEADER*)base;
  const IMAGE_NT_HEADERS* const nt = (const IMAGE_NT_HEADERS*)(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  const IMAGE_IMPORT_DESCRIPTOR* table;
  if (imports.VirtualAddress == 0) return NULL;
  for (table = (const IMAGE_IMPORT_DESCRIPTOR*)(base + imports.VirtualAddress); table->Name != 0;
       ++table) {
    const IMAGE_THUNK_DATA* names;
    IMAGE_THUNK_DATA* slots;
    if (_stricmp((const char*)(base + table->Name), "KERNEL32.dll") != 0) continue;
    /* The two arrays run in parallel: names still leads to the imported names, while the loader
       has filled slots with addresses. */
    names = (const IMAGE_THUNK_DATA*)(base + table->OriginalFirstThunk);
    slots = (IMAGE_THUNK_DATA*)(base + table->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      const IMAGE_IMPORT_BY_NAME* by_name;
      console_routine previous;
      DWORD protection;
      /* An import by ordinal holds a number, not the offset of a name, so it must be skipped
         before the lookup below. */
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      by_name = (const IMAGE_IMPORT_BY_NAME*)(base + names->u1.AddressOfData);
      if (strcmp((const char*)by_name->Name, name) != 0) continue;
      memcpy(&previous, &slots->u1.Function, sizeof previous);
      /* The slot may lie in a read-only page, where the write would fault. */
      if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE,
                          &protection)) {
        return NULL;
      }
      memcpy(&slots->u1.Function, &replacement, sizeof replacement);
      /* VirtualProtect fails without a valid pointer for the old protection, so the variable is
         reused. */
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
      return previous;
    }
  }
  return NULL;
}

int watch_console_calls(HMODULE library) {
  /* Run once per library: a second pass would save the wrapper as the real routine, and it would
     call itself without end. */
  real_alloc_console = redirect_import(library, "AllocConsole", counting_alloc_console);
  real_free_console = redirect_import(library, "FreeConsole", counting_free_console);
  return real_alloc_console != NULL && real_free_console != NULL;
}

struct console_calls console_calls_so_far(void) { return calls; }
