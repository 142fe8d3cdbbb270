// The report page: plays one region's traffic (one plan or several over the one network)
// from the data that qxrun wrote into the page.
//
// Every number arrives in the form qxrun prints it (bare where reading it as a number and
// printing it back gives the same text, else as a string of that text) and is shown or
// passed on as that text. The markers' positions along a line are worked out here with the
// program's own single-precision steps and written in its shortest form. Every name is set
// as text, never as markup.
/* global qxNumbers, qxMeasures */
"use strict";

(() => {
  const timePoints = 100;
  const svgNamespace = "http://www.w3.org/2000/svg";
  const byId = (id) => document.getElementById(id);
  const text = (value) => (typeof value === "string" ? value : String(value));
  const { floatText, along, turnOf } = qxNumbers;

  const region = JSON.parse(byId("region").textContent);
  // nodes: [x, y, diameter, name], node number = place + 1; links: five values each
  // (origin, destination, km, km/h, minutes).
  const { nodes, palette, plans } = region;
  const links = region.links;
  const linkCount = Math.floor(links.length / 5);
  const nodeX = Float32Array.from(nodes, (node) => Number(text(node[0])));
  const nodeY = Float32Array.from(nodes, (node) => Number(text(node[1])));

  // A node reference: null (no node), a place in the node list (its number is place + 1),
  // or "NUMBER@PLACE".
  function reference(value) {
    if (value === null) return { number: null, place: -1 };
    if (typeof value === "number") return { number: String(value + 1), place: value };
    const at = value.lastIndexOf("@");
    return { number: value.slice(0, at), place: Number(value.slice(at + 1)) };
  }

  const map = byId("map");
  const overlay = byId("overlay");
  const canvas = byId("network");
  const truckLayer = byId("truck-layer");
  const frame = byId("map-frame");
  const tooltip = byId("tooltip");
  const markerGroup = byId("markers");
  const labelGroup = byId("labels");
  const route = byId("route");
  const timeline = byId("timeline");
  const playButton = byId("play");
  const speedChoice = byId("speed");
  const tableFrame = byId("table-frame");
  const tableBody = byId("trucks").tBodies[0];

  const state = { plan: 0, timePoint: 1, truck: null, playing: false, timer: 0, dragged: false };

  function svgElement(tag, attributes) {
    const element = document.createElementNS(svgNamespace, tag);
    for (const [name, value] of Object.entries(attributes)) element.setAttribute(name, value);
    return element;
  }

  function finite(...texts) {
    return texts.every((t) => t !== "" && Number.isFinite(Number(t)));
  }

  function setText(element, value) {
    if (element.textContent !== value) element.textContent = value;
  }

  // ---- The trucks of a plan, entry by entry from their groups of time points.

  // Each truck: { n, colour, groups, at and offset (for each time point, its group and its
  // place in the group) }.
  // A group is [count, current, ...fields] or, when it starts where the one before ended,
  // [-count, ...fields]; its fields are [load] (standing at its node) or [next, load,
  // progress, turn] (moving). For each group: `current` (the reference of its node), `base`
  // (where its fields start) and `moving`. (A plan's groups are taken apart once and
  // kept: see trucksOfPlan.)
  function trucksOf(plan) {
    return plan.trucks.map(([n, colour, written]) => {
      const truck = { n: String(n), colour: palette[colour], groups: null, at: null };
      if (!written) return truck;
      // A moving group's count beyond 100 holds its arrival: one time point standing at its
      // next node with its load, made a group of its own here.
      const groups = [];
      for (const group of written) {
        const count = Math.abs(group[0]);
        if (count <= 100) {
          groups.push(group);
          continue;
        }
        group[0] = Math.sign(group[0]) * (count - 100);
        groups.push(group, [-1, group[group[0] < 0 ? 2 : 3]]);
      }
      truck.groups = groups;
      truck.at = new Uint8Array(timePoints);
      truck.offset = new Uint8Array(timePoints);
      truck.current = new Array(groups.length);
      truck.base = new Uint8Array(groups.length);
      truck.moving = new Uint8Array(groups.length);
      let k = 0;
      let endedAt = null;
      groups.forEach((group, index) => {
        const continues = group[0] < 0;
        const base = continues ? 1 : 2;
        const current = continues ? endedAt : group[1];
        const moving = group.length > base + 1;
        truck.current[index] = current;
        truck.base[index] = base;
        truck.moving[index] = moving ? 1 : 0;
        endedAt = moving ? group[base] : current;
        for (let i = 0; i < Math.abs(group[0]) && k < timePoints; i += 1) {
          truck.at[k] = index;
          truck.offset[k] = i;
          k += 1;
        }
      });
      return truck;
    });
  }

  const preparedTrucks = new Map(); // plan -> its trucks
  function trucksOfPlan(plan) {
    if (!preparedTrucks.has(plan)) preparedTrucks.set(plan, trucksOf(plan));
    return preparedTrucks.get(plan);
  }

  const emptyEntry = {
    current: reference(null),
    next: reference(null),
    progress: "0",
    load: "0",
  };

  // The entry of `truck` at time point k: its nodes, progress and load as texts.
  function entryOf(truck, k) {
    if (!truck.groups) return emptyEntry;
    const index = truck.at[k - 1];
    const group = truck.groups[index];
    const base = truck.base[index];
    const current = reference(truck.current[index]);
    if (!truck.moving[index]) {
      return { current, next: current, progress: "0", load: text(group[base]) };
    }
    const progress = group[base + 2];
    return {
      current,
      next: reference(group[base]),
      progress: text(Array.isArray(progress) ? progress[truck.offset[k - 1]] : progress),
      load: text(group[base + 1]),
    };
  }

  // The place in the node list of a node reference (-1 for none).
  function placeOfReference(value) {
    if (value === null) return -1;
    if (typeof value === "number") return value;
    return Number(value.slice(value.lastIndexOf("@") + 1));
  }

  // The turns of the lines along the file links (two a link, forwards and backwards, 0 where
  // no group drives along it), found by the line's nodes: the first link between them,
  // forwards before backwards, as qxrun finds it.
  const linkTurns = region.linkTurns;
  const turnSlots = new Map(); // from place x node count + to place -> slot
  for (let i = 0; i < linkCount; i += 1) {
    const a = reference(links[5 * i]).place;
    const b = reference(links[5 * i + 1]).place;
    if (a < 0 || b < 0) continue;
    const forward = a * nodes.length + b;
    const backward = b * nodes.length + a;
    if (!turnSlots.has(forward)) turnSlots.set(forward, 2 * i);
    if (!turnSlots.has(backward)) turnSlots.set(backward, 2 * i + 1);
  }

  // The cosine and sine of the line from node place `from` to `to`: the group's own, else
  // its link's.
  function turnAlong(group, at, from, to) {
    if (typeof group[at] === "string") group[at] = turnOf(group[at]);
    if (group[at]) return group[at];
    const slot = turnSlots.get(from * nodes.length + to);
    if (typeof linkTurns[slot] === "string") linkTurns[slot] = turnOf(linkTurns[slot]);
    return linkTurns[slot];
  }

  // Where the program draws truck's marker at time point k, as texts, or null when it draws
  // none there (read straight from the groups: this runs for every truck at every step).
  function placeAt(truck, k) {
    const index = truck.at[k - 1];
    const current = truck.current[index];
    if (current === null) return null;
    const from = placeOfReference(current);
    if (!truck.moving[index]) return from < 0 ? null : [text(nodes[from][0]), text(nodes[from][1])];
    const group = truck.groups[index];
    const base = truck.base[index];
    const to = placeOfReference(group[base]);
    if (from < 0 || to < 0) return null;
    const value = group[base + 2];
    const progress = Math.fround(
      Number(text(Array.isArray(value) ? value[truck.offset[k - 1]] : value)),
    );
    if (progress <= 0) return [text(nodes[from][0]), text(nodes[from][1])];
    const [cosine, sine] = turnAlong(group, base + 3, from, to);
    const [x, y] = along(nodeX[from], nodeY[from], nodeX[to], nodeY[to], cosine, sine, progress);
    return [floatText(x), floatText(y)];
  }

  // The marker at time point k: where the truck stands, or where it last stood.
  function markerOf(truck, k) {
    if (!truck.groups) return ["", ""];
    for (let j = k; j >= 1; j -= 1) {
      const place = placeAt(truck, j);
      if (place) return place;
    }
    return ["", ""];
  }

  // ---- The map: the network drawn once on a canvas for each view, in map units.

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
    for (let i = 0; i < nodes.length; i += 1) include(nodeX[i], nodeY[i]);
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
  const outlines = region.outlines.map((points) =>
    points.split(" ").map((pair) => pair.split(",").map(Number)),
  );

  // The view box's mapping onto the frame, as the pictures' (centred, aspect kept).
  // The frame's size, kept up to date without asking for a layout at every step.
  let frameWidth = frame.clientWidth;
  let frameHeight = frame.clientHeight;

  function screenMapping() {
    const width = frameWidth;
    const height = frameHeight;
    const scale = Math.min(width / view.width, height / view.height);
    return {
      scale,
      left: (width - view.width * scale) / 2,
      top: (height - view.height * scale) / 2,
      width,
      height,
    };
  }

  function nodeRadius(index) {
    return Math.max(Number(text(nodes[index][2])) / 2, 0.25) || 0.25;
  }

  const style = getComputedStyle(document.documentElement);
  const colours = {
    road: style.getPropertyValue("--road").trim() || "#aaaaaa",
    outline: style.getPropertyValue("--outline").trim() || "#00aa00",
    ground: style.getPropertyValue("--ground").trim() || "#000000",
  };

  let hovered = null; // { kind: "node" | "link", index }

  // Draws the line from (x1, y1) to (x2, y2), clipped to the picture, one pixel wide.
  function drawLinePixels(pixels, width, height, x1, y1, x2, y2, colour) {
    // Clipped to the picture first (Liang-Barsky), so that a long line costs its visible part.
    let t0 = 0;
    let t1 = 1;
    const dx = x2 - x1;
    const dy = y2 - y1;
    for (const [p, q] of [
      [-dx, x1],
      [dx, width - 1 - x1],
      [-dy, y1],
      [dy, height - 1 - y1],
    ]) {
      if (p === 0) {
        if (q < 0) return;
      } else {
        const t = q / p;
        if (p < 0) t0 = Math.max(t0, t);
        else t1 = Math.min(t1, t);
      }
    }
    if (t0 > t1) return;
    let x = Math.round(x1 + t0 * dx);
    let y = Math.round(y1 + t0 * dy);
    const xEnd = Math.round(x1 + t1 * dx);
    const yEnd = Math.round(y1 + t1 * dy);
    const stepX = x < xEnd ? 1 : -1;
    const stepY = y < yEnd ? 1 : -1;
    const ax = Math.abs(xEnd - x);
    const ay = -Math.abs(yEnd - y);
    let error = ax + ay;
    for (;;) {
      if (x >= 0 && x < width && y >= 0 && y < height) pixels[y * width + x] = colour;
      if (x === xEnd && y === yEnd) break;
      const twice = 2 * error;
      if (twice >= ay) {
        error += ay;
        x += stepX;
      }
      if (twice <= ax) {
        error += ax;
        y += stepY;
      }
    }
  }

  // The network's pixels for the view, kept while the view and the size stay.
  let networkPixels = null;
  let networkView = "";
  const nodeDiscs = new Map(); // radius and outline -> disc pixels

  // Nodes larger than this (in device pixels; close in, a few) are drawn as circles.
  const largeDisc = 40;
  let largeNodes = [];

  function networkPicture(m, ratio, width, height) {
    const key = `${view.x} ${view.y} ${view.width} ${view.height} ${width} ${height}`;
    if (networkPixels && networkView === key) return networkPixels;
    networkView = key;
    largeNodes = [];
    networkPixels = new ImageData(width, height);
    const pixels = new Uint32Array(networkPixels.data.buffer);
    const sx = (x) => ((x - view.x) * m.scale + m.left) * ratio;
    const sy = (y) => ((-y - view.y) * m.scale + m.top) * ratio;
    const outline = pixelOf(colours.outline);
    for (const points of outlines) {
      for (let i = 1; i < points.length; i += 1) {
        const [xa, ya] = points[i - 1];
        const [xb, yb] = points[i];
        const ends = [sx(xa), sy(ya), sx(xb), sy(yb)];
        if (ends.every(Number.isFinite)) drawLinePixels(pixels, width, height, ...ends, outline);
      }
    }
    const road = pixelOf(colours.road);
    for (let i = 0; i < linkCount; i += 1) {
      const a = reference(links[5 * i]).place;
      const b = reference(links[5 * i + 1]).place;
      if (a < 0 || b < 0) continue;
      const ends = [sx(nodeX[a]), sy(nodeY[a]), sx(nodeX[b]), sy(nodeY[b])];
      if (ends.every(Number.isFinite)) drawLinePixels(pixels, width, height, ...ends, road);
    }
    const ground = pixelOf(colours.ground);
    const white = pixelOf("#ffffff");
    for (let i = 0; i < nodes.length; i += 1) {
      const cx = Math.round(sx(nodeX[i]));
      const cy = Math.round(sy(nodeY[i]));
      const r = Math.max(nodeRadius(i) * m.scale * ratio, 1.5);
      if (!(cx >= -r && cx <= width + r && cy >= -r && cy <= height + r)) continue;
      if (r > largeDisc) {
        largeNodes.push(i); // drawn as circles over the picture
        continue;
      }
      const discKey = Math.round(r * 4);
      if (!nodeDiscs.has(discKey)) nodeDiscs.set(discKey, discOf(discKey / 4, 1.5 * ratio));
      const disc = nodeDiscs.get(discKey);
      const edge = i + 1 === region.factoryNode ? white : road;
      for (let j = 0; j < disc.length; j += 3) {
        const x = cx + disc[j];
        const y = cy + disc[j + 1];
        if (x >= 0 && x < width && y >= 0 && y < height) {
          pixels[y * width + x] = disc[j + 2] ? edge : ground;
        }
      }
    }
    return networkPixels;
  }

  // The network, pixel by pixel (a hundred thousand roads cost the browser's own drawing
  // seconds), and the hovered node or link over it.
  function drawNetwork() {
    const m = screenMapping();
    const ratio = window.devicePixelRatio || 1;
    const pixelWidth = Math.max(1, Math.round(m.width * ratio));
    const pixelHeight = Math.max(1, Math.round(m.height * ratio));
    if (canvas.width !== pixelWidth || canvas.height !== pixelHeight) {
      canvas.width = pixelWidth;
      canvas.height = pixelHeight;
    }
    const g = canvas.getContext("2d");
    g.putImageData(networkPicture(m, ratio, pixelWidth, pixelHeight), 0, 0);
    g.setTransform(ratio, 0, 0, ratio, 0, 0);
    const sx = (x) => (x - view.x) * m.scale + m.left;
    const sy = (y) => (-y - view.y) * m.scale + m.top;

    g.lineWidth = 1.5;
    for (const i of largeNodes) {
      g.beginPath();
      g.arc(sx(nodeX[i]), sy(nodeY[i]), nodeRadius(i) * m.scale, 0, 2 * Math.PI);
      g.fillStyle = colours.ground;
      g.fill();
      g.strokeStyle = i + 1 === region.factoryNode ? "#ffffff" : colours.road;
      g.stroke();
    }

    if (hovered) {
      g.strokeStyle = "#ffffff";
      g.lineWidth = hovered.kind === "link" ? 4 : 3;
      g.beginPath();
      if (hovered.kind === "link") {
        const a = reference(links[5 * hovered.index]).place;
        const b = reference(links[5 * hovered.index + 1]).place;
        g.moveTo(sx(nodeX[a]), sy(nodeY[a]));
        g.lineTo(sx(nodeX[b]), sy(nodeY[b]));
      } else {
        const i = hovered.index;
        const r = Math.max(nodeRadius(i) * m.scale, 1);
        g.arc(sx(nodeX[i]), sy(nodeY[i]), r, 0, 2 * Math.PI);
      }
      g.stroke();
    }
  }

  let drawPending = false;
  function redrawSoon() {
    if (drawPending) return;
    drawPending = true;
    requestAnimationFrame(() => {
      drawPending = false;
      drawNetwork();
    });
  }

  // Labels as text elements: every node's in a small network, else only those in view once
  // few enough are.
  const allLabels = nodes.length <= 2000;
  const labelsInView = 300;

  function labelElement(index) {
    const radius = nodeRadius(index);
    const label = svgElement("text", {
      transform: `translate(${text(nodes[index][0])} ${text(nodes[index][1])}) scale(1 -1)`,
      x: radius + 0.4,
      dy: "0.35em",
    });
    label.textContent = nodes[index][3];
    return label;
  }

  function placeLabels(ratio) {
    if (allLabels) {
      if (!labelGroup.firstChild && nodes.length) {
        const fragment = document.createDocumentFragment();
        nodes.forEach((node, index) => {
          if (finite(text(node[0]), text(node[1]))) fragment.append(labelElement(index));
        });
        labelGroup.append(fragment);
      }
      labelGroup.classList.toggle("hidden", nodes.length > 150 && ratio > 0.3);
      return;
    }
    const inView = [];
    for (let i = 0; i < nodes.length && inView.length <= labelsInView; i += 1) {
      const x = nodeX[i];
      const y = -nodeY[i];
      if (x >= view.x && x <= view.x + view.width && y >= view.y && y <= view.y + view.height) {
        inView.push(i);
      }
    }
    labelGroup.replaceChildren(...(inView.length <= labelsInView ? inView.map(labelElement) : []));
  }

  // ---- Zoom and pan: the view box, in the map's own units.

  function applyView() {
    const box = `${view.x} ${view.y} ${view.width} ${view.height}`;
    map.setAttribute("viewBox", box);
    overlay.setAttribute("viewBox", box);
    // Markers and labels keep their size on the screen whatever the zoom.
    const ratio = view.width / home.width;
    const size = Math.max(home.width, home.height);
    markerRadius = size * 0.011 * ratio;
    labelGroup.setAttribute("font-size", size * 0.02 * ratio);
    placeLabels(ratio);
    redrawSoon();
    drawTrucksSoon();
  }

  function zoomAt(factor, x, y) {
    const ratio = view.width / factor / home.width;
    if (ratio < 0.0005 || ratio > 4) return;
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
    new ResizeObserver(() => {
      frameWidth = frame.clientWidth;
      frameHeight = frame.clientHeight;
      redrawSoon();
      drawTrucksSoon();
    }).observe(frame);
  }

  // ---- Hover information: the node or link under the pointer, found in a grid of cells.

  // Built when the pointer first moves over the map.
  let gridSearch = null;
  const grid = (x, y, reach) => {
    gridSearch ??= buildGrid();
    return gridSearch(x, y, reach);
  };

  function buildGrid() {
    const cells = new Map(); // cell key -> { nodes: [], links: [] }
    const count = Math.max(1, linkCount + nodes.length);
    const size = Math.max(home.width, home.height) / Math.max(8, Math.sqrt(count / 2));
    const key = (i, j) => i * 4194304 + j;
    const cellAt = (x, y) => [Math.floor(x / size), Math.floor(y / size)];
    const cell = (i, j) => {
      let found = cells.get(key(i, j));
      if (!found) {
        found = { nodes: [], links: [] };
        cells.set(key(i, j), found);
      }
      return found;
    };
    for (let n = 0; n < nodes.length; n += 1) {
      if (!Number.isFinite(nodeX[n] + nodeY[n])) continue;
      const [i, j] = cellAt(nodeX[n], nodeY[n]);
      cell(i, j).nodes.push(n);
    }
    // Each link in the cells along it (a query looks one cell further round).
    for (let l = 0; l < linkCount; l += 1) {
      const a = reference(links[5 * l]).place;
      const b = reference(links[5 * l + 1]).place;
      if (a < 0 || b < 0 || !Number.isFinite(nodeX[a] + nodeY[a] + nodeX[b] + nodeY[b])) continue;
      const length = Math.hypot(nodeX[b] - nodeX[a], nodeY[b] - nodeY[a]);
      const samples = Math.ceil(length / size) + 1;
      if (samples > 4096) continue; // no hover for absurd lengths
      let last = NaN;
      for (let s = 0; s <= samples; s += 1) {
        const t = s / samples;
        const [i, j] = cellAt(
          nodeX[a] + t * (nodeX[b] - nodeX[a]),
          nodeY[a] + t * (nodeY[b] - nodeY[a]),
        );
        if (key(i, j) === last) continue;
        last = key(i, j);
        cell(i, j).links.push(l);
      }
    }
    // What lies within `reach` map units of (x, y): the nearest node, else the nearest link.
    return (x, y, reach) => {
      const [i1, j1] = cellAt(x - reach - size, y - reach - size);
      const [i2, j2] = cellAt(x + reach + size, y + reach + size);
      if ((i2 - i1 + 1) * (j2 - j1 + 1) > 400) return null;
      const seen = new Set();
      let best = null;
      let bestDistance = Infinity;
      for (let i = i1; i <= i2; i += 1) {
        for (let j = j1; j <= j2; j += 1) {
          for (const n of cells.get(key(i, j))?.nodes ?? []) {
            const d = Math.hypot(nodeX[n] - x, nodeY[n] - y) - nodeRadius(n);
            if (d <= reach && d < bestDistance) {
              best = { kind: "node", index: n };
              bestDistance = d;
            }
          }
        }
      }
      if (best) return best;
      for (let i = i1; i <= i2; i += 1) {
        for (let j = j1; j <= j2; j += 1) {
          for (const l of cells.get(key(i, j))?.links ?? []) {
            if (seen.has(l)) continue;
            seen.add(l);
            const a = reference(links[5 * l]).place;
            const b = reference(links[5 * l + 1]).place;
            const dx = nodeX[b] - nodeX[a];
            const dy = nodeY[b] - nodeY[a];
            const length2 = dx * dx + dy * dy;
            const t = length2 > 0 ? ((x - nodeX[a]) * dx + (y - nodeY[a]) * dy) / length2 : 0;
            const u = Math.min(1, Math.max(0, t));
            const d = Math.hypot(nodeX[a] + u * dx - x, nodeY[a] + u * dy - y);
            if (d <= reach && d < bestDistance) {
              best = { kind: "link", index: l };
              bestDistance = d;
            }
          }
        }
      }
      return best;
    };
  }

  function describeTruck(number) {
    const truck = trucksByNumber.get(number);
    const entry = entryOf(truck, state.timePoint);
    const name = (node) => (node.place >= 0 ? nodes[node.place][3] : "");
    return (
      `Truck ${number}\nfrom ${entry.current.number ?? "0"} ${name(entry.current)}\n` +
      `to ${entry.next.number ?? "0"} ${name(entry.next)}\n${entry.progress} %, load ${entry.load}`
    );
  }

  function describe(found) {
    if (found.kind === "node") {
      return `Node ${found.index + 1}\n${nodes[found.index][3]}`;
    }
    const value = (i) => text(links[5 * found.index + i]);
    const end = (i) => reference(links[5 * found.index + i]).number ?? "0";
    return (
      `Link ${found.index + 1}: node ${end(0)} to node ${end(1)}\n` +
      `${value(2)} km at ${value(3)} km/h, ${value(4)} min`
    );
  }

  function hideTooltip() {
    tooltip.hidden = true;
    if (hovered) {
      hovered = null;
      redrawSoon();
    }
  }

  function showTooltip(event, content) {
    tooltip.textContent = content;
    tooltip.hidden = false;
    const box = byId("map-panel").getBoundingClientRect();
    tooltip.style.left = `${event.clientX - box.left + 14}px`;
    tooltip.style.top = `${event.clientY - box.top + 14}px`;
  }

  function setUpHover() {
    map.addEventListener("pointermove", (event) => {
      if (frame.classList.contains("dragging")) return;
      const truck = markerAt(event.clientX, event.clientY);
      if (truck !== null) {
        if (hovered) {
          hovered = null;
          redrawSoon();
        }
        showTooltip(event, describeTruck(truck));
        return;
      }
      const point = viewPoint(event.clientX, event.clientY);
      const matrix = map.getScreenCTM();
      const reach = 5 / (matrix ? matrix.a : 1);
      const found = grid(point.x, -point.y, reach);
      if (!found) {
        hideTooltip();
        return;
      }
      if (!hovered || hovered.kind !== found.kind || hovered.index !== found.index) {
        hovered = found;
        redrawSoon();
      }
      showTooltip(event, describe(found));
    });
    map.addEventListener("pointerleave", hideTooltip);
  }

  // ---- Trucks: markers, legend, table.

  let trucks = [];
  let trucksByNumber = new Map();
  const markers = new Map(); // truck number -> marker element
  const shownAt = new Map(); // truck number -> [x, y] texts of its marker

  function swatch(colour) {
    const mark = document.createElement("span");
    mark.className = "swatch";
    mark.style.background = colour;
    return mark;
  }

  function buildMarkers() {
    markers.clear();
    shownAt.clear();
    const fragment = document.createDocumentFragment();
    const planNumber = String(state.plan + 1);
    for (const truck of trucks) {
      if (!truck.groups) continue;
      const marker = svgElement("circle", { fill: truck.colour, display: "none" });
      marker.dataset.truck = truck.n;
      marker.dataset.plan = planNumber;
      marker.dataset.x = "";
      marker.dataset.y = "";
      markers.set(truck.n, marker);
      fragment.append(marker);
    }
    markerGroup.replaceChildren(fragment);
  }

  function buildLegend() {
    const legend = byId("legend");
    const groups = new Map(); // colour -> truck numbers
    for (const truck of trucks) {
      if (!groups.has(truck.colour)) groups.set(truck.colour, []);
      groups.get(truck.colour).push(truck.n);
    }
    const items = [];
    for (const [colour, numbers] of groups) {
      const item = document.createElement("li");
      const shown = numbers.slice(0, 3).join(", ") + (numbers.length > 3 ? ", \u2026" : "");
      item.append(swatch(colour), `${numbers.length > 1 ? "Trucks" : "Truck"} ${shown}`);
      items.push(item);
    }
    legend.replaceChildren(...items);
  }

  // The table holds a row for the trucks in view only (all of them when they are few); the
  // rows are kept and refilled as the table scrolls or the time point changes.
  const allRows = 200;
  let rowHeight = 0;
  let firstRow = 0;
  const rowPool = [];
  const topSpacer = document.createElement("tr");
  const bottomSpacer = document.createElement("tr");
  topSpacer.className = "spacer";
  bottomSpacer.className = "spacer";

  function makeRow() {
    const row = document.createElement("tr");
    const cells = [];
    for (let i = 0; i < 5; i += 1) {
      const cell = document.createElement("td");
      row.append(cell);
      cells.push(cell);
    }
    cells[0].append(swatch(""), document.createTextNode(""));
    for (const cell of [cells[1], cells[2]]) {
      cell.append(document.createElement("span"), document.createTextNode(" "));
      cell.append(document.createElement("span"));
      cell.lastChild.className = "name";
    }
    return { row, cells, truck: null };
  }

  const dash = "\u2013";

  function fillRow(slot, truck, k) {
    const { row, cells } = slot;
    if (slot.truck !== truck) {
      slot.truck = truck;
      row.dataset.row = truck.n; // data-truck is the markers' alone
      cells[0].firstChild.style.background = truck.colour;
      setText(cells[0].lastChild, truck.n);
    }
    row.classList.toggle("selected", truck.n === state.truck);
    const entry = entryOf(truck, k);
    const name = (node) => (node.place >= 0 ? nodes[node.place][3] : "");
    // A truck that stands nowhere shows a dash, not node 0.
    const nowhere = entry.current.number === null && entry.next.number === null;
    setText(cells[1].firstChild, entry.current.number ?? dash);
    setText(cells[1].lastChild, name(entry.current));
    setText(cells[2].firstChild, entry.next.number ?? dash);
    setText(cells[2].lastChild, name(entry.next));
    setText(cells[3], nowhere && entry.progress === "0" ? dash : `${entry.progress} %`);
    setText(cells[4], nowhere && entry.load === "0" ? dash : entry.load);
  }

  // The table's height, kept up to date without asking for a layout at every step.
  let tableHeight = 0;
  let tableScroll = 0;

  function scrollTableTo(top) {
    tableFrame.scrollTop = top;
    tableScroll = tableFrame.scrollTop;
  }

  function visibleRowCount() {
    if (trucks.length <= allRows) return trucks.length;
    return Math.min(trucks.length, Math.ceil(tableHeight / (rowHeight || 20)) + 4);
  }

  function showRows() {
    const count = visibleRowCount();
    const virtual = trucks.length > allRows;
    if (virtual) {
      const height = rowHeight || 20;
      firstRow = Math.max(0, Math.min(trucks.length - count, Math.floor(tableScroll / height) - 1));
      topSpacer.style.height = `${firstRow * height}px`;
      bottomSpacer.style.height = `${(trucks.length - firstRow - count) * height}px`;
    } else {
      firstRow = 0;
    }
    while (rowPool.length < count) rowPool.push(makeRow());
    const wanted = [];
    if (virtual) wanted.push(topSpacer);
    for (let i = 0; i < count; i += 1) {
      fillRow(rowPool[i], trucks[firstRow + i], state.timePoint);
      wanted.push(rowPool[i].row);
    }
    if (virtual) wanted.push(bottomSpacer);
    const current = tableBody.children;
    if (current.length !== wanted.length || wanted.some((row, i) => current[i] !== row)) {
      tableBody.replaceChildren(...wanted);
    }
    if (virtual && !rowHeight && count > 0) {
      rowHeight = rowPool[0].row.getBoundingClientRect().height || 20;
      showRows();
    }
  }

  function setUpTable() {
    tableBody.addEventListener("click", (event) => {
      const row = event.target.closest("tr");
      if (row && row.dataset.row !== undefined) select(row.dataset.row);
    });
    tableFrame.addEventListener("scroll", () => {
      tableScroll = tableFrame.scrollTop;
      if (trucks.length > allRows) showRows();
    });
    tableHeight = tableFrame.clientHeight;
    new ResizeObserver(() => {
      if (tableFrame.clientHeight === tableHeight) return;
      tableHeight = tableFrame.clientHeight;
      if (trucks.length > allRows) showRows();
    }).observe(tableFrame);
    map.addEventListener("click", (event) => {
      if (state.dragged) return;
      const truck = markerAt(event.clientX, event.clientY);
      if (truck !== null) select(truck);
    });
  }

  // The markers are drawn on a canvas of their own above the map; their elements (kept out
  // of the rendering) carry each truck's position for whoever reads the page.
  let markerRadius = 1;
  let trucksPending = false;
  const colourPixels = new Map(); // colour -> its pixel

  // A marker's pixels around its centre: [dx, dy, edge] with edge 1 on the outline, for a
  // radius and an outline width in device pixels.
  function discOf(radius, outline) {
    const pixels = [];
    const reach = Math.ceil(radius);
    for (let dy = -reach; dy <= reach; dy += 1) {
      for (let dx = -reach; dx <= reach; dx += 1) {
        const d = Math.hypot(dx, dy);
        if (d <= radius) pixels.push(dx, dy, d > radius - outline ? 1 : 0);
      }
    }
    return pixels;
  }

  // A colour "#rrggbb" as the bytes of an opaque pixel in memory order.
  function pixelOf(colour) {
    const value = Number.parseInt(colour.slice(1), 16);
    const bytes = new Uint8ClampedArray([value >> 16, (value >> 8) & 255, value & 255, 255]);
    return new Uint32Array(bytes.buffer)[0];
  }

  let truckPixels = null; // the layer's ImageData, kept while its size stays

  // The markers, pixel by pixel into the layer (thousands of them cost a few milliseconds
  // this way), the selected truck's last, above the rest.
  function drawTrucks() {
    const m = screenMapping();
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(m.width * ratio));
    const height = Math.max(1, Math.round(m.height * ratio));
    if (truckLayer.width !== width || truckLayer.height !== height) {
      truckLayer.width = width;
      truckLayer.height = height;
    }
    if (!truckPixels || truckPixels.width !== width || truckPixels.height !== height) {
      truckPixels = new ImageData(width, height);
    }
    const pixels = new Uint32Array(truckPixels.data.buffer);
    pixels.fill(0);
    const radius = Math.max(markerRadius * m.scale, 2) * ratio;
    const plain = discOf(radius, ratio);
    const chosen = discOf(radius, 3 * ratio);
    const black = pixelOf("#000000");
    const white = pixelOf("#ffffff");
    const stamp = (truck, disc, edge) => {
      const place = shownAt.get(truck.n);
      if (!place || !finite(place[0], place[1])) return;
      const cx = Math.round(((Number(place[0]) - view.x) * m.scale + m.left) * ratio);
      const cy = Math.round(((-Number(place[1]) - view.y) * m.scale + m.top) * ratio);
      if (cx < -radius || cx > width + radius || cy < -radius || cy > height + radius) return;
      const fill = colourPixels.get(truck.colour) ?? pixelOf(truck.colour);
      colourPixels.set(truck.colour, fill);
      for (let i = 0; i < disc.length; i += 3) {
        const x = cx + disc[i];
        const y = cy + disc[i + 1];
        if (x >= 0 && x < width && y >= 0 && y < height) {
          pixels[y * width + x] = disc[i + 2] ? edge : fill;
        }
      }
    };
    let selected = null;
    for (const truck of trucks) {
      if (truck.n === state.truck) selected = truck;
      else stamp(truck, plain, black);
    }
    if (selected) stamp(selected, chosen, white);
    truckLayer.getContext("2d").putImageData(truckPixels, 0, 0);
  }

  function drawTrucksSoon() {
    if (trucksPending) return;
    trucksPending = true;
    requestAnimationFrame(() => {
      trucksPending = false;
      drawTrucks();
    });
  }

  // The truck whose marker is under a screen point, the topmost (the selected one, else the
  // last drawn), or null.
  function markerAt(clientX, clientY) {
    const m = screenMapping();
    const box = frame.getBoundingClientRect();
    const r = Math.max(markerRadius * m.scale, 2) + 1;
    const hit = (truck) => {
      const place = shownAt.get(truck.n);
      if (!place || !finite(place[0], place[1])) return false;
      const px = box.left + (Number(place[0]) - view.x) * m.scale + m.left;
      const py = box.top + (-Number(place[1]) - view.y) * m.scale + m.top;
      return Math.hypot(px - clientX, py - clientY) <= r;
    };
    const selected = state.truck === null ? null : trucksByNumber.get(state.truck);
    if (selected && hit(selected)) return selected.n;
    for (let i = trucks.length - 1; i >= 0; i -= 1) if (hit(trucks[i])) return trucks[i].n;
    return null;
  }

  function showMarkers(k) {
    for (const truck of trucks) {
      const marker = markers.get(truck.n);
      if (!marker) continue;
      const [x, y] = markerOf(truck, k);
      const shown = shownAt.get(truck.n);
      if (shown && shown[0] === x && shown[1] === y) continue;
      const wasShown = shown ? finite(shown[0], shown[1]) : false;
      shownAt.set(truck.n, [x, y]);
      marker.setAttribute("data-x", x);
      marker.setAttribute("data-y", y);
      const isShown = finite(x, y);
      if (isShown !== wasShown || !shown) {
        if (isShown) marker.removeAttribute("display");
        else marker.setAttribute("display", "none");
      }
    }
    drawTrucksSoon();
  }

  // ---- The factory store chart: every plan's line, the chosen one drawn over the others.

  const chartWidth = 100;
  const chartHeight = 40;

  function chartX(k) {
    return ((k - 1) * chartWidth) / (timePoints - 1);
  }

  function drawStoreChart() {
    const chart = byId("store-chart");
    const series = plans.map((plan) => plan.store.map((value) => Number(text(value))));
    const highest = Math.max(1, ...series.flat().filter(Number.isFinite));
    const lines = series.map((values, p) => {
      const points = values.map((value, i) => {
        const y =
          chartHeight - 2 - ((chartHeight - 4) * (Number.isFinite(value) ? value : 0)) / highest;
        return `${chartX(i + 1)},${y}`;
      });
      const line = svgElement("polyline", { points: points.join(" ") });
      line.classList.add("store-line");
      line.dataset.plan = String(p + 1);
      return line;
    });
    byId("store-lines").replaceChildren(...lines);
    chart.addEventListener("click", (event) => {
      const box = chart.getBoundingClientRect();
      const fraction = (event.clientX - box.left) / box.width;
      pause();
      show(Math.round(fraction * (timePoints - 1)) + 1);
    });
  }

  function markChosenPlanLine() {
    for (const line of byId("store-lines").children) {
      line.classList.toggle("chosen", line.dataset.plan === String(state.plan + 1));
      if (line.dataset.plan === String(state.plan + 1)) line.parentNode.append(line);
    }
  }

  // ---- The measures: the plan totals side by side, the chosen plan's trucks and warnings,
  // filled when the panel is first shown and again for another plan. Long lists come a
  // few hundred rows at a time.

  const listStep = 200;
  const measuresShown = { plan: -1, trucks: 0, warnings: 0 };

  function tableRow(texts, cellTag = "td") {
    const row = document.createElement("tr");
    for (const value of texts) {
      const cell = document.createElement(cellTag);
      cell.textContent = value;
      row.append(cell);
    }
    return row;
  }

  function showMoreTruckMeasures() {
    const { perTruck } = plans[state.plan].measures;
    const rows = perTruck
      .slice(measuresShown.trucks, measuresShown.trucks + listStep)
      .map((truck) => tableRow(qxMeasures.truckRow(truck)));
    byId("truck-measures").tBodies[0].append(...rows);
    measuresShown.trucks += rows.length;
    byId("more-truck-measures").hidden = measuresShown.trucks >= perTruck.length;
  }

  function showMoreWarnings() {
    const { warnings } = plans[state.plan].measures;
    const items = warnings
      .slice(measuresShown.warnings, measuresShown.warnings + listStep)
      .map((warning) => {
        const item = document.createElement("li");
        const jump = document.createElement("button");
        jump.type = "button";
        const [truck, timePoint, message] = warning;
        jump.textContent = message;
        jump.dataset.timePoint = String(timePoint);
        jump.dataset.jumpTo = String(truck); // data-truck is the markers' alone
        item.append(jump);
        return item;
      });
    byId("warnings").append(...items);
    measuresShown.warnings += items.length;
    byId("more-warnings").hidden = measuresShown.warnings >= warnings.length;
    byId("no-warnings").hidden = warnings.length > 0;
  }

  function fillMeasures() {
    if (measuresShown.plan === state.plan || byId("measures").hidden) return;
    measuresShown.plan = state.plan;
    const [heading, ...rows] = qxMeasures.totalsTable(
      plans.map((plan) => plan.measures),
      plans.map((plan) => plan.file),
    );
    const head = document.createElement("thead");
    head.append(tableRow(heading, "th"));
    const body = document.createElement("tbody");
    body.append(...rows.map((row) => tableRow(row)));
    byId("plan-totals").replaceChildren(head, body);
    byId("truck-measures").tBodies[0].replaceChildren();
    byId("warnings").replaceChildren();
    measuresShown.trucks = 0;
    measuresShown.warnings = 0;
    showMoreTruckMeasures();
    showMoreWarnings();
  }

  function showSide(measures) {
    byId("measures").hidden = !measures;
    tableFrame.hidden = measures;
    byId("show-measures").setAttribute("aria-pressed", String(measures));
    byId("show-trucks").setAttribute("aria-pressed", String(!measures));
    fillMeasures();
  }

  function setUpMeasures() {
    byId("show-trucks").addEventListener("click", () => showSide(false));
    byId("show-measures").addEventListener("click", () => showSide(true));
    byId("more-truck-measures").addEventListener("click", showMoreTruckMeasures);
    byId("more-warnings").addEventListener("click", showMoreWarnings);
    // A warning shows its time point with its truck selected.
    byId("warnings").addEventListener("click", (event) => {
      const jump = event.target.closest("button");
      if (!jump) return;
      pause();
      show(Number(jump.dataset.timePoint));
      select(jump.dataset.jumpTo);
    });
  }

  // ---- The time point, the plan and the address.

  function clampTimePoint(k) {
    return Math.min(timePoints, Math.max(1, k));
  }

  function writeAddress() {
    const hash =
      (plans.length > 1 ? `#plan=${state.plan + 1}&` : "#") +
      `t=${state.timePoint}` +
      (state.truck === null ? "" : `&truck=${state.truck}`);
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
    const plan = plans[state.plan];
    setText(byId("clock"), plan.clock[index]);
    setText(byId("time-point"), `${state.timePoint} / ${timePoints}`);
    setText(byId("store"), text(plan.store[index]));
    timeline.value = String(state.timePoint);
    const x = chartX(state.timePoint);
    const now = byId("store-now");
    now.setAttribute("x1", x);
    now.setAttribute("x2", x);
    showMarkers(state.timePoint);
    showRows();
    writeAddress();
  }

  function choosePlan(p) {
    const chosen = Number.isInteger(p) && p >= 0 && p < plans.length ? p : 0;
    if (chosen === state.plan && trucks.length) return;
    state.plan = chosen;
    const plan = plans[chosen];
    trucks = trucksOfPlan(plan);
    trucksByNumber = new Map(trucks.map((truck) => [truck.n, truck]));
    byId("description").textContent = plan.description;
    byId("plan").value = String(chosen + 1);
    buildMarkers();
    buildLegend();
    applyView();
    markChosenPlanLine();
    for (const slot of rowPool) slot.truck = null;
    fillMeasures();
    scrollTableTo(0);
  }

  function select(number) {
    const truck = number === null ? null : trucksByNumber.get(number);
    state.truck = truck ? truck.n : null;
    for (const [n, marker] of markers) marker.classList.toggle("selected", n === state.truck);
    const selection = byId("selection");
    if (!truck) {
      drawTrucksSoon();
      selection.hidden = true;
      route.setAttribute("points", "");
      showRows();
      writeAddress();
      return;
    }
    // The whole day's route: the nodes the truck stands at or drives between, in order.
    const visited = [];
    for (let k = 1; truck.groups && k <= timePoints; k += 1) {
      const entry = entryOf(truck, k);
      if (entry.current.number === null || entry.current.number === "0") continue;
      for (const place of [entry.current.place, entry.next.place]) {
        if (place >= 0 && visited[visited.length - 1] !== place) visited.push(place);
      }
    }
    const points = visited
      .filter((place) => finite(text(nodes[place][0]), text(nodes[place][1])))
      .map((place) => `${text(nodes[place][0])},${text(nodes[place][1])}`);
    route.setAttribute("points", points.join(" "));
    route.setAttribute("stroke", truck.colour);
    drawTrucksSoon(); // the selected marker above the others
    setText(byId("selection-text"), `Truck ${truck.n}: its route for the whole day`);
    selection.hidden = false;
    // The truck's row in view.
    const place = trucks.indexOf(truck);
    if (trucks.length > allRows) {
      const height = rowHeight || 20;
      const top = place * height;
      const headRoom = tableHeight - 2 * height;
      if (top < tableScroll || top > tableScroll + headRoom) {
        scrollTableTo(Math.max(0, top - headRoom / 2));
      }
      showRows();
    } else {
      showRows();
      rowPool[place]?.row.scrollIntoView({ block: "nearest" });
    }
    writeAddress();
  }

  function readAddress() {
    const fields = new URLSearchParams(location.hash.replace(/^#/, ""));
    choosePlan(Number.parseInt(fields.get("plan") ?? "1", 10) - 1);
    // Without a time point the page opens on the first picture with a truck on it.
    const k = Number.parseInt(fields.get("t") ?? "", 10);
    show(Number.isFinite(k) ? k : plans[state.plan].first);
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

    const planChoice = byId("plan");
    plans.forEach((plan, p) => {
      const option = document.createElement("option");
      option.value = String(p + 1);
      option.textContent = `${p + 1}: ${plan.file} \u2013 ${plan.description}`;
      planChoice.append(option);
    });
    byId("plan-choice").hidden = plans.length < 2;
    planChoice.addEventListener("change", () => {
      const truck = state.truck;
      choosePlan(Number(planChoice.value) - 1);
      show(state.timePoint);
      select(truck);
    });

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
      m: () => showSide(byId("measures").hidden),
      M: () => showSide(byId("measures").hidden),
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
  drawStoreChart();
  setUpZoomAndPan();
  setUpHover();
  setUpTable();
  setUpControls();
  setUpMeasures();
  readAddress();
  drawNetwork();
  document.body.dataset.ready = "true";
})();
