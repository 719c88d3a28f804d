#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the demo need.
# Does nothing when they are all present already.
set -euo pipefail
packages=(g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          qt6-base-dev qt6-svg-dev qt6-translations-l10n xvfb xauth ccache
          influxdb
          libmosquitto-dev nlohmann-json3-dev mosquitto mosquitto-clients
          libmicrohttpd-dev prometheus
          help2man desktop-file-utils appstream lintian poppler-utils dpkg-dev file
          fonts-dejavu-core
          python3)
[ "${1:-}" = "--fuzz" ] && packages+=(clang clang-14 libfuzzer-14-dev libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
