#include "livepage.h"

namespace web {

namespace {

constexpr const char* kPage = R"PAGE(<!DOCTYPE html>
<html lang="ru">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>КЛВ 7306</title>
<style>
:root { color-scheme: light dark; --fg: #1b1f24; --bg: #f6f7f9; --card: #fff; --line: #d8dce2;
        --above: #c62828; --below: #1565c0; --ok: #2e7d32; --muted: #6b7280; }
@media (prefers-color-scheme: dark) {
  :root { --fg: #e6e8eb; --bg: #15181c; --card: #1e2227; --line: #343a42; --muted: #9aa3ad; }
}
* { box-sizing: border-box; }
body { margin: 0; font: 15px/1.4 system-ui, sans-serif; color: var(--fg); background: var(--bg); }
header { display: flex; flex-wrap: wrap; gap: .3em 1.2em; align-items: baseline;
         padding: .8em 1em; background: var(--card); border-bottom: 1px solid var(--line); }
header h1 { font-size: 1.25em; margin: 0; }
#link.up { color: var(--ok); } #link.down { color: var(--above); }
main { display: grid; gap: 1em; padding: 1em; grid-template-columns: minmax(0, 1fr); }
@media (min-width: 900px) { main { grid-template-columns: minmax(330px, 2fr) 3fr; } }
section { background: var(--card); border: 1px solid var(--line); border-radius: 6px;
          padding: .6em; min-width: 0; }
table { width: 100%; border-collapse: collapse; font-variant-numeric: tabular-nums; }
th, td { padding: .35em .5em; text-align: right; border-bottom: 1px solid var(--line); }
th:first-child, td:first-child { text-align: left; white-space: nowrap; }
@media (max-width: 480px) {
  main { padding: .5em; } section { padding: .3em; }
  table { font-size: 13px; } th, td { padding: .3em .2em; } th { hyphens: auto; }
}
td.above { color: #fff; background: var(--above); } td.below { color: #fff; background: var(--below); }
tr.none td { color: var(--muted); }
.swatch { display: inline-block; width: .8em; height: .8em; margin-right: .4em; border-radius: 2px; }
.hum { display: none; } body.humidity .hum { display: table-cell; }
canvas { width: 100%; height: 320px; display: block; }
.muted { color: var(--muted); font-size: .9em; }
</style>
</head>
<body>
<header>
  <h1>КЛВ 7306 <span id="device"></span></h1>
  <span>Последний отсчёт: <b id="time">—</b></span>
  <span id="link" class="down">нет связи</span>
</header>
<main>
<section>
<table id="channels">
<thead><tr><th>Канал</th><th>Температура, °C</th><th class="hum">Влажность, %</th>
<th class="hum">Точка росы, °C</th></tr></thead>
<tbody></tbody>
</table>
<p class="muted">Только просмотр. Красный — выше предела, синий — ниже.</p>
</section>
<section>
<canvas id="chart" aria-label="График за последний час"></canvas>
<p class="muted">Температура за последний час</p>
</section>
</main>
<script>
"use strict";
const hour = 3600;
const series = new Map();  // channel -> [[time, value], ...]
let colours = [];
let latest = null;

function text(value) { return value === null ? "—" : value.toFixed(2); }
function alarmClass(state) { return state === 1 ? "above" : state === -1 ? "below" : ""; }

function cell(row, value, state, className) {
  const td = document.createElement("td");
  td.textContent = text(value);
  const alarm = alarmClass(state);
  td.className = [className || "", alarm].join(" ").trim();
  if (alarm) td.title = alarm === "above" ? "выше предела" : "ниже предела";
  row.appendChild(td);
}

function showTable(current) {
  const body = document.querySelector("#channels tbody");
  body.replaceChildren();
  document.body.classList.toggle("humidity", current.humidity);
  for (const c of current.channels) {
    const row = document.createElement("tr");
    row.dataset.channel = c.channel;
    if (c.temperature === null && c.humidity === null) row.className = "none";
    const name = document.createElement("td");
    const swatch = document.createElement("span");
    swatch.className = "swatch";
    swatch.style.background = c.colour;
    name.append(swatch, "Канал" + c.channel);
    row.appendChild(name);
    cell(row, c.temperature, c.temperatureAlarm);
    cell(row, c.humidity, c.humidityAlarm, "hum");
    cell(row, c.dewPoint, null, "hum");
    body.appendChild(row);
  }
}

function show(current) {
  latest = current;
  colours = current.channels.map(c => c.colour);
  document.getElementById("device").textContent = current.device;
  document.getElementById("time").textContent = current.lastSampleTime === null ? "—"
      : new Date(current.lastSampleTime * 1000).toLocaleString();
  const link = document.getElementById("link");
  link.textContent = current.up ? "связь есть" : "нет связи";
  link.className = current.up ? "up" : "down";
  showTable(current);
}

function append(current) {
  if (current.lastSampleTime === null) return;
  for (const c of current.channels) {
    if (c.temperature === null) continue;
    if (!series.has(c.channel)) series.set(c.channel, []);
    const points = series.get(c.channel);
    if (points.length && points[points.length - 1][0] >= current.lastSampleTime) continue;
    points.push([current.lastSampleTime, c.temperature]);
    while (points.length && points[0][0] < current.lastSampleTime - hour) points.shift();
  }
}

function draw() {
  const canvas = document.getElementById("chart");
  const ratio = window.devicePixelRatio || 1;
  const width = canvas.clientWidth, height = canvas.clientHeight;
  canvas.width = Math.round(width * ratio);
  canvas.height = Math.round(height * ratio);
  const g = canvas.getContext("2d");
  g.setTransform(ratio, 0, 0, ratio, 0, 0);
  const style = getComputedStyle(document.body);
  g.font = "12px system-ui, sans-serif";
  const end = latest && latest.lastSampleTime !== null ? latest.lastSampleTime : Date.now() / 1000;
  const begin = end - hour;
  let low = Infinity, high = -Infinity;
  for (const points of series.values())
    for (const [t, v] of points) if (t >= begin) { low = Math.min(low, v); high = Math.max(high, v); }
  if (!isFinite(low)) { low = 0; high = 30; }
  if (high - low < 1) { low -= 0.5; high += 0.5; }
  const left = 44, right = 8, top = 8, bottom = 22;
  const x = t => left + (t - begin) / hour * (width - left - right);
  const y = v => top + (high - v) / (high - low) * (height - top - bottom);
  g.clearRect(0, 0, width, height);
  g.strokeStyle = style.getPropertyValue("--line");
  g.fillStyle = style.getPropertyValue("--muted");
  g.lineWidth = 1;
  for (let i = 0; i <= 4; ++i) {
    const v = low + (high - low) * i / 4;
    g.beginPath(); g.moveTo(left, y(v)); g.lineTo(width - right, y(v)); g.stroke();
    g.fillText(v.toFixed(1), 2, y(v) + 4);
  }
  for (let m = 0; m <= 60; m += 15) {
    const t = begin + m * 60;
    g.beginPath(); g.moveTo(x(t), top); g.lineTo(x(t), height - bottom); g.stroke();
    const label = new Date(t * 1000).toLocaleTimeString([], {hour: "2-digit", minute: "2-digit"});
    g.fillText(label, Math.min(x(t) - 14, width - 40), height - 6);
  }
  g.lineWidth = 1.5;
  for (const [channel, points] of series) {
    g.strokeStyle = colours[channel - 1] || "#888";
    g.beginPath();
    let first = true;
    for (const [t, v] of points) {
      if (t < begin) continue;
      if (first) g.moveTo(x(t), y(v)); else g.lineTo(x(t), y(v));
      first = false;
    }
    g.stroke();
  }
}

async function start() {
  try {
    show(await (await fetch("api/current")).json());
    const history = await (await fetch("api/history?minutes=60")).json();
    for (const c of history.channels) series.set(c.channel, c.temperature);
  } catch (e) { /* the event stream below fills in */ }
  draw();
  const events = new EventSource("events");
  events.onmessage = message => { const current = JSON.parse(message.data); show(current); append(current); draw(); };
  events.onerror = () => {
    const link = document.getElementById("link");
    link.textContent = "нет связи с программой"; link.className = "down";
  };
  window.addEventListener("resize", draw);
}
start();
</script>
</body>
</html>
)PAGE";

}  // namespace

const std::string& LivePageHtml() {
    static const std::string page = kPage;
    return page;
}

}  // namespace web
