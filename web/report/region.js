// The region's data as qxrun writes it into the page, decoded in one place: the nodes, the
// links and each plan's trucks, with the entry and the marker place of a truck at a time
// point. The data's layout is described by the types below; the other modules read it only
// through what this one returns.
//
// Every number arrives in the form qxrun prints it (bare where reading it as a number and
// printing it back gives the same text, else as a string of that text) and is shown or
// passed on as that text. The markers' positions along a line are worked out here with the
// program's own single-precision steps and written in its shortest form.
/* global qxNumbers, qxReport */
"use strict";

/**
 * A number as qxrun prints it: bare, or as its text.
 * @typedef {number | string} Written
 *
 * A node reference: null (no node), a place in the node list (its number is place + 1), or
 * "NUMBER@PLACE".
 * @typedef {null | number | string} WrittenReference
 *
 * A node reference taken apart: its number as text (null for none) and its place (-1).
 * @typedef {{ number: string | null, place: number }} NodeReference
 *
 * A node as written: [x, y, diameter, name].
 * @typedef {[Written, Written, Written, string]} WrittenNode
 *
 * A node's fields, as texts.
 * @typedef {{ x: string, y: string, diameter: string, name: string }} RegionNode
 *
 * A link's fields: its ends and its km, km/h and minutes as texts.
 * @typedef {{ from: NodeReference, to: NodeReference, km: string, speed: string,
 *   minutes: string }} RegionLink
 *
 * A group of time points as written: [count, current, ...fields] or, when it starts where
 * the one before ended, [-count, ...fields]; its fields are [load] (standing at its node) or
 * [next, load, progress, turn] (moving), progress one value or one for each time point, turn
 * the base-64 cosine and sine of the marker's line where no file link runs along it (else
 * left out or empty: the link's is taken). A moving group's count beyond 100 holds its
 * arrival.
 * @typedef {Array<any>} WrittenGroup
 *
 * A plan's truck: its number, its colour and (for each time point, see trucksOf) its group
 * and its place in the group; for each group `current` (its node's reference), `base` (where
 * its fields start) and `moving`. `groups` is null for a truck without entries.
 * @typedef {{ n: string, colour: string, groups: WrittenGroup[] | null,
 *   at: Uint8Array | null, offset?: Uint8Array, current?: WrittenReference[],
 *   base?: Uint8Array, moving?: Uint8Array }} Truck
 *
 * A truck's entry at a time point: its nodes, progress and load as texts.
 * @typedef {{ current: NodeReference, next: NodeReference, progress: string,
 *   load: string }} Entry
 *
 * A plan: its traffic file and description, the first time point with a truck on the map,
 * the clock text and the factory store at each time point, its trucks as [number, colour
 * (a place in the palette), groups or null], and its measures (see measures.js).
 * @typedef {{ file: string, description: string, first: number, clock: string[],
 *   store: Written[], trucks: Array<[number, number, WrittenGroup[] | null]>,
 *   measures: object }} Plan
 *
 * The region: its label, the factory's node number, the trucks' colours ("#rrggbb"), the
 * nodes, the links (five values each: origin, destination, km, km/h, minutes), the map's
 * outlines (each "x,y x,y ..."), the roads as the map data drew them where the page has them
 * (each shape the x and y of its points in turn, plain numbers: they are only drawn), the
 * plans, and the turns of the lines along the links (two a link, forwards and backwards: the
 * base-64 cosine and sine, or 0 where no group drives along it).
 * @typedef {{ label: string, factoryNode: number, palette: string[], nodes: WrittenNode[],
 *   links: Array<Written | WrittenReference>, outlines: string[], shapes?: number[][],
 *   plans: Plan[], linkTurns: Array<string | 0> }} Region
 */

qxReport.region = (() => {
  const { timePoints, byId, text } = qxReport.page;
  const { floatText, along, turnOf } = qxNumbers;

  /** @type {Region} */
  const region = JSON.parse(byId("region").textContent);
  const { nodes, palette, plans, links } = region;
  const linkCount = Math.floor(links.length / 5);
  const nodeX = Float32Array.from(nodes, (node) => Number(text(node[0])));
  const nodeY = Float32Array.from(nodes, (node) => Number(text(node[1])));
  // The roads' shapes, each its points' x and y in turn.
  const shapes = (region.shapes ?? []).map((points) => Float64Array.from(points));

  /**
   * @param {WrittenReference} value
   * @returns {NodeReference}
   */
  function reference(value) {
    if (value === null) return { number: null, place: -1 };
    if (typeof value === "number") return { number: String(value + 1), place: value };
    const at = value.lastIndexOf("@");
    return { number: value.slice(0, at), place: Number(value.slice(at + 1)) };
  }

  // Each link's ends as places in the node list (-1 for none).
  const linkFrom = new Int32Array(linkCount);
  const linkTo = new Int32Array(linkCount);
  for (let i = 0; i < linkCount; i += 1) {
    linkFrom[i] = reference(links[5 * i]).place;
    linkTo[i] = reference(links[5 * i + 1]).place;
  }

  /** @returns {RegionLink} */
  function linkOf(i) {
    return {
      from: reference(links[5 * i]),
      to: reference(links[5 * i + 1]),
      km: text(links[5 * i + 2]),
      speed: text(links[5 * i + 3]),
      minutes: text(links[5 * i + 4]),
    };
  }

  /** @returns {RegionNode} */
  function nodeOf(i) {
    const [x, y, diameter, name] = nodes[i];
    return { x: text(x), y: text(y), diameter: text(diameter), name };
  }

  const nodeName = (place) => (place >= 0 ? nodes[place][3] : "");

  function nodeRadius(index) {
    return Math.max(Number(text(nodes[index][2])) / 2, 0.25) || 0.25;
  }

  // The trucks of a plan, entry by entry from their groups of time points.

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
    const a = linkFrom[i];
    const b = linkTo[i];
    if (a < 0 || b < 0) continue;
    const forward = a * nodes.length + b;
    const backward = b * nodes.length + a;
    if (!turnSlots.has(forward)) turnSlots.set(forward, 2 * i);
    if (!turnSlots.has(backward)) turnSlots.set(backward, 2 * i + 1);
  }

  // The cosine and sine of the line from node place `from` to `to`: the group's own, else
  // its link's.
  // The turn found is kept in the group, for the group's next time points.
  function turnAlong(group, at, from, to) {
    if (typeof group[at] === "string") group[at] = turnOf(group[at]);
    if (group[at]) return group[at];
    const slot = turnSlots.get(from * nodes.length + to);
    if (typeof linkTurns[slot] === "string") linkTurns[slot] = turnOf(linkTurns[slot]);
    if (linkTurns[slot]) group[at] = linkTurns[slot];
    return linkTurns[slot];
  }

  // Where the program draws truck's marker at time point k, or null when it draws none
  // there: its single-precision x and y and the place of the node it stands at (-1 while it
  // is on its way along a line). Read straight from the groups: this runs for every truck at
  // every step, so the texts are left to placeTexts, for when they are read.
  function placeAt(truck, k) {
    const index = truck.at[k - 1];
    const current = truck.current[index];
    if (current === null) return null;
    const from = placeOfReference(current);
    if (!truck.moving[index])
      return from < 0 ? null : { x: nodeX[from], y: nodeY[from], node: from };
    const group = truck.groups[index];
    const base = truck.base[index];
    const to = placeOfReference(group[base]);
    if (from < 0 || to < 0) return null;
    const value = group[base + 2];
    const written = Array.isArray(value) ? value[truck.offset[k - 1]] : value;
    // A bare number is the value its text reads as.
    const progress = Math.fround(typeof written === "number" ? written : Number(text(written)));
    if (progress <= 0) return { x: nodeX[from], y: nodeY[from], node: from };
    const [cosine, sine] = turnAlong(group, base + 3, from, to);
    const [x, y] = along(nodeX[from], nodeY[from], nodeX[to], nodeY[to], cosine, sine, progress);
    return { x, y, node: -1 };
  }

  // The marker at time point k: where the truck stands, or where it last stood (null for
  // none). Throughout a group that does not move it is the same: the truck keeps the last
  // one found, with its group.
  function markerOf(truck, k) {
    if (!truck.groups) return null;
    const index = truck.at[k - 1];
    if (!truck.moving[index] && truck.markerGroup === index) return truck.marker;
    let place = null;
    for (let j = k; j >= 1 && !place; j -= 1) place = placeAt(truck, j);
    truck.markerGroup = truck.moving[index] ? -1 : index;
    truck.marker = place;
    return place;
  }

  // A marker place's x and y as the program writes them ("" for none): a node's own texts,
  // else the shortest forms.
  function placeTexts(place) {
    if (!place) return ["", ""];
    if (place.node >= 0) return [text(nodes[place.node][0]), text(nodes[place.node][1])];
    return [floatText(place.x), floatText(place.y)];
  }

  return {
    region,
    plans,
    nodeCount: nodes.length,
    nodeX,
    nodeY,
    nodeOf,
    nodeName,
    nodeRadius,
    shapes,
    linkCount,
    linkFrom,
    linkTo,
    linkOf,
    trucksOfPlan,
    entryOf,
    markerOf,
    placeTexts,
  };
})();
