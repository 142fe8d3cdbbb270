// Drawing pixel by pixel into a picture's 32-bit pixels (a canvas's ImageData as a
// Uint32Array): lines clipped to the picture, discs with an outline, and colours as pixels.
// (A hundred thousand roads or thousands of markers cost the browser's own drawing seconds;
// this way, milliseconds.)
/* global qxReport */
"use strict";

qxReport.pixels = (() => {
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

  return { drawLinePixels, discOf, pixelOf };
})();
