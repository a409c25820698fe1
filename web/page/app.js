// The web view's page: asks the collector for what the main window shows once a second and
// fills the tables and charts with it. Every text goes in as text (textContent), never as
// markup: names and addresses come from the network.
"use strict";

const state = {
  sort: { hostTable: null, clientTable: null }, // { column, down }
  selectedHost: "",
  usageKey: "", // what the usage chart shows, and when it was asked
  usageAt: 0,
  eventsAt: 0, // when the alerts were last asked for
  failures: 0,
};

const $ = (id) => document.getElementById(id);

function cell(tag, text, column) {
  const element = document.createElement(tag);
  element.textContent = text;
  if (column) {
    if (column.align !== "left") element.classList.add(column.align);
    if (column.bold) element.classList.add("bold");
    if (column.italic) element.classList.add("italic");
  }
  return element;
}

function header(table, columns, sortable) {
  const key = JSON.stringify(columns.map((c) => c.header));
  if (table.dataset.columns === key) return;
  table.dataset.columns = key;
  table.replaceChildren();
  const row = document.createElement("tr");
  columns.forEach((column, index) => {
    const th = cell("th", column.header, null);
    th.classList.add(column.align);
    if (sortable) th.addEventListener("click", () => sortBy(table.id, index));
    row.append(th);
  });
  const head = document.createElement("thead");
  head.append(row);
  table.append(head, document.createElement("tbody"));
}

function sortBy(tableId, column) {
  const current = state.sort[tableId];
  state.sort[tableId] = current && current.column === column
    ? { column, down: !current.down } : { column, down: false };
  refresh();
}

function markSorted(table) {
  const order = state.sort[table.id];
  table.querySelectorAll("th").forEach((th, index) => {
    th.classList.toggle("sorted-up", !!order && order.column === index && !order.down);
    th.classList.toggle("sorted-down", !!order && order.column === index && order.down);
  });
}

// The collector sends the first rows in the chosen order; the note says when there are more.
function shownOf(section) {
  return section.rows.length < section.total ? ` (first ${section.rows.length} shown)` : "";
}

function fillRouters(routers) {
  const table = $("routerTable");
  header(table, routers.columns, false);
  const body = document.createDocumentFragment();
  for (const cells of routers.rows) {
    const tr = document.createElement("tr");
    cells.forEach((text, i) => tr.append(cell("td", text, routers.columns[i])));
    body.append(tr);
  }
  table.tBodies[0].replaceChildren(body);
  $("routerCount").textContent = routers.count;
  $("routerTotals").textContent = routers.totals;
  drawBars($("routerChart"), routers.bars.map((b) => ({ value: b.value, label: b.label, colour: b.colour })));
}

// A private MAC is chosen at random by the device and may change.
function markPrivate(td) {
  td.classList.add("private");
  td.title = "Private MAC: chosen at random by the device, and it may change";
}

function fillHosts(hosts) {
  const table = $("hostTable");
  header(table, hosts.columns, true);
  markSorted(table);
  const body = document.createDocumentFragment();
  for (const host of hosts.rows) {
    const tr = document.createElement("tr");
    tr.style.backgroundColor = host.background;
    tr.title = host.addresses;
    host.cells.forEach((text, i) => {
      const column = hosts.columns[i];
      const td = cell("td", text, column);
      if (column.online) td.classList.add(host.online ? "online" : "offline");
      if (column.traffic) td.style.color = host.traffic;
      if (column.private && host.private) markPrivate(td);
      tr.append(td);
    });
    const key = host.cells[0];
    if (key === state.selectedHost) tr.classList.add("selected");
    tr.addEventListener("click", () => selectHost(key));
    body.append(tr);
  }
  table.tBodies[0].replaceChildren(body);
  $("hostCount").textContent = hosts.count + shownOf(hosts);
}

function fillClients(clients) {
  const table = $("clientTable");
  header(table, clients.columns, true);
  markSorted(table);
  const body = document.createDocumentFragment();
  for (const client of clients.rows) {
    const tr = document.createElement("tr");
    client.cells.forEach((text, i) => {
      const column = clients.columns[i];
      const td = cell("td", text, column);
      if (column.online) td.classList.add(client.online ? "online" : "offline");
      if (column.rssi && client.rssi) td.style.color = client.rssi;
      if (column.wds && client.wds) td.classList.add("wds");
      if (column.private && client.private) markPrivate(td);
      tr.append(td);
    });
    body.append(tr);
  }
  table.tBodies[0].replaceChildren(body);
  $("clientCount").textContent = clients.count + shownOf(clients);
}

function fillFlows(flows) {
  const table = $("flowTable");
  header(table, flows.columns, false);
  const body = document.createDocumentFragment();
  for (const flow of flows.rows) {
    const tr = document.createElement("tr");
    flow.cells.forEach((text, i) => {
      const td = cell("td", text, flows.columns[i]);
      if ((i === 0 && flow.srcLocal) || (i === 2 && flow.dstLocal)) td.classList.add("local");
      if ((i === 1 && flow.dstLocal) || (i === 3 && flow.srcLocal)) td.classList.add("portbold");
      tr.append(td);
    });
    body.append(tr);
  }
  table.tBodies[0].replaceChildren(body);
  $("flowFilter").textContent = state.selectedHost ? "of " + state.selectedHost : "";
  drawBars($("portChart"), flows.bars.map((b) => ({ value: b.kb, label: String(b.port), colour: b.colour })));
}

function drawBars(canvas, bars) {
  const g = canvas.getContext("2d");
  g.clearRect(0, 0, canvas.width, canvas.height);
  if (!bars.length) return;
  const max = Math.max(1, ...bars.map((b) => b.value));
  const slot = canvas.width / bars.length;
  const width = Math.max(1, slot * 0.8);
  const bottom = canvas.height - 14;
  g.font = "10px sans-serif";
  g.textAlign = "center";
  bars.forEach((bar, i) => {
    const x = i * slot + (slot - width) / 2;
    const h = (bar.value / max) * (bottom - 4);
    g.fillStyle = bar.colour; g.fillRect(x, bottom - h, width, h);
    if (bar.label && slot > 24) { g.fillStyle = "#000"; g.fillText(bar.label, x + width / 2, canvas.height - 2); }
  });
}

function selectHost(key) {
  state.selectedHost = state.selectedHost === key ? "" : key;
  $("history").hidden = !state.selectedHost;
  $("historyHost").textContent = state.selectedHost;
  refresh();
}

// The usage chart: the ranges ask the collector per minute, hour, day or billing period
// ("month"), and show the last spans of it.
const ranges = {
  hour: { step: "minute", days: 1, spans: 60 },
  day: { step: "hour", days: 1, spans: 24 },
  month: { step: "day", days: 30, spans: 31 },
  year: { step: "month", days: 365, spans: 12 },
};
const units = [["TB", 2 ** 40], ["GB", 2 ** 30], ["MB", 2 ** 20], ["kB", 2 ** 10], ["B", 1]];

function unitFor(most) {
  return units.find(([, size]) => most >= size) || units[units.length - 1];
}

function bytesText(bytes) {
  const [name, size] = unitFor(bytes);
  return size === 1 ? bytes + " B" : (bytes / size).toFixed(1) + " " + name;
}

// A round end for the scale: 1, 2 or 5 times a power of ten.
function roundTop(most) {
  if (most <= 0) return 1;
  const power = 10 ** Math.floor(Math.log10(most));
  return [1, 2, 5, 10].map((f) => f * power).find((v) => v >= most);
}

function dateText(date) {
  const two = (n) => String(n).padStart(2, "0");
  return date.getFullYear() + "-" + two(date.getMonth() + 1) + "-" + two(date.getDate());
}

function spanLabel(start, step) {
  if (step === "minute" || step === "hour") return start.slice(11, 16);
  if (step === "day") return start.slice(5, 10);
  return start.slice(0, 7);
}

function drawUsage(canvas, spans, step) {
  const g = canvas.getContext("2d");
  g.clearRect(0, 0, canvas.width, canvas.height);
  const most = Math.max(0, ...spans.map((s) => Math.max(s.up_bytes, s.down_bytes)));
  const [unit, size] = unitFor(most);
  const top = roundTop(most / size);
  const left = 56, bottom = canvas.height - 18, height = bottom - 10;
  const slot = (canvas.width - left - 4) / Math.max(1, spans.length);
  g.font = "10px sans-serif";
  g.strokeStyle = "#ccc";
  g.fillStyle = "#000";
  g.textAlign = "right";
  // Steps of a round size: 5 of 1 (or 10), 4 of 0.5 (2).
  const steps = top / 10 ** Math.floor(Math.log10(top)) === 2 ? 4 : 5;
  for (let i = 0; i <= steps; i++) {
    const y = bottom - (i / steps) * height;
    g.beginPath(); g.moveTo(left, y); g.lineTo(canvas.width, y); g.stroke();
    g.fillText(((top * i) / steps).toLocaleString() + " " + unit, left - 4, y + 3);
  }
  g.textAlign = "center";
  const every = Math.max(1, Math.ceil(spans.length / 12));
  spans.forEach((span, i) => {
    const x = left + i * slot, width = Math.max(1, slot * 0.4);
    const up = (span.up_bytes / size / top) * height, down = (span.down_bytes / size / top) * height;
    g.fillStyle = "#0000ff"; g.fillRect(x + slot * 0.1, bottom - up, width, up);
    g.fillStyle = "#008000"; g.fillRect(x + slot * 0.5, bottom - down, width, down);
    if (i % every === 0) { g.fillStyle = "#000"; g.fillText(spanLabel(span.start, step), x + slot / 2, canvas.height - 4); }
  });
  canvas.usage = { spans, step, left, slot };
}

// The value under the pointer, as text.
function showHover(event) {
  const canvas = event.currentTarget, usage = canvas.usage;
  if (!usage) return;
  const scale = canvas.width / canvas.getBoundingClientRect().width;
  const i = Math.floor((event.offsetX * scale - usage.left) / usage.slot);
  const span = usage.spans[i];
  $("usageHover").textContent = span
    ? `${span.start.replace("T", " ").slice(0, 16)}: up ${bytesText(span.up_bytes)}, down ${bytesText(span.down_bytes)}`
    : "\u00a0";
}

async function fillHistory() {
  if (!state.selectedHost) return;
  const rangeName = document.querySelector("input[name=usageRange]:checked").value;
  const range = ranges[rangeName];
  // The history changes by the minute: asked again every 10 seconds, or for another view.
  const key = state.selectedHost + " " + rangeName;
  if (state.usageKey === key && Date.now() - state.usageAt < 10000) return;
  state.usageKey = key;
  state.usageAt = Date.now();
  const today = new Date();
  const from = new Date(today.getTime() - range.days * 86400000);
  const device = encodeURIComponent(state.selectedHost);
  const answer = await fetch(`/api/usage?device=${device}&step=${range.step}&from=${dateText(from)}&to=${dateText(today)}`);
  if (!answer.ok) return;
  const spans = await answer.json();
  // The last spans up to now: the answer runs to the end of today.
  const now = Date.now();
  const past = spans.filter((s) => range.step === "month" || Date.parse(s.start.length === 10 ? s.start + "T00:00:00" : s.start) <= now);
  drawUsage($("usageChart"), past.slice(-range.spans), range.step);
  const periods = await fetch(`/api/usage?device=${device}&step=month&from=${dateText(new Date(today.getTime() - 62 * 86400000))}&to=${dateText(today)}`);
  if (!periods.ok) return;
  const last = (await periods.json()).slice(-2);
  if (last.length === 2)
    $("usagePeriod").textContent = `This period (since ${last[1].start}): ${bytesText(last[1].up_bytes + last[1].down_bytes)}, the last one: ${bytesText(last[0].up_bytes + last[0].down_bytes)}`;
}

// What the device talks to: its top remotes, services and networks, as plain text cells.
function fillTopTable(table, headers, rows) {
  const head = document.createElement("tr");
  headers.forEach((text) => { const th = document.createElement("th"); th.textContent = text; head.append(th); });
  const body = rows.map((cells) => {
    const tr = document.createElement("tr");
    cells.forEach((text) => { const td = document.createElement("td"); td.textContent = text; tr.append(td); });
    return tr;
  });
  table.replaceChildren(head, ...body);
}

async function fillTops() {
  if (!state.selectedHost) return;
  const range = document.querySelector("input[name=topRange]:checked").value;
  const key = state.selectedHost + " " + range;
  if (state.topKey === key && Date.now() - state.topAt < 10000) return;
  state.topKey = key;
  state.topAt = Date.now();
  const answer = await fetch(`/api/top?device=${encodeURIComponent(state.selectedHost)}&range=${range}`);
  if (!answer.ok) return;
  const tops = await answer.json();
  const as = (asn) => (asn === null ? "-" : "AS" + asn);
  fillTopTable($("topRemotes"), ["Remote", "AS", "Network", "Country", "Bytes"],
    tops.remotes.map((r) => [r.address, as(r.asn), r.as_name || "-", r.country || "-", bytesText(r.bytes)]));
  fillTopTable($("topPorts"), ["Port", "Bytes"], tops.ports.map((p) => [String(p.port), bytesText(p.bytes)]));
  fillTopTable($("topNetworks"), ["AS", "Network", "Bytes"],
    tops.networks.map((n) => [as(n.asn), n.asn === null ? "(unknown)" : n.as_name || "-", bytesText(n.bytes)]));
}

function order(grid, tableId) {
  const sort = state.sort[tableId];
  const rows = grid + "Rows=" + $("rows").value;
  return sort ? `${grid}Sort=${sort.column}&${grid}Desc=${sort.down ? 1 : 0}&${rows}` : rows;
}

function query() {
  const flag = (id) => ($(id).checked ? "1" : "0");
  const parts = ["onlineHosts=" + flag("onlineHosts"), "hostDevice=" + flag("hostDevice"),
    "onlineClients=" + flag("onlineClients"), "clientDevice=" + flag("clientDevice"),
    order("host", "hostTable"), order("client", "clientTable")];
  if (state.selectedHost) parts.push("flowHost=" + encodeURIComponent(state.selectedHost));
  return parts.join("&");
}

// The last alerts, newest first, asked for every 10 seconds.
async function fillEvents() {
  if (Date.now() - state.eventsAt < 10000) return;
  state.eventsAt = Date.now();
  const answer = await fetch("/api/events");
  if (!answer.ok) return;
  const events = await answer.json();
  $("eventCount").textContent = events.length ? `(${events.length})` : "none yet";
  $("eventList").replaceChildren(...events.map((e) => {
    const item = document.createElement("li");
    item.textContent = `${e.time.replace("T", " ").slice(0, 19)}  ${e.message}`;
    return item;
  }));
}

let timer = null;
async function refresh() {
  clearTimeout(timer);
  try {
    const answer = await fetch("/api/page?" + query());
    if (!answer.ok) throw new Error(answer.status + " " + answer.statusText);
    const page = await answer.json();
    fillRouters(page.routers);
    fillHosts(page.hosts);
    fillClients(page.clients);
    fillFlows(page.flows);
    await fillHistory();
    await fillTops();
    await fillEvents();
    $("status").textContent = "updated " + new Date().toLocaleTimeString();
    $("status").classList.remove("stale");
    if (!document.body.dataset.ready) document.body.dataset.readyMs = String(Math.round(performance.now()));
    document.body.dataset.ready = "1";
  } catch (error) {
    $("status").textContent = "no answer from the collector (" + error.message + ")";
    $("status").classList.add("stale");
  }
  timer = setTimeout(refresh, 1000);
}

document.addEventListener("DOMContentLoaded", () => {
  for (const id of ["onlineHosts", "hostDevice", "onlineClients", "clientDevice", "rows"])
    $(id).addEventListener("change", refresh);
  for (const input of document.querySelectorAll("input[name=usageRange], input[name=topRange]"))
    input.addEventListener("change", refresh);
  $("usageChart").addEventListener("mousemove", showHover);
  // "#host=ADDRESS" opens the page on that host's usage chart and flows; "#all" with
  // every host and client, online or not.
  const hash = new URLSearchParams(location.hash.slice(1));
  if (hash.has("all")) $("onlineHosts").checked = $("onlineClients").checked = false;
  const wanted = hash.get("host");
  if (wanted) selectHost(wanted);
  else refresh();
});
