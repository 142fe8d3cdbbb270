// A plan's measures as `qxrun stats` writes them: the figures of its JSON (every real number
// in the shortest single-precision form, counts whole), the plan totals side by side with
// each plan's difference to the first, and a truck's row.
/* global qxNumbers */
/* exported qxMeasures */
"use strict";

const qxMeasures = (() => {
  const f = Math.fround;
  const missing = (value) => value === null || value === undefined;
  const real = (value) => (missing(value) ? "-" : qxNumbers.floatText(f(value)));
  const count = (value) => (missing(value) ? "-" : String(value));
  const sum = (plan, field) => plan.perTruck.reduce((total, truck) => total + truck[field], 0);

  // The totals in the order `stats` compares them: [name, value of a plan, kind].
  const totals = [
    ["store", (m) => m.store.final, "real"],
    ["store half (time point)", (m) => m.store.half?.timePoint, "count"],
    ["store 90 % (time point)", (m) => m.store.ninety?.timePoint, "count"],
    ["store all (time point)", (m) => m.store.full?.timePoint, "count"],
    ["delivered", (m) => m.delivered, "real"],
    ["deliveries", (m) => sum(m, "deliveries"), "count"],
    ["collected", (m) => m.collected, "real"],
    ["undelivered", (m) => m.undelivered, "real"],
    ["leaf age mean (min)", (m) => m.leafAgeMin?.mean, "real"],
    ["leaf age max (min)", (m) => m.leafAgeMin?.max, "real"],
    ["drivenKm", (m) => m.drivenKm, "real"],
    ["loadedKm", (m) => m.loadedKm, "real"],
    ["emptyKm", (m) => m.emptyKm, "real"],
    ["trucks used", (m) => m.trucksUsed, "count"],
    ["trip records", (m) => sum(m, "trips"), "count"],
    ["utilisation", (m) => m.utilisation, "real"],
    ["warnings", (m) => m.warnings.length, "count"],
  ];

  // A difference to the first plan: signed, 0 without a sign, "-" when either is missing.
  function difference(value, first, kind) {
    if (missing(value) || missing(first)) return "-";
    const d = kind === "real" ? f(f(value) - f(first)) : value - first;
    return (d > 0 ? "+" : "") + (kind === "real" ? real(d === 0 ? 0 : d) : String(d));
  }

  // The totals table as rows of texts, the heading first: a column for each plan and, from
  // the second plan on, one for its difference to the first.
  function totalsTable(plans) {
    const heading = ["totals"];
    plans.forEach((plan, p) => {
      heading.push(`${p + 1}: ${plan.file}`);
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
    return [
      count(truck.truck),
      count(truck.trips),
      real(truck.drivenKm),
      real(truck.loadedKm),
      real(truck.emptyKm),
      count(truck.deliveries),
      real(truck.collected),
      real(truck.delivered),
      real(truck.undelivered),
      real(truck.leafAgeMin?.mean),
      real(truck.leafAgeMin?.max),
    ];
  }

  return { totalsTable, truckRow };
})();
