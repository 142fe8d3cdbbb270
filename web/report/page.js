// The report page's shared things: the namespace object the page's modules fill in, the
// page's state (the chosen plan, time point and truck, playback) and small helpers for
// elements and texts.
/* exported qxReport */
"use strict";

const qxReport = {};

qxReport.page = (() => {
  const timePoints = 100;
  const svgNamespace = "http://www.w3.org/2000/svg";
  const byId = (id) => document.getElementById(id);
  const text = (value) => (typeof value === "string" ? value : String(value));

  // `trucks` are the chosen plan's (see qxReport.region.trucksOfPlan), `trucksByNumber` the
  // same by truck number.
  const state = {
    plan: 0,
    timePoint: 1,
    truck: null,
    playing: false,
    timer: 0,
    dragged: false,
    trucks: [],
    trucksByNumber: new Map(),
  };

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

  function swatch(colour) {
    const mark = document.createElement("span");
    mark.className = "swatch";
    mark.style.background = colour;
    return mark;
  }

  return { timePoints, byId, text, state, svgElement, finite, setText, swatch };
})();
