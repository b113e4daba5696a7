#!/usr/bin/env bash
# Load test of the HTTP interface with wrk, side by side with nginx serving the
# same JSON bodies on another loopback port.
#
#   quorlith/api/bench/bench_http.sh [build-dir]     (default build/h-http-rel)
#
# Builds a Release configuration, starts the server (the process's own entry,
# on $QPORT) and nginx (on $NPORT), fills the queue with 10 items, and runs:
#   /list and /enque/... at 1 and at 64 connections against both;
#   /list at 1 connection against the server while $IDLE idle keep-alive
#   connections are held open.
# Goals: at 64 connections at least 0.9 x nginx's requests per second and a
# 99th-percentile latency at most 1.5 x nginx's; with the idle connections,
# /list's 99th percentile at most 5 ms.
# Each figure is the median of ROUNDS runs, alternating between the servers.
# Environment: DURATION (seconds per run, default 5), ROUNDS (3), THREADS
# (wrk threads, default 2), QPORT (18080), NPORT (18081), IDLE (10000).
set -euo pipefail
cd "$(dirname "$0")/../../.."

build=${1:-build/h-http-rel}
duration=${DURATION:-5}
rounds=${ROUNDS:-3}
threads=${THREADS:-2}
qport=${QPORT:-18080}
nport=${NPORT:-18081}
idle=${IDLE:-10000}

for tool in wrk nginx curl; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (scripts/setup.sh)" >&2; exit 1; }
done
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_ROSTREL=OFF >/dev/null
cmake --build "$build" --target quorlith_bench_server hold_connections >/dev/null

tmp=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

wait_port() {
  for _ in $(seq 100); do
    curl -s -o /dev/null "http://127.0.0.1:$1/" && return 0
    sleep 0.1
  done
  echo "bench: nothing answers on port $1" >&2
  exit 1
}

"$build/quorlith/api/bench/quorlith_bench_server" "$qport" 2>"$tmp/server.log" &
pids+=($!)
wait_port "$qport"
for i in $(seq 1 10); do
  curl -s -o /dev/null "http://127.0.0.1:$qport/enque/media/clip-$i.mp4"
done
list_body=$(curl -s "http://127.0.0.1:$qport/list")
enque_body='{"enqueued":"media/bench.mp4","length":11}'

mkdir -p "$tmp/nginx/logs"
cat >"$tmp/nginx/nginx.conf" <<CONF
daemon off;
worker_processes auto;
error_log $tmp/nginx/error.log;
pid $tmp/nginx/nginx.pid;
events { worker_connections 20000; }
http {
  access_log off;
  keepalive_requests 100000000;
  server {
    listen 127.0.0.1:$nport;
    location = / { return 200 'ok'; }
    location = /list {
      default_type "application/json; charset=utf-8";
      return 200 '$list_body';
    }
    location /enque/ {
      default_type "application/json; charset=utf-8";
      return 200 '$enque_body';
    }
  }
}
CONF
nginx -p "$tmp/nginx" -c "$tmp/nginx/nginx.conf" -e "$tmp/nginx/error.log" &
pids+=($!)
wait_port "$nport"

[ "$(curl -s "http://127.0.0.1:$nport/list")" = "$list_body" ] || { echo "bench: bodies differ" >&2; exit 1; }

# run NAME PORT TARGET CONNECTIONS -> prints "rps p99_ms"
run() {
  local out rps p99 t=$threads
  [ "$4" -lt "$t" ] && t=$4
  out=$(wrk -t"$t" -c"$4" -d"${duration}s" --latency "http://127.0.0.1:$2$3")
  rps=$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")
  p99=$(awk '$1 == "99%" {v=$2; if (v ~ /us$/) {sub(/us$/,"",v); v/=1000} else if (v ~ /ms$/) {sub(/ms$/,"",v)} else if (v ~ /s$/) {sub(/s$/,"",v); v*=1000}; print v}' <<<"$out")
  printf '  %-32s %12s req/s   p99 %8.3f ms\n' "$1" "$rps" "$p99" >&2
  echo "$rps $p99"
}

median() { tr ' ' '\n' | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

# compare TARGET CONNECTIONS -> "q_rps q_p99 n_rps n_p99", medians of
# $rounds runs that alternate between the two servers, so that load from
# elsewhere on the machine falls on both alike.
compare() {
  local i q n qr=() qp=() nr=() np=()
  for i in $(seq "$rounds"); do
    read -r q p < <(run "quorlith $1 c=$2" "$qport" "$1" "$2"); qr+=("$q"); qp+=("$p")
    read -r n p < <(run "nginx    $1 c=$2" "$nport" "$1" "$2"); nr+=("$n"); np+=("$p")
  done
  echo "$(median <<<"${qr[*]}") $(median <<<"${qp[*]}") $(median <<<"${nr[*]}") $(median <<<"${np[*]}")"
}

echo "== wrk, ${duration}s per run, $rounds rounds, loopback; list body: $list_body" >&2
read -r q_list1 q_list1_p99 n_list1 n_list1_p99 < <(compare /list 1)
read -r q_list64 q_list64_p99 n_list64 n_list64_p99 < <(compare /list 64)

# Idle keep-alive connections, held until their stdin (a fifo) closes.
mkfifo "$tmp/hold.fifo"
"$build/quorlith/api/bench/hold_connections" "$qport" "$idle" /list <"$tmp/hold.fifo" >"$tmp/hold.out" 2>&1 &
pids+=($!)
exec 3>"$tmp/hold.fifo"
for _ in $(seq 600); do
  grep -q holding "$tmp/hold.out" 2>/dev/null && break
  kill -0 "${pids[-1]}" 2>/dev/null || { cat "$tmp/hold.out" >&2; exit 1; }
  sleep 0.1
done
grep -q holding "$tmp/hold.out" || { echo "bench: idle connections not open" >&2; exit 1; }
idle_p99=()
for _ in $(seq "$rounds"); do
  read -r _ p < <(run "quorlith /list c=1, $idle idle" "$qport" /list 1)
  idle_p99+=("$p")
done
q_idle_p99=$(median <<<"${idle_p99[*]}")
exec 3>&-

read -r q_enq1 q_enq1_p99 n_enq1 n_enq1_p99 < <(compare /enque/media/bench.mp4 1)
read -r q_enq64 q_enq64_p99 n_enq64 n_enq64_p99 < <(compare /enque/media/bench.mp4 64)

verdict() {  # NAME VALUE OP LIMIT
  if awk -v v="$2" -v l="$4" "BEGIN { exit !(v $3 l) }"; then r=met; else r=MISSED; fi
  printf '%-44s %10.3f %s %8.3f  %s\n' "$1" "$2" "$3" "$4" "$r"
}
echo "== medians (req/s, p99 ms)"
printf '%-22s %12s %9s %12s %9s\n' "" quorlith p99 nginx p99
printf '%-22s %12s %9s %12s %9s\n' "/list c=1" "$q_list1" "$q_list1_p99" "$n_list1" "$n_list1_p99"
printf '%-22s %12s %9s %12s %9s\n' "/list c=64" "$q_list64" "$q_list64_p99" "$n_list64" "$n_list64_p99"
printf '%-22s %12s %9s %12s %9s\n' "/enque c=1" "$q_enq1" "$q_enq1_p99" "$n_enq1" "$n_enq1_p99"
printf '%-22s %12s %9s %12s %9s\n' "/enque c=64" "$q_enq64" "$q_enq64_p99" "$n_enq64" "$n_enq64_p99"
printf '%-22s %12s %9s\n' "/list c=1, $idle idle" "" "$q_idle_p99"
echo "== goals"
verdict "/list c=64 req/s vs 0.9 x nginx" "$q_list64" ">=" "$(awk -v n="$n_list64" 'BEGIN{print 0.9*n}')"
verdict "/list c=64 p99 ms vs 1.5 x nginx" "$q_list64_p99" "<=" "$(awk -v n="$n_list64_p99" 'BEGIN{print 1.5*n}')"
verdict "/enque c=64 req/s vs 0.9 x nginx" "$q_enq64" ">=" "$(awk -v n="$n_enq64" 'BEGIN{print 0.9*n}')"
verdict "/enque c=64 p99 ms vs 1.5 x nginx" "$q_enq64_p99" "<=" "$(awk -v n="$n_enq64_p99" 'BEGIN{print 1.5*n}')"
verdict "/list p99 ms with $idle idle connections" "$q_idle_p99" "<=" 5
