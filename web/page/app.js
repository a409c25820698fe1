// The web view's page: asks the collector for what the main window shows once a second and
// fills the tables and charts with it. Every text goes in as text (textContent), never as
// markup: names and addresses come from the network.
"use strict";

const state = {
  sort: { hostTable: null, clientTable: null }, // { column, down }
  selectedHost: "",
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

function drawBars(canvas, bars, stacked) {
  const g = canvas.getContext("2d");
  g.clearRect(0, 0, canvas.width, canvas.height);
  if (!bars.length) return;
  const max = Math.max(1, ...bars.map((b) => (stacked ? b.up + b.down : b.value)));
  const slot = canvas.width / bars.length;
  const width = Math.max(1, slot * 0.8);
  const bottom = canvas.height - 14;
  g.font = "10px sans-serif";
  g.textAlign = "center";
  bars.forEach((bar, i) => {
    const x = i * slot + (slot - width) / 2;
    if (stacked) {
      const up = (bar.up / max) * (bottom - 4), down = (bar.down / max) * (bottom - 4);
      g.fillStyle = "#0000ff"; g.fillRect(x, bottom - up, width, up);
      g.fillStyle = "#008000"; g.fillRect(x, bottom - up - down, width, down);
    } else {
      const h = (bar.value / max) * (bottom - 4);
      g.fillStyle = bar.colour; g.fillRect(x, bottom - h, width, h);
    }
    if (bar.label && (slot > 24 || stacked)) { g.fillStyle = "#000"; g.fillText(bar.label, x + width / 2, canvas.height - 2); }
  });
}

function selectHost(key) {
  state.selectedHost = state.selectedHost === key ? "" : key;
  $("history").hidden = !state.selectedHost;
  $("historyHost").textContent = state.selectedHost;
  refresh();
}

function clock(seconds, withMinutes) {
  const d = new Date(seconds * 1000);
  const hh = String(d.getHours()).padStart(2, "0"), mm = String(d.getMinutes()).padStart(2, "0");
  return withMinutes ? hh + ":" + mm : hh;
}

async function fillHistory() {
  if (!state.selectedHost) return;
  const answer = await fetch("/api/history?host=" + encodeURIComponent(state.selectedHost));
  if (!answer.ok) return;
  const history = await answer.json();
  const points = (list, minutes) => list.map(([start, up, down], i) => ({
    up, down, label: i % (minutes ? 10 : 3) === 0 ? clock(start, minutes) : "",
  }));
  drawBars($("historyHour"), points(history.hour, true), true);
  drawBars($("historyDay"), points(history.day, false), true);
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
  // "#host=ADDRESS" opens the page on that host's traffic graph and flows; "#all" with
  // every host and client, online or not.
  const hash = new URLSearchParams(location.hash.slice(1));
  if (hash.has("all")) $("onlineHosts").checked = $("onlineClients").checked = false;
  const wanted = hash.get("host");
  if (wanted) selectHost(wanted);
  else refresh();
});
