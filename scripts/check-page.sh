#!/usr/bin/env bash
# The live page in a real browser: the built tool on the simulator with
# --listen on a free loopback port, Debian's chromium headless loads the
# page, lets its script run, and its DOM must hold the table filled
# with the simulator's readings; a screenshot goes to $1 (default
# build/live-page.png) to look at. Needs a build (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
# The browser is no dependency of the test command: installed here when missing.
if ! command -v chromium >/dev/null || ! /usr/bin/python3 -c 'import websocket' 2>/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends chromium \
        python3-websocket
fi
bin=${KLV_BUILD_DIR:-build}/bin
shot=${1:-${KLV_BUILD_DIR:-build}/live-page.png}
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$bin/klv7306-sim" >"$work/sim.out" 2>&1 </dev/null &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/sim.out" ] && break; sleep 0.1; done
device=$(head -n 1 "$work/sim.out")
"$bin/klv7306" monitor --port "$device" --no-journal --wet 10 --name bench --listen "$port" \
    >"$work/monitor.out" 2>"$work/monitor.err" </dev/null &
pids+=($!)
for _ in $(seq 50); do curl -sf "http://127.0.0.1:$port/api/current" >/dev/null && break; sleep 0.2; done
# The page holds its event stream open, so the browser is read over its
# debugging port once the script has filled the table.
debug=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$work/profile" --window-size=1200,700 --remote-debugging-address=127.0.0.1 \
    --remote-debugging-port="$debug" "http://127.0.0.1:$port/" >"$work/chromium.log" 2>&1 &
pids+=($!)
timeout 120 /usr/bin/python3 scripts/page-in-browser.py "$debug" "127.0.0.1:$port" "$shot" \
    >"$work/dom.html"
filled=$(grep -o '<tr data-channel="[0-9]*"><td>[^<]*<span[^>]*></span>Канал[0-9]*</td><td class="">-\?[0-9]*\.[0-9][0-9]</td>' \
         "$work/dom.html" | wc -l || true)
if [ "$filled" -ne 10 ]; then
    echo "The page's table holds $filled channels with a temperature, not 10" >&2
    exit 1
fi
echo "The page shows all ten channels; screenshot: $shot"
