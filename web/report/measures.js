// A plan's measures as `qxrun stats` writes them (every real number in the shortest
// single-precision form, counts whole): the plan totals side by side with each plan's
// difference to the first, and a truck's row. The page's data holds each plan's totals by
// name, each truck as [truck, trips, drivenKm, loadedKm, emptyKm, deliveries, collected,
// delivered, undelivered, leaf age mean, leaf age max] and each warning as [truck, time
// point, message]; a number arrives bare or, where a script would print it otherwise, as
// its text.
/* global qxNumbers */
/* exported qxMeasures */
"use strict";

const qxMeasures = (() => {
  const f = Math.fround;
  const missing = (value) => value === null || value === undefined;
  const real = (value) => {
    if (missing(value)) return "-";
    return typeof value === "string" ? value : qxNumbers.floatText(f(value));
  };
  const count = (value) => (missing(value) ? "-" : String(value));

  // The totals in the order `stats` compares them: [name, value of a plan, kind].
  const totals = [
    ["store", (m) => m.store.final, "real"],
    ["store half (time point)", (m) => m.store.half, "count"],
    ["store 90 % (time point)", (m) => m.store.ninety, "count"],
    ["store all (time point)", (m) => m.store.full, "count"],
    ["delivered", (m) => m.delivered, "real"],
    ["deliveries", (m) => m.deliveries, "count"],
    ["collected", (m) => m.collected, "real"],
    ["undelivered", (m) => m.undelivered, "real"],
    ["leaf age mean (min)", (m) => m.leafAgeMin?.[0], "real"],
    ["leaf age max (min)", (m) => m.leafAgeMin?.[1], "real"],
    ["drivenKm", (m) => m.drivenKm, "real"],
    ["loadedKm", (m) => m.loadedKm, "real"],
    ["emptyKm", (m) => m.emptyKm, "real"],
    ["trucks used", (m) => m.trucksUsed, "count"],
    ["trip records", (m) => m.trips, "count"],
    ["utilisation", (m) => m.utilisation, "real"],
    ["warnings", (m) => m.warnings.length, "count"],
  ];

  // A difference to the first plan: signed, 0 without a sign, "-" when either is missing.
  function difference(value, first, kind) {
    if (missing(value) || missing(first)) return "-";
    const d = kind === "real" ? f(f(Number(value)) - f(Number(first))) : value - first;
    return (d > 0 ? "+" : "") + (kind === "real" ? real(d === 0 ? 0 : d) : String(d));
  }

  // The totals table as rows of texts, the heading first: a column for each plan and, from
  // the second plan on, one for its difference to the first.
  function totalsTable(plans, files) {
    const heading = ["totals"];
    plans.forEach((plan, p) => {
      heading.push(`${p + 1}: ${files[p]}`);
      if (p > 0) heading.push(`${p + 1} - 1`);
    });
    const rows = [heading];
    for (const [name, of, kind] of totals) {
      const row = [name];
      plans.forEach((plan, p) => {
        const value = of(plan);
        row.push(kind === "real" ? real(value) : count(value));
        if (p > 0) row.push(difference(value, of(plans[0]), kind));
      });
      rows.push(row);
    }
    return rows;
  }

  function truckRow(truck) {
    return truck.map((value, i) => ([0, 1, 5].includes(i) ? count(value) : real(value)));
  }

  return { totalsTable, truckRow };
})();
