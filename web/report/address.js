// The page's address: `#plan=P&t=K&truck=N` (the plan only where there are several) is
// written as the time point, plan or truck changes, and read when the page opens or the
// address changes.
/* global qxReport */
"use strict";

qxReport.address = (() => {
  const { state } = qxReport.page;
  const { plans } = qxReport.region;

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

  function readAddress() {
    const fields = new URLSearchParams(location.hash.replace(/^#/, ""));
    qxReport.choosePlan(Number.parseInt(fields.get("plan") ?? "1", 10) - 1);
    // Without a time point the page opens on the first picture with a truck on it.
    const k = Number.parseInt(fields.get("t") ?? "", 10);
    qxReport.timeline.show(Number.isFinite(k) ? k : plans[state.plan].first);
    qxReport.select(fields.get("truck"));
  }

  function setUp() {
    window.addEventListener("hashchange", readAddress);
  }

  return { setUp, writeAddress, readAddress };
})();
