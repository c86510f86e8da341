#!/usr/bin/env bash
# Installs what the build, the tests and the examples need (Debian 12, as root).
set -euo pipefail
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
