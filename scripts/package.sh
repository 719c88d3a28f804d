#!/usr/bin/env bash
# Builds the Debian package in a Release build (build-release/, or
# $KLV_PACKAGE_BUILD_DIR) and prints the .deb's path as its last line.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh >&2
dir=${KLV_PACKAGE_BUILD_DIR:-build-release}
# Debian's own build flags (-O2, hardening, relro) in place of CMake's -O3.
export CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
export LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
KLV_BUILD_DIR=$dir bash scripts/build.sh -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
    -DKLV_BUILD_TESTS=OFF -DKLV_BUILD_BENCH=OFF -DKLV_WERROR=ON "$@" >&2
rm -rf "$dir/package"
(cd "$dir" && cpack -G DEB >&2)
ls "$PWD/$dir"/package/*.deb
