// Single-precision numbers as qxrun writes them, for the positions the page works out itself:
// the arithmetic of the program's marker placement, step by step in single precision, and the
// shortest text that reads back as the same single-precision value (the fixed or the
// exponent form, whichever is shorter; fixed on a tie; whole numbers in full).
/* exported qxNumbers */
"use strict";

const qxNumbers = (() => {
  const f = Math.fround;

  // The shortest digits of `value` (a single-precision value, > 0) as [digits, exponent]:
  // value = d.ddd x 10^exponent. Of several shortest ones, the nearest.
  function shortestDigits(value) {
    const readsBack = (text) => f(Number(text)) === value;
    // The fewest digits that read back (more digits read back whenever fewer do).
    let low = 1;
    let high = 9;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (readsBack(value.toExponential(middle - 1))) high = middle;
      else low = middle + 1;
    }
    const precision = low;
    let text = value.toExponential(precision - 1);
    // Halfway between two texts of that length, the one with the even last digit.
    // (Only where the next digit rounds to 5 can it be exactly halfway.)
    const next = value.toExponential(precision).split("e")[0];
    const [full, fullExponent] = (next.endsWith("5") ? value.toExponential(100) : "0e0").split("e");
    const exact = full.replace(".", "");
    if (next.endsWith("5") && /^50*$/.test(exact.slice(precision))) {
      const lower = `${exact[0]}.${exact.slice(1, precision)}e${fullExponent}`;
      if (Number(exact[precision - 1]) % 2 === 0 && readsBack(lower)) text = lower;
    }
    // Beside a power of two the values below lie closer: a shorter text that reads back
    // may stand one unit away from the nearest one.
    const power = Math.log2(value);
    if (Number.isInteger(power)) {
      const [mantissa, exponent] = text.split("e");
      const digits = mantissa.replace(".", "");
      if (digits.length > 1) {
        const shorter = Number(digits.slice(0, -1));
        for (const candidate of [shorter + 1, shorter, shorter - 1]) {
          if (candidate <= 0) continue;
          const scale = Number(exponent) - (digits.length - 2);
          const trial = `${candidate}e${scale}`;
          if (readsBack(trial)) {
            text = Number(trial).toExponential(String(candidate).length - 1);
            break;
          }
        }
      }
    }
    const [mantissa, exponent] = text.split("e");
    return [mantissa.replace(".", "").replace(/0+$/, "") || "0", Number(exponent)];
  }

  function floatText(value) {
    if (!Number.isFinite(value)) return "null";
    if (value === 0) return Object.is(value, -0) ? "-0" : "0";
    const sign = value < 0 ? "-" : "";
    const magnitude = Math.abs(value);
    const [digits, exponent] = shortestDigits(magnitude);
    const n = digits.length;
    const scientific =
      digits[0] +
      (n > 1 ? `.${digits.slice(1)}` : "") +
      `e${exponent < 0 ? "-" : "+"}${String(Math.abs(exponent)).padStart(2, "0")}`;
    let fixed;
    if (exponent >= n - 1) {
      fixed = Number.isInteger(magnitude)
        ? BigInt(magnitude).toString()
        : digits + "0".repeat(exponent - n + 1);
    } else if (exponent >= 0) {
      fixed = `${digits.slice(0, exponent + 1)}.${digits.slice(exponent + 1)}`;
    } else {
      fixed = `0.${"0".repeat(-exponent - 1)}${digits}`;
    }
    return sign + (fixed.length <= scientific.length ? fixed : scientific);
  }

  // Where the program draws a marker progress percent of the way along the line from
  // (x1, y1) towards (x2, y2), whose cosine and sine it worked out.
  function along(x1, y1, x2, y2, cosine, sine, progress) {
    const dx = f(x2 - x1);
    const dy = f(y2 - y1);
    const length = f(Math.sqrt(f(f(dx * dx) + f(dy * dy))));
    const d = f(f(progress * length) / 100);
    return [f(x1 + f(cosine * d)), f(y1 + f(sine * d))];
  }

  // Two little-endian single-precision values from base 64 (no padding).
  const digitOf = new Uint8Array(128);
  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
    .split("")
    .forEach((c, i) => (digitOf[c.charCodeAt(0)] = i));
  const turnBytes = new Uint8Array(9);
  const turnView = new DataView(turnBytes.buffer);
  function turnOf(text) {
    let bits = 0;
    let count = 0;
    let at = 0;
    for (let i = 0; i < text.length && at < 8; i += 1) {
      bits = (bits << 6) | digitOf[text.charCodeAt(i) & 127];
      count += 6;
      if (count >= 8) {
        count -= 8;
        turnBytes[at++] = (bits >> count) & 255;
      }
    }
    return [turnView.getFloat32(0, true), turnView.getFloat32(4, true)];
  }

  return { floatText, along, turnOf };
})();
