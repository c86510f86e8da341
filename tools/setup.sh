#!/usr/bin/env bash
# Installs what the build, the tests and the examples need (Debian 12, as root).
set -euo pipefail
usage() {
  cat <<'USAGE'
usage: tools/setup.sh
Installs with apt-get the packages the build, the tests and the examples
need (Debian 12): as root, or through sudo.
Exit status: 0 installed; non-zero when apt-get failed.
USAGE
}
if [ $# -eq 1 ] && { [ "$1" = -h ] || [ "$1" = --help ]; }; then usage; exit 0; fi
if [ $# -gt 0 ]; then echo "setup.sh: takes no arguments, not: $*" >&2; usage >&2; exit 2; fi
export DEBIAN_FRONTEND=noninteractive
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  cmake ninja-build g++ pkg-config time \
  libsqlite3-dev sqlite3 \
  coinor-libcbc-dev \
  libgtest-dev libgmock-dev libbenchmark-dev \
  g++-mingw-w64-x86-64-posix >/dev/null
