#!/usr/bin/env bash
# The demo: build, start the instrument simulator linked as COM1 in a ports
# folder of its own, and start the window program attached to it.
#   bash scripts/run.sh            Tarvik
#   bash scripts/run.sh pelmara    the archive reader ("Старт" reads records 0-150)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bin=$root/${KLV_BUILD_DIR:-build}/bin

case "${1:-}" in
    tarvik | "") program=$bin/tarvik ;;
    pelmara) program=$bin/pelmara ;;
    *) echo "usage: $0 [tarvik|pelmara]" >&2; exit 2 ;;
esac
# Only what the demo starts: the simulator, the program, and for Tarvik the
# archive reader it starts and the manual its Help menu opens. Tests and
# benchmarks wait for scripts/test.sh.
targets="klv7306-sim pelmara"
[ "$program" = "$bin/tarvik" ] && targets+=" tarvik klv_manual"
bash scripts/deps.sh --demo
KLV_BUILD_TARGETS=$targets bash scripts/build.sh

demo=${KLV_DEMO_DIR:-$root/demo}
mkdir -p "$demo/ports"
export KLV7306_PORTS_DIR=$demo/ports

[ -x "$program" ] || { echo "$program was not built" >&2; exit 1; }

"$bin/klv7306-sim" --link "$KLV7306_PORTS_DIR/COM1" </dev/null >"$demo/sim.out" 2>"$demo/sim.err" &
sim_pid=$!
trap 'kill $sim_pid 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -L "$KLV7306_PORTS_DIR/COM1" ] && break; sleep 0.1; done
echo "Simulator on $(head -n1 "$demo/sim.out"), linked as $KLV7306_PORTS_DIR/COM1"

cd "$demo"   # ComPort.ini, Color.ini and output files land here
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    "$program"
else
    echo "No display: running under xvfb-run"
    xvfb-run -a "$program"
fi
