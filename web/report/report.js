// The report page: plays one region's traffic from the data that qxrun wrote into the page.
//
// Every number arrives as text in the form qxrun prints it, and is shown or passed on as
// that text; the page turns texts into numbers only for geometry. Every name is set as
// text, never as markup.
"use strict";

(() => {
  const timePoints = 100;
  const svgNamespace = "http://www.w3.org/2000/svg";
  const byId = (id) => document.getElementById(id);

  const region = JSON.parse(byId("region").textContent);
  // nodes: [number, x, y, diameter, name]; links: [number, origin, destination, km, km/h,
  // minutes, origin index, destination index]; truck entries per time point: [current
  // node, next node, progress, load, marker x, marker y, current index, next index].
  const { nodes, links, trucks } = region;
  const trucksByNumber = new Map(trucks.map((truck) => [truck.n, truck]));

  const map = byId("map");
  const overlay = byId("overlay");
  const tooltip = byId("tooltip");
  const markerGroup = byId("markers");
  const labelGroup = byId("labels");
  const route = byId("route");
  const timeline = byId("timeline");
  const playButton = byId("play");
  const speedChoice = byId("speed");
  const tableBody = byId("trucks").tBodies[0];

  const state = { timePoint: 1, truck: null, playing: false, timer: 0, dragged: false };
  const markers = new Map(); // truck number -> marker element
  const rows = new Map(); // truck number -> { row, cells }

  function svgElement(tag, attributes) {
    const element = document.createElementNS(svgNamespace, tag);
    for (const [name, value] of Object.entries(attributes)) element.setAttribute(name, value);
    return element;
  }

  function finite(...texts) {
    return texts.every((text) => text !== "" && Number.isFinite(Number(text)));
  }

  // ---- The map: outlines, links, nodes and labels, in map units (the group inside each
  // picture turns the vertical axis upwards).

  function drawMap() {
    const outlines = document.createDocumentFragment();
    for (const points of region.outlines) outlines.append(svgElement("polyline", { points }));
    byId("outlines").append(outlines);

    const lines = document.createDocumentFragment();
    links.forEach((link, index) => {
      const from = nodes[link[6]];
      const to = nodes[link[7]];
      if (!from || !to || !finite(from[1], from[2], to[1], to[2])) return;
      lines.append(
        svgElement("line", {
          x1: from[1],
          y1: from[2],
          x2: to[1],
          y2: to[2],
          "data-link": index,
        }),
      );
    });
    byId("links").append(lines);

    const circles = document.createDocumentFragment();
    const labels = document.createDocumentFragment();
    nodes.forEach((node, index) => {
      if (!finite(node[1], node[2])) return;
      const radius = Math.max(Number(node[3]) / 2, 0.25) || 0.25;
      const circle = svgElement("circle", { cx: node[1], cy: node[2], r: radius });
      circle.dataset.node = index;
      if (node[0] === region.factoryNode) circle.classList.add("factory");
      circles.append(circle);
      const label = svgElement("text", {
        transform: `translate(${node[1]} ${node[2]}) scale(1 -1)`,
        x: radius + 0.4,
        dy: "0.35em",
      });
      label.textContent = node[4];
      labels.append(label);
    });
    byId("nodes").append(circles);
    labelGroup.append(labels);
  }

  // ---- Zoom and pan: the view box, in the map's own units.

  function homeView() {
    let left = 1;
    let right = 100;
    let bottom = 1;
    let top = 100;
    const include = (x, y) => {
      if (!Number.isFinite(x) || !Number.isFinite(y)) return;
      left = Math.min(left, x);
      right = Math.max(right, x);
      bottom = Math.min(bottom, y);
      top = Math.max(top, y);
    };
    for (const node of nodes) include(Number(node[1]), Number(node[2]));
    for (const points of region.outlines) {
      for (const pair of points.split(" ")) {
        const [x, y] = pair.split(",");
        include(Number(x), Number(y));
      }
    }
    const margin = Math.max(right - left, top - bottom) * 0.02;
    return {
      x: left - margin,
      y: -top - margin,
      width: right - left + 2 * margin,
      height: top - bottom + 2 * margin,
    };
  }

  const home = homeView();
  let view = { ...home };
  const manyNodes = nodes.length > 150;

  function applyView() {
    const box = `${view.x} ${view.y} ${view.width} ${view.height}`;
    map.setAttribute("viewBox", box);
    overlay.setAttribute("viewBox", box);
    // Markers and labels keep their size on the screen whatever the zoom.
    const ratio = view.width / home.width;
    const size = Math.max(home.width, home.height);
    for (const marker of markers.values()) marker.setAttribute("r", size * 0.011 * ratio);
    labelGroup.setAttribute("font-size", size * 0.02 * ratio);
    labelGroup.classList.toggle("hidden", manyNodes && ratio > 0.3);
  }

  function zoomAt(factor, x, y) {
    const ratio = view.width / factor / home.width;
    if (ratio < 0.005 || ratio > 4) return;
    view = {
      x: x - (x - view.x) / factor,
      y: y - (y - view.y) / factor,
      width: view.width / factor,
      height: view.height / factor,
    };
    applyView();
  }

  function zoomCentre(factor) {
    zoomAt(factor, view.x + view.width / 2, view.y + view.height / 2);
  }

  // The map point (in view box units) under a screen point.
  function viewPoint(clientX, clientY) {
    const matrix = map.getScreenCTM();
    if (!matrix) return { x: 0, y: 0 };
    return new DOMPoint(clientX, clientY).matrixTransform(matrix.inverse());
  }

  function setUpZoomAndPan() {
    // On the frame, so that dragging or turning the wheel over a truck moves the map too.
    const frame = byId("map-frame");
    frame.addEventListener(
      "wheel",
      (event) => {
        event.preventDefault();
        const point = viewPoint(event.clientX, event.clientY);
        zoomAt(Math.exp(-event.deltaY * 0.0015), point.x, point.y);
      },
      { passive: false },
    );
    byId("zoom-in").addEventListener("click", () => zoomCentre(1.5));
    byId("zoom-out").addEventListener("click", () => zoomCentre(1 / 1.5));
    byId("zoom-reset").addEventListener("click", () => {
      view = { ...home };
      applyView();
    });

    let drag = null;
    frame.addEventListener("pointerdown", (event) => {
      if (event.button !== 0) return;
      drag = { id: event.pointerId, x: event.clientX, y: event.clientY, view, moved: false };
      state.dragged = false;
    });
    frame.addEventListener("pointermove", (event) => {
      if (!drag || drag.id !== event.pointerId) return;
      const dx = event.clientX - drag.x;
      const dy = event.clientY - drag.y;
      if (!drag.moved && Math.hypot(dx, dy) < 4) return;
      if (!drag.moved) {
        drag.moved = true;
        frame.setPointerCapture(event.pointerId);
        frame.classList.add("dragging");
        hideTooltip();
      }
      const matrix = map.getScreenCTM();
      const scale = matrix ? matrix.a : 1;
      view = { ...drag.view, x: drag.view.x - dx / scale, y: drag.view.y - dy / scale };
      applyView();
    });
    const endDrag = (event) => {
      if (!drag || drag.id !== event.pointerId) return;
      // The click that ends a drag selects nothing.
      state.dragged = drag.moved;
      frame.classList.remove("dragging");
      drag = null;
    };
    frame.addEventListener("pointerup", endDrag);
    frame.addEventListener("pointercancel", endDrag);
  }

  // ---- Hover information.

  function describe(target) {
    const data = target.dataset;
    if (data.node !== undefined) {
      const node = nodes[Number(data.node)];
      return `Node ${node[0]}\n${node[4]}`;
    }
    if (data.link !== undefined) {
      const link = links[Number(data.link)];
      return (
        `Link ${link[0]}: node ${link[1]} to node ${link[2]}\n` +
        `${link[3]} km at ${link[4]} km/h, ${link[5]} min`
      );
    }
    if (data.truck !== undefined) {
      const entry = trucksByNumber.get(data.truck).entries[state.timePoint - 1];
      return (
        `Truck ${data.truck}\nfrom ${entry[0]} ${nodes[entry[6]]?.[4] ?? ""}\n` +
        `to ${entry[1]} ${nodes[entry[7]]?.[4] ?? ""}\n${entry[2]} %, load ${entry[3]}`
      );
    }
    return "";
  }

  function hideTooltip() {
    tooltip.hidden = true;
  }

  function setUpHover() {
    const panel = byId("map-panel");
    const hover = (event) => {
      if (byId("map-frame").classList.contains("dragging")) return;
      const text = describe(event.target);
      if (!text) {
        hideTooltip();
        return;
      }
      tooltip.textContent = text;
      tooltip.hidden = false;
      const box = panel.getBoundingClientRect();
      tooltip.style.left = `${event.clientX - box.left + 14}px`;
      tooltip.style.top = `${event.clientY - box.top + 14}px`;
    };
    map.addEventListener("pointermove", hover);
    markerGroup.addEventListener("pointermove", hover);
    map.addEventListener("pointerleave", hideTooltip);
  }

  // ---- Trucks: markers, legend, table.

  function swatch(colour) {
    const mark = document.createElement("span");
    mark.className = "swatch";
    mark.style.background = colour;
    return mark;
  }

  function buildTrucks() {
    const markerFragment = document.createDocumentFragment();
    const rowFragment = document.createDocumentFragment();
    for (const truck of trucks) {
      if (truck.entries) {
        const marker = svgElement("circle", { fill: truck.colour, display: "none" });
        marker.dataset.truck = truck.n;
        marker.dataset.x = "";
        marker.dataset.y = "";
        markers.set(truck.n, marker);
        markerFragment.append(marker);
      }
      const row = document.createElement("tr");
      row.dataset.row = truck.n; // data-truck is the markers' alone
      const cells = [];
      for (let i = 0; i < 5; i += 1) {
        const cell = document.createElement("td");
        row.append(cell);
        cells.push(cell);
      }
      cells[0].append(swatch(truck.colour), document.createTextNode(truck.n));
      for (const cell of [cells[1], cells[2]]) {
        cell.append(document.createElement("span"), document.createTextNode(" "));
        cell.append(document.createElement("span"));
        cell.lastChild.className = "name";
      }
      rows.set(truck.n, { row, cells });
      rowFragment.append(row);
    }
    markerGroup.append(markerFragment);
    tableBody.append(rowFragment);
    tableBody.addEventListener("click", (event) => {
      const row = event.target.closest("tr");
      if (row) select(row.dataset.row);
    });
    markerGroup.addEventListener("click", (event) => {
      if (state.dragged) return;
      if (event.target.dataset.truck !== undefined) select(event.target.dataset.truck);
    });
  }

  function buildLegend() {
    const legend = byId("legend");
    const groups = new Map(); // colour -> truck numbers
    for (const truck of trucks) {
      if (!groups.has(truck.colour)) groups.set(truck.colour, []);
      groups.get(truck.colour).push(truck.n);
    }
    for (const [colour, numbers] of groups) {
      const item = document.createElement("li");
      const shown = numbers.slice(0, 3).join(", ") + (numbers.length > 3 ? ", \u2026" : "");
      item.append(swatch(colour), `${numbers.length > 1 ? "Trucks" : "Truck"} ${shown}`);
      legend.append(item);
    }
  }

  function setText(element, text) {
    if (element.textContent !== text) element.textContent = text;
  }

  const emptyEntry = ["0", "0", "0", "0", "", "", -1, -1];

  function showTrucks(k) {
    for (const truck of trucks) {
      const entry = truck.entries ? truck.entries[k - 1] : emptyEntry;
      const marker = markers.get(truck.n);
      if (marker && (marker.dataset.x !== entry[4] || marker.dataset.y !== entry[5])) {
        marker.dataset.x = entry[4];
        marker.dataset.y = entry[5];
        if (finite(entry[4], entry[5])) {
          marker.setAttribute("cx", entry[4]);
          marker.setAttribute("cy", entry[5]);
          marker.removeAttribute("display");
        } else {
          marker.setAttribute("display", "none");
        }
      }
      const { cells } = rows.get(truck.n);
      setText(cells[1].firstChild, entry[0]);
      setText(cells[1].lastChild, nodes[entry[6]]?.[4] ?? "");
      setText(cells[2].firstChild, entry[1]);
      setText(cells[2].lastChild, nodes[entry[7]]?.[4] ?? "");
      setText(cells[3], `${entry[2]} %`);
      setText(cells[4], entry[3]);
    }
  }

  // ---- The factory store chart.

  const chartWidth = 100;
  const chartHeight = 40;

  function chartX(k) {
    return ((k - 1) * chartWidth) / (timePoints - 1);
  }

  function drawStoreChart() {
    const values = region.store.map(Number);
    const highest = Math.max(1, ...values.filter(Number.isFinite));
    const points = values.map((value, i) => {
      const y =
        chartHeight - 2 - ((chartHeight - 4) * (Number.isFinite(value) ? value : 0)) / highest;
      return `${chartX(i + 1)},${y}`;
    });
    byId("store-line").setAttribute("points", points.join(" "));
    const chart = byId("store-chart");
    chart.addEventListener("click", (event) => {
      const box = chart.getBoundingClientRect();
      const fraction = (event.clientX - box.left) / box.width;
      pause();
      show(Math.round(fraction * (timePoints - 1)) + 1);
    });
  }

  // ---- The time point and the address.

  function clampTimePoint(k) {
    return Math.min(timePoints, Math.max(1, k));
  }

  function writeAddress() {
    const hash = `#t=${state.timePoint}` + (state.truck === null ? "" : `&truck=${state.truck}`);
    if (location.hash === hash) return;
    try {
      history.replaceState(null, "", hash);
    } catch {
      location.replace(hash);
    }
  }

  function show(k) {
    state.timePoint = clampTimePoint(k);
    const index = state.timePoint - 1;
    setText(byId("clock"), region.clock[index]);
    setText(byId("time-point"), `${state.timePoint} / ${timePoints}`);
    setText(byId("store"), region.store[index]);
    timeline.value = String(state.timePoint);
    const x = chartX(state.timePoint);
    const now = byId("store-now");
    now.setAttribute("x1", x);
    now.setAttribute("x2", x);
    showTrucks(state.timePoint);
    writeAddress();
  }

  function select(number) {
    const truck = number === null ? null : trucksByNumber.get(number);
    state.truck = truck ? truck.n : null;
    for (const [n, marker] of markers) marker.classList.toggle("selected", n === state.truck);
    for (const [n, { row }] of rows) row.classList.toggle("selected", n === state.truck);
    const selection = byId("selection");
    if (!truck) {
      selection.hidden = true;
      route.setAttribute("points", "");
      writeAddress();
      return;
    }
    // The whole day's route: the nodes the truck stands at or drives between, in order.
    const visited = [];
    for (const entry of truck.entries ?? []) {
      if (entry[0] === "0") continue;
      for (const index of [entry[6], entry[7]]) {
        if (index >= 0 && visited[visited.length - 1] !== index) visited.push(index);
      }
    }
    const points = visited
      .filter((index) => finite(nodes[index][1], nodes[index][2]))
      .map((index) => `${nodes[index][1]},${nodes[index][2]}`);
    route.setAttribute("points", points.join(" "));
    route.setAttribute("stroke", truck.colour);
    const marker = markers.get(truck.n);
    if (marker) markerGroup.append(marker); // drawn above the others
    setText(byId("selection-text"), `Truck ${truck.n}: its route for the whole day`);
    selection.hidden = false;
    rows.get(truck.n).row.scrollIntoView({ block: "nearest" });
    writeAddress();
  }

  function readAddress() {
    const fields = new URLSearchParams(location.hash.replace(/^#/, ""));
    const k = Number.parseInt(fields.get("t") ?? "1", 10);
    show(Number.isFinite(k) ? k : 1);
    select(fields.get("truck"));
  }

  // ---- Playback.

  function pause() {
    state.playing = false;
    clearTimeout(state.timer);
    playButton.textContent = "Play";
  }

  function tick() {
    if (!state.playing) return;
    if (state.timePoint >= timePoints) {
      pause();
      return;
    }
    show(state.timePoint + 1);
    if (state.timePoint >= timePoints) {
      pause();
      return;
    }
    state.timer = setTimeout(tick, 1000 / Number(speedChoice.value));
  }

  function play() {
    if (state.timePoint >= timePoints) show(1);
    state.playing = true;
    playButton.textContent = "Pause";
    clearTimeout(state.timer);
    state.timer = setTimeout(tick, 1000 / Number(speedChoice.value));
  }

  function togglePlay() {
    if (state.playing) pause();
    else play();
  }

  function step(delta) {
    pause();
    show(state.timePoint + delta);
  }

  function changeSpeed(delta) {
    const index = speedChoice.selectedIndex + delta;
    if (index >= 0 && index < speedChoice.options.length) speedChoice.selectedIndex = index;
  }

  function setUpControls() {
    playButton.addEventListener("click", togglePlay);
    byId("first").addEventListener("click", () => step(-timePoints));
    byId("back").addEventListener("click", () => step(-1));
    byId("forward").addEventListener("click", () => step(1));
    byId("last").addEventListener("click", () => step(timePoints));
    byId("selection-clear").addEventListener("click", () => select(null));
    timeline.addEventListener("input", () => {
      pause();
      show(Number(timeline.value));
    });
    window.addEventListener("hashchange", readAddress);

    const keys = {
      " ": togglePlay,
      ArrowRight: () => step(1),
      ArrowLeft: () => step(-1),
      PageDown: () => step(10),
      PageUp: () => step(-10),
      Home: () => step(-timePoints),
      End: () => step(timePoints),
      "+": () => changeSpeed(1),
      "=": () => changeSpeed(1),
      "-": () => changeSpeed(-1),
      Escape: () => select(null),
    };
    document.addEventListener("keydown", (event) => {
      if (event.ctrlKey || event.metaKey || event.altKey) return;
      if (event.target instanceof HTMLSelectElement) return;
      const action = keys[event.key];
      if (!action) return;
      event.preventDefault();
      action();
    });
  }

  document.title = `${region.label} \u2013 qxrun report`;
  byId("title").textContent = region.label;
  byId("description").textContent = region.description;
  drawMap();
  buildTrucks();
  buildLegend();
  drawStoreChart();
  applyView();
  setUpZoomAndPan();
  setUpHover();
  setUpControls();
  readAddress();
  document.body.dataset.ready = "true";
})();
