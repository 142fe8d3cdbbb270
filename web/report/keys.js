// The page's keys: what each key does, from one table. A key does nothing with Ctrl, Alt or
// Meta held, nor while a choice list has the focus.
/* global qxReport */
"use strict";

qxReport.keys = (() => {
  const { timePoints, byId } = qxReport.page;
  const { togglePlay, step, changeSpeed } = qxReport.timeline;
  const toggleMeasures = () => qxReport.tables.showSide(byId("measures").hidden);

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
    Escape: () => qxReport.select(null),
    m: toggleMeasures,
    M: toggleMeasures,
  };

  function setUp() {
    document.addEventListener("keydown", (event) => {
      if (event.ctrlKey || event.metaKey || event.altKey) return;
      if (event.target instanceof HTMLSelectElement) return;
      const action = keys[event.key];
      if (!action) return;
      event.preventDefault();
      action();
    });
  }

  return { setUp };
})();
