#include "livepage.h"

#include <string_view>

#include "decimaltext.h"

namespace web {

namespace {

constexpr const char* kPage = R"PAGE(<!DOCTYPE html>
<html lang="ru">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>КЛВ 7306</title>
<link rel="stylesheet" href="page.css">
<link rel="icon" href="favicon.ico">
<script src="page.js" defer></script>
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
<div id="quantity" role="radiogroup" aria-label="Величина на графике">
<label><input type="radio" name="quantity" value="temperature" checked> Температура</label>
<label><input type="radio" name="quantity" value="humidity"> Влажность</label>
<label><input type="radio" name="quantity" value="dewPoint"> Точка росы</label>
</div>
<canvas id="chart" aria-label="График за последний час"></canvas>
<p class="muted" id="caption">Температура за последний час</p>
</section>
</main>
</body>
</html>
)PAGE";

constexpr const char* kStyle =
    R"PAGE(:root { color-scheme: light dark; --fg: #1b1f24; --bg: #f6f7f9; --card: #fff; --line: #d8dce2;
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
@media (min-width: 900px) { main { grid-template-columns: max-content minmax(0, 1fr); } }
section { background: var(--card); border: 1px solid var(--line); border-radius: 6px;
          padding: .6em; min-width: 0; overflow-x: auto; }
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
#quantity { display: none; gap: 1.2em; margin-bottom: .4em; }
body.humidity #quantity { display: flex; flex-wrap: wrap; }
canvas { width: 100%; height: 320px; display: block; }
.muted { color: var(--muted); font-size: .9em; }
)PAGE";

constexpr const char* kScript = R"PAGE("use strict";
const hour = 3600;
// What the chart can show, as the window offers it; each quantity's
// series: channel -> [[time, value], ...].
const captions = {
  temperature: "Температура за последний час",
  humidity: "Влажность за последний час",
  dewPoint: "Точка росы за последний час",
};
const series = {temperature: new Map(), humidity: new Map(), dewPoint: new Map()};
let shown = "temperature";
// Every value with the decimals the server rounds it to.
const decimals = @DECIMALS@;
// Why a run ended, as the window says it.
const ends = {
  stopped: "мониторинг остановлен",
  linkLost: "ошибка связи с устройством",
  storeFull: "переполнение буфера данных",
  portError: "ошибка при обращении к порту",
};
let colours = [];
let latest = null;
// Times in the page's own language, not the browser's.
const locale = document.documentElement.lang;
const stampFormat = new Intl.DateTimeFormat(locale, {dateStyle: "short", timeStyle: "medium"});
const clockFormat = new Intl.DateTimeFormat(locale, {hour: "2-digit", minute: "2-digit"});

function text(value) { return value === null ? "—" : value.toFixed(decimals); }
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
      : stampFormat.format(new Date(current.lastSampleTime * 1000));
  const link = document.getElementById("link");
  link.textContent = current.up ? "связь есть" : ends[current.linkEnd] || "нет связи";
  link.className = current.up ? "up" : "down";
  if (!current.humidity && shown !== "temperature") choose("temperature");
  showTable(current);
}

function append(current) {
  if (current.lastSampleTime === null) return;
  for (const [quantity, channels] of Object.entries(series)) {
    for (const c of current.channels) {
      if (c[quantity] === null) continue;
      if (!channels.has(c.channel)) channels.set(c.channel, []);
      const points = channels.get(c.channel);
      if (points.length && points[points.length - 1][0] >= current.lastSampleTime) continue;
      points.push([current.lastSampleTime, c[quantity]]);
      while (points.length && points[0][0] < current.lastSampleTime - hour) points.shift();
    }
  }
}

// The quantity the chart shows: the selector, its caption and the curves;
// kept in the address, so a reload or a bookmark shows it again.
function choose(quantity) {
  shown = quantity;
  for (const input of document.querySelectorAll("#quantity input"))
    input.checked = input.value === quantity;
  document.getElementById("caption").textContent = captions[quantity];
  const hash = quantity === "temperature" ? "" : "#" + quantity;
  window.history.replaceState(null, "", location.pathname + location.search + hash);
  draw();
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
  for (const points of series[shown].values())
    for (const [t, v] of points) if (t >= begin) { low = Math.min(low, v); high = Math.max(high, v); }
  if (!isFinite(low)) { low = 0; high = 30; }
  if (high - low < 1) { low -= 0.5; high += 0.5; }
  // Round values on the axis: a step of 1, 2 or 5 times a power of ten
  // giving at most six intervals, the ends on whole steps.
  const power = Math.pow(10, Math.floor(Math.log10((high - low) / 6)));
  const step = [1, 2, 5, 10].map(k => k * power).find(k => (high - low) / k <= 6);
  low = Math.floor(low / step) * step;
  high = Math.ceil(high / step) * step;
  const decimals = Math.max(0, -Math.floor(Math.log10(step) + 1e-9));
  const left = 44, right = 8, top = 8, bottom = 22;
  const x = t => left + (t - begin) / hour * (width - left - right);
  const y = v => top + (high - v) / (high - low) * (height - top - bottom);
  g.clearRect(0, 0, width, height);
  g.strokeStyle = style.getPropertyValue("--line");
  g.fillStyle = style.getPropertyValue("--muted");
  g.lineWidth = 1;
  for (let k = 0; low + k * step <= high + step / 2; ++k) {
    const v = low + k * step;
    g.beginPath(); g.moveTo(left, y(v)); g.lineTo(width - right, y(v)); g.stroke();
    g.fillText(v.toFixed(decimals), 2, y(v) + 4);
  }
  for (let m = 0; m <= 60; m += 15) {
    const t = begin + m * 60;
    g.beginPath(); g.moveTo(x(t), top); g.lineTo(x(t), height - bottom); g.stroke();
    // Centred under its line, but kept whole inside the canvas.
    const label = clockFormat.format(new Date(t * 1000));
    const half = g.measureText(label).width / 2;
    g.fillText(label, Math.max(0, Math.min(x(t) - half, width - 2 * half)), height - 6);
  }
  g.lineWidth = 1.5;
  for (const [channel, points] of series[shown]) {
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

function showLost() {
  const link = document.getElementById("link");
  link.textContent = "нет связи с программой"; link.className = "down";
}

function received(current) { show(current); append(current); draw(); }

async function loadHistory() {
  const history = await (await fetch("api/history?minutes=60")).json();
  for (const [quantity, channels] of Object.entries(series)) {
    channels.clear();
    for (const c of history.channels) if (c[quantity]) channels.set(c.channel, c[quantity]);
  }
}

// Follows the event stream and never gives up: the browser itself comes back
// after a dropped stream, but not after a refusal (503 when the server holds
// all the streams it takes), so then the page tries again, later each time.
function follow(deliver, lost) {
  let wait = 3000, broken = false;
  const connect = () => {
    const events = new EventSource("events");
    events.onopen = () => {
      wait = 3000;
      if (broken) loadHistory().then(draw, () => {});  // fill the gap
      broken = false;
    };
    events.onmessage = message => deliver(JSON.parse(message.data));
    events.onerror = () => {
      broken = true;
      lost();
      if (events.readyState !== EventSource.CLOSED) return;
      events.close();
      setTimeout(connect, wait);
      wait = Math.min(2 * wait, 60000);
    };
  };
  connect();
}

// A browser keeps few connections to one server, so its tabs share one
// stream where they can: the tab holding the lock follows it and passes
// each message to the others.
function share() {
  if (!navigator.locks || !window.BroadcastChannel) { follow(received, showLost); return; }
  const channel = new BroadcastChannel("klv7306-live");
  channel.onmessage = message => message.data === null ? showLost() : received(message.data);
  navigator.locks.request("klv7306-events", () => new Promise(() => {
    follow(current => { received(current); channel.postMessage(current); },
           () => { showLost(); channel.postMessage(null); });
  }));
}

async function start() {
  const asked = location.hash.slice(1);
  if (Object.hasOwn(captions, asked)) shown = asked;
  try {
    show(await (await fetch("api/current")).json());
    await loadHistory();
  } catch (e) { /* the event stream below fills in */ }
  for (const input of document.querySelectorAll("#quantity input"))
    input.addEventListener("change", () => choose(input.value));
  choose(shown);
  share();
  window.addEventListener("resize", draw);
}
start();
)PAGE";

}  // namespace

const std::string& LivePageHtml() {
    static const std::string page = kPage;
    return page;
}

const std::string& LivePageStyle() {
    static const std::string style = kStyle;
    return style;
}

const std::string& LivePageScript() {
    // The decimals the server rounds to, written into the script once.
    static const std::string script = [] {
        const std::string_view text = kScript;
        const std::string_view mark = "@DECIMALS@";
        const std::size_t at = text.find(mark);
        return std::string(text.substr(0, at)) + std::to_string(kValueDecimals) +
               std::string(text.substr(at + mark.size()));
    }();
    return script;
}

}  // namespace web
