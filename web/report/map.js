// The map: the network drawn on a canvas for each view (with the node or link hovered
// over), the node labels, and zoom and pan. Every name is set as text, never as markup.
/* global qxReport */
"use strict";

qxReport.map = (() => {
  const { byId, state, svgElement, finite } = qxReport.page;
  const { drawLinePixels, discOf, pixelOf } = qxReport.pixels;
  const { region, nodeCount, nodeX, nodeY, nodeOf, nodeRadius, shapes } = qxReport.region;
  const { linkCount, linkFrom, linkTo } = qxReport.region;

  const map = byId("map");
  const overlay = byId("overlay");
  const canvas = byId("network");
  const frame = byId("map-frame");
  const labelGroup = byId("labels");

  // The network drawn once on a canvas for each view, in map units.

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
    for (let i = 0; i < nodeCount; i += 1) include(nodeX[i], nodeY[i]);
    for (const points of shapes) {
      for (let j = 0; j + 1 < points.length; j += 2) include(points[j], points[j + 1]);
    }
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

  // The box of each shape's points (left, top, right, bottom with y downwards, as the view
  // box's), so that a view draws only the shapes that reach into it.
  const shapeBoxes = shapes.map((points) => {
    const box = [Infinity, Infinity, -Infinity, -Infinity];
    for (let j = 0; j + 1 < points.length; j += 2) {
      box[0] = Math.min(box[0], points[j]);
      box[1] = Math.min(box[1], -points[j + 1]);
      box[2] = Math.max(box[2], points[j]);
      box[3] = Math.max(box[3], -points[j + 1]);
    }
    return box;
  });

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

  const style = getComputedStyle(document.documentElement);
  const colours = {
    road: style.getPropertyValue("--road").trim() || "#aaaaaa",
    shape: style.getPropertyValue("--shape").trim() || "#555555",
    outline: style.getPropertyValue("--outline").trim() || "#00aa00",
    ground: style.getPropertyValue("--ground").trim() || "#000000",
  };

  let hovered = null; // { kind: "node" | "link", index }

  // The node or link drawn highlighted (as hovered, or null for none).
  function highlight(found) {
    const same =
      found === null
        ? hovered === null
        : hovered !== null && hovered.kind === found.kind && hovered.index === found.index;
    if (same) return;
    hovered = found;
    redrawSoon();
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
    // Beneath everything, the roads as the map data drew them: those that reach into the view.
    const shape = pixelOf(colours.shape);
    // What the picture covers, in view box units (a pixel more on every side).
    const reach = 1 / m.scale;
    const coverLeft = view.x - m.left / m.scale - reach;
    const coverTop = view.y - m.top / m.scale - reach;
    const coverRight = coverLeft + width / ratio / m.scale + 2 * reach;
    const coverBottom = coverTop + height / ratio / m.scale + 2 * reach;
    shapes.forEach((points, i) => {
      const [left, top, right, bottom] = shapeBoxes[i];
      if (right < coverLeft || left > coverRight || bottom < coverTop || top > coverBottom) return;
      for (let j = 2; j + 1 < points.length; j += 2) {
        const ends = [sx(points[j - 2]), sy(points[j - 1]), sx(points[j]), sy(points[j + 1])];
        if (ends.every(Number.isFinite)) drawLinePixels(pixels, width, height, ...ends, shape);
      }
    });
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
      const a = linkFrom[i];
      const b = linkTo[i];
      if (a < 0 || b < 0) continue;
      const ends = [sx(nodeX[a]), sy(nodeY[a]), sx(nodeX[b]), sy(nodeY[b])];
      if (ends.every(Number.isFinite)) drawLinePixels(pixels, width, height, ...ends, road);
    }
    const ground = pixelOf(colours.ground);
    const white = pixelOf("#ffffff");
    for (let i = 0; i < nodeCount; i += 1) {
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
        const a = linkFrom[hovered.index];
        const b = linkTo[hovered.index];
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
  const allLabels = nodeCount <= 2000;
  const labelsInView = 300;

  function labelElement(index) {
    const radius = nodeRadius(index);
    const node = nodeOf(index);
    const label = svgElement("text", {
      transform: `translate(${node.x} ${node.y}) scale(1 -1)`,
      x: radius + 0.4,
      dy: "0.35em",
    });
    label.textContent = node.name;
    return label;
  }

  function placeLabels(ratio) {
    if (allLabels) {
      if (!labelGroup.firstChild && nodeCount) {
        const fragment = document.createDocumentFragment();
        for (let index = 0; index < nodeCount; index += 1) {
          const node = nodeOf(index);
          if (finite(node.x, node.y)) fragment.append(labelElement(index));
        }
        labelGroup.append(fragment);
      }
      labelGroup.classList.toggle("hidden", nodeCount > 150 && ratio > 0.3);
      return;
    }
    const inView = [];
    for (let i = 0; i < nodeCount && inView.length <= labelsInView; i += 1) {
      const x = nodeX[i];
      const y = -nodeY[i];
      if (x >= view.x && x <= view.x + view.width && y >= view.y && y <= view.y + view.height) {
        inView.push(i);
      }
    }
    labelGroup.replaceChildren(...(inView.length <= labelsInView ? inView.map(labelElement) : []));
  }

  // ---- Zoom and pan: the view box, in the map's own units.

  // The markers' radius in map units, for their size on the screen.
  let markerRadius = 1;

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
    qxReport.markers.drawTrucksSoon();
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
        qxReport.hover.hideTooltip();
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
      qxReport.markers.drawTrucksSoon();
    }).observe(frame);
  }

  function setUp() {
    // The map's own proportions, which the printed map keeps (report.css).
    frame.style.setProperty("--map-aspect", String(home.width / home.height));
    setUpZoomAndPan();
    map.addEventListener("click", (event) => {
      if (state.dragged) return;
      const truck = qxReport.markers.markerAt(event.clientX, event.clientY);
      if (truck !== null) qxReport.select(truck);
    });
  }

  return {
    setUp,
    drawNetwork,
    applyView,
    screenMapping,
    viewPoint,
    highlight,
    home,
    currentView: () => view,
    markerRadius: () => markerRadius,
  };
})();
