// Hover information: the node, link or truck under the pointer, described in the tooltip
// (the node or link also drawn highlighted on the map); nodes and links are found in a
// grid of cells, built when the pointer first moves over the map.
/* global qxReport */
"use strict";

qxReport.hover = (() => {
  const { byId, state } = qxReport.page;
  const { nodeCount, nodeX, nodeY, nodeName, nodeRadius } = qxReport.region;
  const { linkCount, linkFrom, linkTo, linkOf, entryOf } = qxReport.region;
  const { home } = qxReport.map;
  const map = byId("map");
  const frame = byId("map-frame");
  const tooltip = byId("tooltip");

  // Built when the pointer first moves over the map.
  let gridSearch = null;
  const grid = (x, y, reach) => {
    gridSearch ??= buildGrid();
    return gridSearch(x, y, reach);
  };

  function buildGrid() {
    const cells = new Map(); // cell key -> { nodes: [], links: [] }
    const count = Math.max(1, linkCount + nodeCount);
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
    for (let n = 0; n < nodeCount; n += 1) {
      if (!Number.isFinite(nodeX[n] + nodeY[n])) continue;
      const [i, j] = cellAt(nodeX[n], nodeY[n]);
      cell(i, j).nodes.push(n);
    }
    // Each link in the cells along it (a query looks one cell further round).
    for (let l = 0; l < linkCount; l += 1) {
      const a = linkFrom[l];
      const b = linkTo[l];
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
            const a = linkFrom[l];
            const b = linkTo[l];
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
    const truck = state.trucksByNumber.get(number);
    const entry = entryOf(truck, state.timePoint);
    const name = (node) => nodeName(node.place);
    return (
      `Truck ${number}\nfrom ${entry.current.number ?? "0"} ${name(entry.current)}\n` +
      `to ${entry.next.number ?? "0"} ${name(entry.next)}\n${entry.progress} %, load ${entry.load}`
    );
  }

  function describe(found) {
    if (found.kind === "node") {
      return `Node ${found.index + 1}\n${nodeName(found.index)}`;
    }
    const link = linkOf(found.index);
    return (
      `Link ${found.index + 1}: node ${link.from.number ?? "0"} to node ${link.to.number ?? "0"}\n` +
      `${link.km} km at ${link.speed} km/h, ${link.minutes} min`
    );
  }

  function hideTooltip() {
    tooltip.hidden = true;
    qxReport.map.highlight(null);
  }

  function showTooltip(event, content) {
    tooltip.textContent = content;
    tooltip.hidden = false;
    const box = byId("map-panel").getBoundingClientRect();
    tooltip.style.left = `${event.clientX - box.left + 14}px`;
    tooltip.style.top = `${event.clientY - box.top + 14}px`;
  }

  function setUp() {
    map.addEventListener("pointermove", (event) => {
      if (frame.classList.contains("dragging")) return;
      const truck = qxReport.markers.markerAt(event.clientX, event.clientY);
      if (truck !== null) {
        qxReport.map.highlight(null);
        showTooltip(event, describeTruck(truck));
        return;
      }
      const point = qxReport.map.viewPoint(event.clientX, event.clientY);
      const matrix = map.getScreenCTM();
      const reach = 5 / (matrix ? matrix.a : 1);
      const found = grid(point.x, -point.y, reach);
      if (!found) {
        hideTooltip();
        return;
      }
      qxReport.map.highlight(found);
      showTooltip(event, describe(found));
    });
    map.addEventListener("pointerleave", hideTooltip);
  }

  return { setUp, hideTooltip };
})();
