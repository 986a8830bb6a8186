#!/usr/bin/env bash
# Installs the Debian packages the build needs that this machine lacks.
# As root it runs apt-get; otherwise it prints the apt-get line and stops.
set -euo pipefail

# clang and its runtimes build the fuzzers (preset fuzz, libFuzzer); SUNDIALS
# integrates the adaptive scheme.
packages=(g++ cmake make binutils libgtest-dev libgmock-dev libbenchmark-dev
          libtomlplusplus-dev libcli11-dev pkg-config libplplot-dev plplot-driver-cairo
          nlohmann-json3-dev clang-14 libclang-rt-14-dev libsundials-dev)
# The Python package, its sweeps on a Dask cluster, the calibration and their tests.
packages+=(python3-dev pybind11-dev python3-numpy python3-scipy python3-pandas
           python3-matplotlib python3-pytest python3-distributed)
# The ensembles of a sweep as an xarray Dataset and their netCDF file.
packages+=(python3-xarray python3-netcdf4)
# A real browser loads the report pages of the examples in the tests (headless).
packages+=(chromium)
# The program writes a sweep's ensemble.nc with libnetcdf.
packages+=(libnetcdf-dev)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "slurox needs these packages; install them and run again:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
