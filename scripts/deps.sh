#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the demo need
# (--demo: only those of the programs the demo starts).
# Does nothing when they are all present already.
set -euo pipefail
# What the programs themselves need to build and run (the demo stops here;
# the test libraries are here too, since the build's configuration finds them).
packages=(g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          qt6-base-dev qt6-svg-dev qt6-translations-l10n xvfb xauth ccache
          libmosquitto-dev nlohmann-json3-dev libmicrohttpd-dev
          fonts-dejavu-core)
case "${1:-}" in
    --demo) ;;
    *) # The services the tests start, and the package and manual tools.
        packages+=(influxdb mosquitto mosquitto-clients prometheus
                   help2man desktop-file-utils appstream lintian poppler-utils dpkg-dev file
                   python3)
        [ "${1:-}" = "--fuzz" ] && packages+=(clang clang-14 libfuzzer-14-dev libclang-rt-14-dev)
        ;;
esac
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
