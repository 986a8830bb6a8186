#!/usr/bin/env bash
# Builds SLUROX.dll for 32-bit Windows (preset windows-i686) with its hosts,
# checks what the DLL imports and exports, and runs the hosts under wine:
# the C host as a console and as a GUI-subsystem program, the Fortran host,
# and the stop at the minimum void ratio. The files each run writes are
# compared byte for byte with those the Linux library writes for the same
# case. Installs the cross compilers and wine when they are missing (as root;
# otherwise it prints the apt-get line and stops). Needs no standard input.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

# ---- what the build needs --------------------------------------------------
packages=(g++-mingw-w64-i686 gfortran-mingw-w64-i686 wine wine32:i386)
missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -ne 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "the Windows build needs these packages; install them and run again:" >&2
    echo "  sudo dpkg --add-architecture i386 && sudo apt-get update &&" \
      "sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  dpkg --add-architecture i386
  apt-get -q -o DPkg::Lock::Timeout=300 update </dev/null
  apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=300 "${missing[@]}" </dev/null
fi
bash scripts/install-deps.sh

# ---- the builds --------------------------------------------------------------
jobs=$(nproc)
# The Linux library of the default preset writes the reference files.
cmake --preset default >/dev/null
cmake --build --preset default --target slurox -j "$jobs"
cmake --preset windows-i686 >/dev/null
cmake --build --preset windows-i686 -j "$jobs"

build=$root/build/windows-i686
dll=$build/src/SLUROX.dll
hosts=$build/tests/windows
reference_host=$build/reference/c_host
mkdir -p "$build/reference"
cc -std=c11 -O2 -Wall -Wextra -Wpedantic -Werror -ffp-contract=off -I"$root/include" -I"$root/tests" \
  tests/windows/c_host.c -ldl -lm -o "$reference_host"

passed=0
failed=0
pass() { passed=$((passed + 1)); echo "ok: $*"; }
fail() { failed=$((failed + 1)); echo "FAILED: $*"; }
expect() { # expect DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}

# ---- imports and exports of the DLL ----------------------------------------
objdump=i686-w64-mingw32-objdump
imports_of() { "$objdump" -p "$1" | sed -n 's/^\tDLL Name: //p' | sort | tr '\n' ' '; }
exports=$("$objdump" -p "$dll" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
  sed -n 's/^\t\[ *[0-9]*\] //p' | sort)
# Those of libslurox.so but its version, which the DLL's hosts do not know.
expected_exports=$(grep -vx slurox_version tests/legacy/expected_exports.txt | sort)
expect "SLUROX.dll imports only KERNEL32 and msvcrt ($(imports_of "$dll"))" \
  test "$(imports_of "$dll")" = "KERNEL32.dll msvcrt.dll "
expect "SLUROX.dll exports SLUROX and the 24 routines, undecorated, and nothing else" \
  test "$exports" = "$expected_exports"
for host in c_host c_host_gui; do
  expect "$host.exe imports only KERNEL32 and msvcrt ($(imports_of "$hosts/$host.exe"))" \
    test "$(imports_of "$hosts/$host.exe")" = "KERNEL32.dll msvcrt.dll "
done
expect "fortran_host.exe imports SLUROX.dll and system DLLs only" \
  test "$(imports_of "$hosts/fortran_host.exe")" = "KERNEL32.dll SLUROX.dll msvcrt.dll "

# ---- wine --------------------------------------------------------------------
# A prefix of its own, never a terminal, and the wine server started first
# with its output discarded: its background processes would otherwise hold the
# pipes of this script open.
WINEPREFIX=$(mktemp -d)
# No .NET or HTML engine in the prefix: wineboot would offer to fetch them.
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
finish() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
}
trap finish EXIT
wineserver -p </dev/null >/dev/null 2>&1
wineboot -i </dev/null >/dev/null 2>&1
# The hosts find the DLL by its name, through the search path.
WINEPATH="Z:${dll%/*}"
export WINEPATH=${WINEPATH//\//\\}

runs=$build/runs
rm -rf "$runs"
files=(input vd.out ts.out tc.out heights.out voids.out)

# run NAME EXPECTED-STATUS PROGRAM ARGS...: in runs/NAME, console to
# console.txt, the host's report to report.txt.
run() {
  local name=$1 expected=$2 status=0
  shift 2
  mkdir -p "$runs/$name"
  (cd "$runs/$name" && timeout 300 "$@" </dev/null >console.txt 2>report.txt) || status=$?
  if [ "$status" -eq "$expected" ]; then
    pass "$name ends with status $expected"
  else
    fail "$name ends with status $status, not $expected:"
    sed 's/^/    /' "$runs/$name/report.txt"
  fi
}
same_files() { # same_files RUN REFERENCE: every file byte-identical
  local file
  for file in "${files[@]}"; do
    cmp -s "$runs/$1/$file" "$runs/$2/$file" || return 1
  done
}
# Console records end in CR LF under Windows too (the library drops the CR
# that the text mode of the C runtime would double).
same_console() { cmp -s "$runs/$1/console.txt" "$runs/$2/console.txt"; }
prefix_files() { # prefix_files RUN REFERENCE: the files of RUN begin the reference's
  local file size
  for file in "${files[@]}"; do
    size=$(stat -c %s "$runs/$1/$file")
    cmp -s -n "$size" "$runs/$1/$file" "$runs/$2/$file" || return 1
  done
}
ends_with() { tail -c "${#2}" "$1" | cmp -s - <(printf '%s' "$2"); }
console_ends_with() { tail -c "${#2}" "$runs/$1/console.txt" | cmp -s - <(printf '%s' "$2"); }
reports() { tr -d '\r' <"$runs/$1/report.txt" | grep -qxF "$2"; }

minimum_void_ratio=4 # SLUROX_STATUS_MINIMUM_VOID_RATIO
linux_library=$root/build/default/src/libslurox.so
run linux-typical 0 "$reference_host" "$linux_library" typical
run linux-stop $minimum_void_ratio "$reference_host" "$linux_library" stop

# The typical new column and its continued run, twice in one process.
run wine-console-typical 0 wine "$hosts/c_host.exe" SLUROX.dll typical
run wine-gui-typical 0 wine "$hosts/c_host_gui.exe" SLUROX.dll typical
for name in wine-console-typical wine-gui-typical; do
  expect "$name: the files are byte-identical to the Linux library's" \
    same_files $name linux-typical
done
expect "wine-console-typical: the host's console shows the same records" \
  same_console wine-console-typical linux-typical
# A window program's records go to the console the library allocated for it,
# not to the standard output the program was started with.
expect "wine-gui-typical: the records go to the allocated console" \
  test ! -s "$runs/wine-gui-typical/console.txt"
# Its first call alone: the Fortran host's files begin those of the C host.
run wine-fortran 0 wine "$hosts/fortran_host.exe"
expect "wine-fortran: its files are the first run of the C host's, byte for byte" \
  prefix_files wine-fortran linux-typical
expect "wine-fortran: the run wrote every file" test -s "$runs/wine-fortran/vd.out"

# The stop: the process ends inside SLUROX, with its files flushed and the
# console kept (allocated by the GUI host, the host's own for the console one).
run wine-console-stop $minimum_void_ratio wine "$hosts/c_host.exe" SLUROX.dll stop
run wine-gui-stop $minimum_void_ratio wine "$hosts/c_host_gui.exe" SLUROX.dll stop
for name in wine-console-stop wine-gui-stop; do
  expect "$name: the files are byte-identical to the Linux library's" \
    same_files $name linux-stop
  expect "$name: \"input\" ends with the stopping time" \
    ends_with "$runs/$name/input" $'\t\tSTOPPING TIME\r\n'
done
expect "wine-console-stop: the console ends with the stop" \
  console_ends_with wine-console-stop "PROGRAM STOPS FOR REACHING MINIMUM VOID RATIO!"$'\r\n'
expect "wine-console-stop: the console shows the same records as the Linux library's" \
  same_console wine-console-stop linux-stop
expect "wine-console-stop: AllocConsole failed and the console stayed" \
  reports wine-console-stop "console at the stop: 1 allocation(s), 0 succeeded, 0 release(s)"
expect "wine-gui-stop: AllocConsole gave a console that stayed to the end" \
  reports wine-gui-stop "console at the stop: 1 allocation(s), 1 succeeded, 0 release(s)"

echo "windows: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
