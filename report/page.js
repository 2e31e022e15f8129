// The match report page. Everything it draws comes from JSON blocks of the
// page itself: the record ("record": its lines, as curling-match wrote
// them), the library's motion of every shot and its path as sent, with no
// execution error ("motion"), the game's analysis when the page has one
// ("analysis": its header, shot and summary lines, and the best shots'
// paths), the sheet's
// geometry ("geometry", from the library's sheet constants) and the terms it
// shares with the C++ ("terms": the reasons a game ends with their words,
// the kinds of motion events, the stones of an end and which are delivered
// under the game's rules, mixed doubles' placements). It fetches nothing.
"use strict";

(function () {
  const SVG = "http://www.w3.org/2000/svg";
  const readJson = (id) => JSON.parse(document.getElementById(id).textContent);
  const lines = readJson("record");
  const motion = readJson("motion");
  const sheet = readJson("geometry");
  const terms = readJson("terms");  // reasons, event kinds and counts, as the C++ has them
  const analysis = document.getElementById("analysis") ? readJson("analysis") : null;

  // The whole numbers of a path's samples' text: each in digits of 5 bits,
  // the lowest first, a digit worth 32 more when another follows; the
  // number's magnitude times two, plus one when it is negative.
  const digitValue = new Map(Array.from(terms.sample_digits, (c, i) => [c, i]));
  function sampleNumbers(text) {
    const numbers = [];
    let coded = 0, scale = 1;
    for (const c of text) {
      const digit = digitValue.get(c);
      coded += (digit & 31) * scale;
      if (digit & 32) {
        scale *= 32;
        continue;
      }
      numbers.push(coded % 2 ? -(coded - 1) / 2 : coded / 2);
      coded = 0;
      scale = 1;
    }
    return numbers;
  }
  // The paths' kept frames ("samples": frame, x and y in whole millimetres,
  // each after the first as differences from the one before) as points in
  // metres with their frames: the first, then a middle and an end for each
  // piece of the path.
  function samplesToPoints(path) {
    const numbers = sampleNumbers(path.samples);
    const points = [];
    let frame = path.first, x = 0, y = 0;
    for (let k = 0; k < numbers.length; k += 3) {
      frame += numbers[k];
      x += numbers[k + 1];
      y += numbers[k + 2];
      points.push({ frame, x: x / 1000, y: y / 1000 });
    }
    return points;
  }
  // A frame's time: k intervals, the last frame at the shot's end.
  const frameTime = (clock, frame) =>
    (frame === clock.frames - 1 ? clock.duration : frame * clock.interval);
  for (const m of motion.shots) {
    for (const track of m.tracks) track.points = samplesToPoints(track);
    if (m.intended) m.intended.points = samplesToPoints(m.intended);
  }
  if (analysis) {
    for (const best of analysis.best) if (best) best.points = samplesToPoints(best);
  }

  // Step 1. The record: the match line, shots, ends, placements (mixed
  // doubles: one before each end) and the result.
  const match = lines[0];
  const names = match.names || match.players;  // before format 3, the command lines
  const shots = lines.filter((line) => line.type === "shot");
  const ends = lines.filter((line) => line.type === "end");
  const placements = lines.filter((line) => line.type === "placement");
  const result = lines.find((line) => line.type === "result") || null;
  const teamClass = (team) => (team === "A" ? "team-a" : "team-b");
  const otherTeam = (team) => (team === "A" ? "B" : "A");
  const outOfPlay = (s) => s[0] === 0 && s[1] === 0;
  const placementOf = (end) => placements.find((line) => line.end === end) || null;
  // Stones below the first delivered one are positioned before the end.
  const positioned = (stone) => stone < terms.first_delivered;
  const deliveries = terms.last_delivered - terms.first_delivered + 1;

  // The team of each stone of each end: a delivered stone's from the shot
  // that threw it; a positioned stone's from its end's placement, the team
  // with the hammer owning the odd stones as it delivers them.
  const stoneTeams = {};
  for (const shot of shots) {
    (stoneTeams[shot.end] = stoneTeams[shot.end] || [])[shot.shot] = shot.team;
  }
  for (const line of placements) {
    const teams = (stoneTeams[line.end] = stoneTeams[line.end] || []);
    for (let i = 0; positioned(i); ++i) teams[i] = i % 2 ? line.hammer : otherTeam(line.hammer);
  }
  const emptyEnd = Array.from({ length: terms.stones_per_end }, () => [0, 0]);
  const opening = (end) => (placementOf(end) ? placementOf(end).stones : emptyEnd);
  // A game from a situation (the match line's start) opens on its stones.
  const before = shots.map((shot, i) =>
    (i === 0 && match.start ? match.start.stones
      : shot.shot === terms.first_delivered ? opening(shot.end) : shots[i - 1].stones));
  // The analysis of each shot, and A's chance to win before it (the
  // analysis gives the thrower's).
  const judged = analysis ? analysis.shots : [];
  const winForA = (line, worth) => (line.team === "A" ? line[worth].win : 1 - line[worth].win);
  const percent = (p) => (p * 100).toFixed(1) + "%";
  const markSymbols = { good: "", inaccuracy: "?!", mistake: "?", blunder: "??" };

  // Step 2. The sheet: from in front of the far hog line to behind the back
  // line. Screen x is -x and screen y is y, the sheet turned half a turn:
  // stones travel up the screen, and a curl keeps its sense of turning.
  const svg = document.getElementById("sheet");
  const view = { top: sheet.back_line - 0.9, bottom: sheet.far_hog_line + 1.3 };
  svg.setAttribute("viewBox", [-sheet.width, view.top, sheet.width, view.bottom - view.top].join(" "));

  function element(parent, name, attributes, text) {
    const node = document.createElementNS(SVG, name);
    for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, value);
    if (text !== undefined) node.textContent = text;
    if (parent) parent.appendChild(node);
    return node;
  }
  const layer = (name) => element(svg, "g", { class: name });

  function drawSheet() {
    const g = layer("markings");
    element(g, "rect", { class: "ice", x: -sheet.width, y: view.top, width: sheet.width,
                         height: view.bottom - view.top });
    sheet.rings.forEach((radius, i) => element(g, "circle", {
      class: "ring ring-" + i, cx: -sheet.tee[0], cy: sheet.tee[1], r: radius }));
    const across = (y, kind) => element(g, "line", {
      class: "line " + kind, x1: -sheet.width, x2: 0, y1: y, y2: y });
    across(sheet.tee[1], "tee");
    across(sheet.back_line, "back");
    across(sheet.far_hog_line, "hog");
    element(g, "line", { class: "line centre", x1: -sheet.tee[0], x2: -sheet.tee[0],
                         y1: view.top, y2: view.bottom });
    for (const x of [0, sheet.width]) {
      element(g, "line", { class: "line side", x1: -x, x2: -x, y1: view.top, y2: view.bottom });
    }
  }
  drawSheet();
  const beforeLayer = layer("before");
  const pathLayer = layer("paths");
  const afterLayer = layer("after");
  const movingLayer = layer("moving");

  // Step 3. One shot on the sheet: the stones before it (faint), the paths
  // that the library traced, and the stones after it. A positioned stone
  // wears a dashed ring.
  function drawStones(parent, stones, end, count, kind) {
    for (let i = 0; i < count; ++i) {
      const s = stones[i];
      if (!s || outOfPlay(s)) continue;
      const team = teamClass((stoneTeams[end] || [])[i] || (i % 2 === 0 ? "A" : "B"));
      element(parent, "circle", { class: kind + " " + team + (positioned(i) ? " positioned" : ""),
                                  cx: -s[0], cy: s[1], r: sheet.stone_radius, "data-stone": i });
      if (kind !== "stone-before") {
        element(parent, "text", { class: "stone-label", x: -s[0], y: s[1] }, String(i + 1));
      }
    }
  }

  // A path as drawn: where the page has the stone at each of its frames.
  function pathPoints(clock, path) {
    const points = [];
    for (let frame = path.first; frame <= path.points[path.points.length - 1].frame; ++frame) {
      const [x, y] = positionAt(clock, path, frameTime(clock, frame));
      points.push(-x + "," + y);
    }
    return points;
  }

  function trackPoints(m, track) {
    const points = pathPoints(m, track);
    if (track.removed) points.push(-track.removed[0] + "," + track.removed[1]);
    return points.join(" ");
  }

  function drawShot(index) {
    for (const g of [beforeLayer, pathLayer, afterLayer, movingLayer]) g.replaceChildren();
    const shot = shots[index];
    const m = motion.shots[index];
    drawStones(beforeLayer, before[index], shot.end, shot.shot, "stone-before");
    for (const track of m.tracks) {
      const team = teamClass(stoneTeams[shot.end][track.stone]);
      const thrown = track.stone === shot.shot ? " thrown" : "";
      element(pathLayer, "polyline", { class: "path " + team + thrown,
                                       points: trackPoints(m, track), "data-stone": track.stone });
    }
    for (const [time, kind, stone, , x, y] of m.events) {
      if (kind === terms.events.collision) {
        element(pathLayer, "circle", { class: "collision", cx: -x, cy: y, r: 0.05 })
          .appendChild(element(null, "title", {}, "collision at " + time.toFixed(2) + " s"));
      } else if (kind === terms.events.removal) {
        const d = 0.08;
        element(pathLayer, "path", { class: "removal", "data-stone": stone,
          d: `M${-x - d},${y - d}L${-x + d},${y + d}M${-x - d},${y + d}L${-x + d},${y - d}` });
      }
    }
    if (m.intended) drawThrownPath(m.intended, "intended", shot.shot);
    if (analysis && analysis.best[index]) drawThrownPath(analysis.best[index], "best", shot.shot);
    drawStones(afterLayer, shot.stones, shot.end, terms.stones_per_end, "stone");
  }

  // A path thrown with no execution error: the shot as sent ("intended"),
  // or the analysis's best shot ("best"), and a ring where it would rest
  // (a cross where it would leave play).
  function drawThrownPath(path, kind, stone) {
    const points = pathPoints(path, path);
    points.push(-path.end[0] + "," + path.end[1]);
    element(pathLayer, "polyline", { class: kind + "-path", points: points.join(" "),
                                     "data-stone": stone });
    const [x, y] = path.end;
    if (path.removed) {
      const d = 0.08;
      element(pathLayer, "path", { class: kind + "-removal", "data-stone": stone,
        d: `M${-x - d},${y - d}L${-x + d},${y + d}M${-x - d},${y + d}L${-x + d},${y - d}` });
    } else {
      element(pathLayer, "circle", { class: kind + "-rest", cx: -x, cy: y, r: sheet.stone_radius,
                                     "data-stone": stone });
    }
  }

  // Step 4. The selected shot in words, and an end's placement.
  const info = document.getElementById("shot-info");
  // People count shots from 1; under rules with positioned stones the
  // delivery is counted too.
  const shotWords = (shot) => (terms.first_delivered === 0
    ? `shot ${shot.shot + 1} of ${terms.stones_per_end}`
    : `shot ${shot.shot + 1} (delivery ${shot.shot - terms.first_delivered + 1} of ${deliveries})`);
  // A power play's side as drawn: screen x is -x.
  const sideWords = (side) => (terms.sides[side] < 0 ? "to the right" : "to the left");
  function placementWords(line, short) {
    const word = terms.placements[line.placement] || line.placement;
    if (short) return `${line.decider}: ${word}${line.side ? " " + line.side : ""}`;
    return `${line.decider} (${names[line.decider]}) decided: ${word}` +
      (line.side ? ` ${line.side}, the house stone ${sideWords(line.side)} as drawn` : "") +
      `; ${line.hammer} has the hammer`;
  }
  const velocity = (v) => `vx ${v.vx.toFixed(4)}, vy ${v.vy.toFixed(4)} m/s`;
  const curlWords = (curl) => (curl === 0 ? "0 (turns counter-clockwise)" : "1 (turns clockwise)");
  function describeShot(index) {
    const shot = shots[index];
    const m = motion.shots[index];
    info.dataset.end = shot.end;
    info.dataset.shot = shot.shot;
    info.replaceChildren();
    const title = document.createElement("h2");
    title.textContent = `End ${shot.end + 1}, ${shotWords(shot)}: ` +
      `${shot.team} (${names[shot.team]})`;
    info.appendChild(title);
    const list = document.createElement("dl");
    const row = (term, value, cls) => {
      const dt = document.createElement("dt");
      const dd = document.createElement("dd");
      dt.textContent = term;
      dd.textContent = value;
      if (cls) dd.className = cls;
      list.append(dt, dd);
    };
    row("sent", velocity(shot.sent));
    row("played", velocity(shot.played));
    row("curl", curlWords(shot.played.curl));
    row("thinking time", (shot.time_ms / 1000).toFixed(3) + " s");
    row("void", shot.void ? "yes: it broke the free guard zone, the stones were put back" : "no");
    row("motion", `${m.duration.toFixed(1)} s, ${m.events.filter((e) => e[1] === terms.events.collision).length} collisions`);
    if (m.differences.length === 0) {
      row("replay", "the library's replay ends where the record says");
    } else {
      row("replay", "differs from the record: " + m.differences.map((d) =>
        `stone ${d.stone + 1} replayed at (${d.replayed.join(", ")}), recorded at ` +
        `(${d.recorded.join(", ")})`).join("; "), "mismatch");
    }
    const sent = m.intended;
    row("as sent", !sent ? "the library does not play the velocity sent"
      : sent.removed ? "with no execution error it would leave play"
      : `with no execution error it would come to rest at (${sent.end[0].toFixed(3)}, ` +
        `${sent.end[1].toFixed(3)})`);
    if (analysis) describeJudgement(judged[index], row);
    info.appendChild(list);
  }

  // The analysis of a shot, in the thrower's chance to win.
  function describeJudgement(line, row) {
    row("chance to win", `${percent(line.before.win)} before, ${percent(line.sent.win)} for the ` +
      `shot sent, ${percent(line.after.win)} after it came to rest`);
    row("loss", `${percent(line.loss.win)} of the chance to win, ` +
      `${line.loss.points.toFixed(2)} points`);
    row("mark", line.mark, "mark mark-" + line.mark);
    row("best shot", line.best.sent ? "the shot sent"
      : `${line.best.kind}, curl ${line.best.velocity.curl}: drawn in green`);
  }

  // Step 5. The scoreboard, the result and the agreement of the replay.
  const board = document.getElementById("scoreboard");
  const plannedEnds = Math.max(match.options.ends, ends.length,
                               shots.length ? shots[shots.length - 1].end + 1 : 0);
  const lastShotOfEnd = (end) => {
    for (let i = shots.length - 1; i >= 0; --i) if (shots[i].end === end) return i;
    return -1;
  };
  function drawScoreboard() {
    const head = board.insertRow();
    head.appendChild(Object.assign(document.createElement("th"), { textContent: "Team" }));
    for (let e = 0; e < plannedEnds; ++e) {
      const th = Object.assign(document.createElement("th"), { textContent: String(e + 1) });
      th.className = "end";
      th.dataset.end = e;
      head.appendChild(th);
    }
    head.appendChild(Object.assign(document.createElement("th"), { textContent: "Total" }));
    // The first end's hammer: from its end line, else its placement (mixed doubles).
    const firstHammer = (ends[0] || placements[0] || { hammer: "B" }).hammer;
    for (const team of ["A", "B"]) {
      const row = board.insertRow();
      const name = row.insertCell();
      name.className = "team";
      const swatch = document.createElement("span");
      swatch.className = "swatch " + teamClass(team);
      name.append(swatch, `${team} ${names[team]}${team === firstHammer ? " *" : ""}`);
      name.title = match.players[team];
      for (let e = 0; e < plannedEnds; ++e) {
        const cell = row.insertCell();
        cell.className = "end";
        cell.dataset.end = e;
        const scored = ends.find((line) => line.end === e);
        cell.textContent = scored ? scored.points[team] : "";
      }
      const total = ends.length ? ends[ends.length - 1].totals[team] : 0;
      row.insertCell().textContent = result ? result.score[team] : total;
    }
    if (placements.length > 0) {
      const row = board.insertRow();
      row.className = "placements";
      Object.assign(row.insertCell(), { className: "team", textContent: "Placement" });
      for (let e = 0; e < plannedEnds; ++e) {
        const cell = row.insertCell();
        cell.className = "end placement";
        cell.dataset.end = e;
        const line = placementOf(e);
        if (!line) continue;
        cell.textContent = placementWords(line, true);
        cell.title = placementWords(line, false);
        if (line.side) cell.classList.add("power-play");
      }
      row.insertCell();
    }
    board.addEventListener("click", (event) => {
      const cell = event.target.closest(".end");
      if (!cell) return;
      const index = lastShotOfEnd(Number(cell.dataset.end));
      if (index >= 0) select(index);
    });
  }

  const reasons = terms.reasons;
  function describeResult() {
    const text = document.getElementById("result");
    if (!result) {
      const last = shots[shots.length - 1];
      text.textContent = "Unfinished: the record has no result; it stops " +
        (last ? `after end ${last.end + 1}, shot ${last.shot + 1}.` : "before the first shot.");
      text.classList.add("unfinished");
      return;
    }
    const score = `${result.score.A}-${result.score.B}`;
    // The winner's score first, as the scoreboard on the console says it.
    const loser = result.winner === "A" ? "B" : "A";
    let words = result.winner === "none"
      ? (result.reason === "draw" ? `Draw ${score}` : `No winner at ${score}`)
      : `${result.winner} wins ${result.score[result.winner]}-${result.score[loser]}`;
    const why = reasons[result.reason] || result.reason;
    if (result.failed) {
      words += `: ${result.failed} (${names[result.failed]}) ${why}`;
    } else {
      words += ` (${why})`;
    }
    if (result.detail) words += ` \u2014 ${result.detail}`;
    text.textContent = words;
  }

  function describeAgreement() {
    const text = document.getElementById("agreement");
    const differing = motion.shots
      .map((m, i) => (m.differences.length ? i : -1)).filter((i) => i >= 0);
    if (differing.length === 0) {
      text.textContent = `All ${shots.length} shots replayed by the library end where the record says.`;
      return;
    }
    text.classList.add("mismatch");
    text.textContent = `${differing.length} of ${shots.length} shots replayed by the library do ` +
      "not end where the record says: " + differing.map((i) =>
        `end ${shots[i].end + 1} shot ${shots[i].shot + 1}`).join(", ") + ".";
  }

  // Step 6. The charts: points by end, thinking time per shot.
  function drawCharts() {
    const points = document.getElementById("points-chart");
    const w = 400, h = 120, mid = h / 2;
    points.setAttribute("viewBox", `0 0 ${w} ${h}`);
    const slot = (w - 30) / Math.max(plannedEnds, 1);
    const unit = (mid - 14) / 8;
    element(points, "line", { class: "chart-axis", x1: 24, x2: w, y1: mid, y2: mid });
    element(points, "text", { class: "chart-text", x: 2, y: 14 }, "A");
    element(points, "text", { class: "chart-text", x: 2, y: h - 6 }, "B");
    for (const line of ends) {
      for (const team of ["A", "B"]) {
        const p = line.points[team];
        if (p === 0) continue;
        const height = p * unit;
        element(points, "rect", {
          class: "chart-bar " + teamClass(team), x: 28 + line.end * slot + slot * 0.15,
          width: slot * 0.7, height, y: team === "A" ? mid - height : mid,
        }).appendChild(element(null, "title", {}, `end ${line.end + 1}: ${team} ${p}`));
      }
    }
    const times = document.getElementById("time-chart");
    times.setAttribute("viewBox", `0 0 ${w} ${h}`);
    const longest = Math.max(1, ...shots.map((s) => s.time_ms));
    const step = (w - 30) / Math.max(shots.length, 1);
    element(times, "line", { class: "chart-axis", x1: 24, x2: w, y1: h - 12, y2: h - 12 });
    element(times, "text", { class: "chart-text", x: 2, y: 12 },
            longest >= 1000 ? (longest / 1000).toFixed(1) + " s" : longest + " ms");
    shots.forEach((shot, i) => {
      const height = (shot.time_ms / longest) * (h - 26);
      element(times, "rect", { class: "chart-bar " + teamClass(shot.team), x: 28 + i * step,
                               width: Math.max(step * 0.8, 0.5), y: h - 12 - height, height })
        .appendChild(element(null, "title", {},
          `end ${shot.end + 1} shot ${shot.shot + 1}: ${shot.team} ${(shot.time_ms / 1000).toFixed(3)} s`));
    });
    return { times, step };
  }

  // Step 7. Selecting a shot: the sheet, the words, the scoreboard, the
  // shots of its end and the address.
  const endShots = document.getElementById("end-shots");
  let selected = -1;
  let charts = null;
  let winChart = null;
  function select(index) {
    stopAnimation();
    selected = Math.max(0, Math.min(shots.length - 1, index));
    const shot = shots[selected];
    drawShot(selected);
    describeShot(selected);
    for (const cell of board.querySelectorAll(".end")) {
      cell.classList.toggle("current", Number(cell.dataset.end) === shot.end);
    }
    endShots.replaceChildren();
    const placement = placementOf(shot.end);
    if (placement) {
      endShots.appendChild(Object.assign(document.createElement("p"), {
        className: "placement", textContent: "Placement: " + placementWords(placement, false) }));
    }
    shots.forEach((other, i) => {
      if (other.end !== shot.end) return;
      const button = document.createElement("button");
      button.textContent = String(other.shot + 1);
      button.className = teamClass(other.team) + (i === selected ? " selected" : "");
      button.title = `shot ${other.shot + 1}: ${other.team}`;
      if (analysis) {
        const mark = judged[i].mark;
        button.dataset.mark = mark;
        button.classList.add("mark-" + mark);
        button.textContent += markSymbols[mark];
        button.title += `, ${mark} (lost ${percent(judged[i].loss.win)})`;
      }
      button.addEventListener("click", () => select(i));
      endShots.appendChild(button);
    });
    const marker = charts.times.querySelector(".chart-marker");
    if (marker) marker.remove();
    element(charts.times, "rect", { class: "chart-marker", x: 27 + selected * charts.step,
                                    y: 2, width: charts.step + 2, height: 106 });
    if (winChart) winChart.mark(selected);
    const address = `#end=${shot.end}&shot=${shot.shot}`;
    if (location.hash !== address) history.replaceState(null, "", address);
  }

  function shotOfAddress() {
    const match = /^#end=(\d+)&shot=(\d+)$/.exec(location.hash);
    if (!match) return -1;
    return shots.findIndex((s) => s.end === Number(match[1]) && s.shot === Number(match[2]));
  }

  // Step 8. The animation of the selected shot, from the sampled motion.
  const speed = 4;  // simulated seconds per second shown
  let animation = null;
  // Where a path's stone is `seconds` after the release, its frames timed
  // by `clock` (a shot's motion, or a thrown path): within a piece, on the
  // quadratic in time through its three kept frames (straight when its
  // middle is its end); before the first frame, where it started; after the
  // last, where it rested, or nowhere once it left play.
  function positionAt(clock, path, seconds) {
    const points = path.points;
    const last = points[points.length - 1];
    if (seconds > frameTime(clock, last.frame)) return path.removed ? null : [last.x, last.y];
    if (points.length === 1 || seconds <= frameTime(clock, points[0].frame)) {
      return [points[0].x, points[0].y];
    }
    let j = 0;
    while (frameTime(clock, points[j + 2].frame) < seconds) j += 2;
    const [a, middle, b] = [points[j], points[j + 1], points[j + 2]];
    const ta = frameTime(clock, a.frame), tb = frameTime(clock, b.frame);
    let wa, wm = 0, wb;
    if (middle.frame === b.frame) {
      wb = tb > ta ? (seconds - ta) / (tb - ta) : 1;
      wa = 1 - wb;
    } else {
      const tm = frameTime(clock, middle.frame);
      wa = ((seconds - tm) * (seconds - tb)) / ((ta - tm) * (ta - tb));
      wm = ((seconds - ta) * (seconds - tb)) / ((tm - ta) * (tm - tb));
      wb = ((seconds - ta) * (seconds - tm)) / ((tb - ta) * (tb - tm));
    }
    return [wa * a.x + wm * middle.x + wb * b.x, wa * a.y + wm * middle.y + wb * b.y];
  }
  // The stones of shot `index` at `seconds` after its release: those that
  // move where their tracks have them, the others where they were.
  function stonesAt(index, seconds) {
    const shot = shots[index];
    const m = motion.shots[index];
    const moving = new Set(m.tracks.map((t) => t.stone));
    const stones = before[index].map((s, i) => (i < shot.shot && !moving.has(i) ? s : null));
    for (const track of m.tracks) stones[track.stone] = positionAt(m, track, seconds);
    return stones;
  }
  // For scripts run in the page (the tests check the animation with it).
  window.shotStonesAt = stonesAt;
  function showMoment(index, seconds) {
    movingLayer.replaceChildren();
    drawStones(movingLayer, stonesAt(index, seconds), shots[index].end, terms.stones_per_end,
               "stone-moving");
  }
  function stopAnimation() {
    if (!animation) return;
    cancelAnimationFrame(animation.request);
    animation = null;
    svg.classList.remove("playing");
    movingLayer.replaceChildren();
  }
  function play() {
    if (selected < 0) return;
    stopAnimation();
    const index = selected;
    const duration = motion.shots[index].duration;
    svg.classList.add("playing");
    animation = { start: performance.now(), request: 0 };
    const tick = (now) => {
      const seconds = ((now - animation.start) / 1000) * speed;
      if (seconds >= duration) {
        stopAnimation();
        return;
      }
      showMoment(index, seconds);
      animation.request = requestAnimationFrame(tick);
    };
    animation.request = requestAnimationFrame(tick);
  }

  // Step 9. Controls: buttons, keys, the address.
  function stepEnd(direction) {
    const end = shots[selected].end + direction;
    const index = lastShotOfEnd(end);
    if (index >= 0) select(index);
  }
  document.getElementById("first").addEventListener("click", () => select(0));
  document.getElementById("previous").addEventListener("click", () => select(selected - 1));
  document.getElementById("next").addEventListener("click", () => select(selected + 1));
  document.getElementById("last").addEventListener("click", () => select(shots.length - 1));
  document.getElementById("play").addEventListener("click", play);
  document.addEventListener("keydown", (event) => {
    if (selected < 0 || event.altKey || event.ctrlKey || event.metaKey) return;
    const actions = {
      ArrowLeft: () => select(selected - 1),
      ArrowRight: () => select(selected + 1),
      ArrowUp: () => stepEnd(-1),
      ArrowDown: () => stepEnd(1),
      Home: () => select(0),
      End: () => select(shots.length - 1),
      " ": play,
    };
    const action = actions[event.key];
    if (!action) return;
    event.preventDefault();
    action();
  });
  window.addEventListener("hashchange", () => {
    const index = shotOfAddress();
    if (index >= 0 && index !== selected) select(index);
  });

  // The legend of positioned stones, below the controls' hint.
  function drawLegend() {
    const legend = Object.assign(document.createElement("p"), { id: "legend", className: "hint" });
    const icon = element(null, "svg", { class: "legend", viewBox: "-0.2 -0.2 0.4 0.4" });
    element(icon, "circle", { class: "legend-stone positioned", cx: 0, cy: 0,
                              r: sheet.stone_radius });
    const numbers = Array.from({ length: terms.first_delivered }, (_, i) => i + 1).join(" and ");
    legend.append(icon, ` dashed ring: stones ${numbers}, positioned before the end ` +
      `(not delivered); the delivered stones are ${terms.first_delivered + 1} to ` +
      `${terms.last_delivered + 1}.`);
    document.querySelector("aside .hint").after(legend);
  }

  // Step 10. The analysis: A's chance to win before each shot and after
  // the last, each shot's point shaped by its mark, a point clicked selects
  // its shot; the marks' legend with their thresholds; each player's summary.
  function drawWinChart() {
    const chart = document.getElementById("win-chart");
    const w = 400, h = 140, top = 8, bottom = h - 14, left = 28;
    chart.setAttribute("viewBox", `0 0 ${w} ${h}`);
    const step = (w - left - 8) / Math.max(shots.length, 1);
    const x = (i) => left + i * step;
    const y = (p) => bottom - p * (bottom - top);
    for (const p of [0, 0.5, 1]) {
      element(chart, "line", { class: p === 0.5 ? "chart-axis" : "chart-grid", x1: left, x2: w,
                               y1: y(p), y2: y(p) });
      element(chart, "text", { class: "chart-text", x: 2, y: y(p) + 3 }, `${p * 100}%`);
    }
    shots.forEach((shot, i) => {
      if (i > 0 && shot.end !== shots[i - 1].end) {
        element(chart, "line", { class: "chart-grid", x1: x(i), x2: x(i), y1: top, y2: bottom });
      }
    });
    const values = judged.map((line) => winForA(line, "before"));
    if (judged.length) values.push(winForA(judged[judged.length - 1], "after"));
    element(chart, "polyline", { class: "win-line",
                                 points: values.map((p, i) => `${x(i)},${y(p)}`).join(" ") });
    const shapes = {
      good: (cx, cy) => ["circle", { cx, cy, r: 2.2 }],
      inaccuracy: (cx, cy) => ["path", { d: `M${cx},${cy - 5}L${cx + 5},${cy}L${cx},${cy + 5}L${cx - 5},${cy}Z` }],
      mistake: (cx, cy) => ["rect", { x: cx - 4, y: cy - 4, width: 8, height: 8 }],
      blunder: (cx, cy) => ["path", { d: `M${cx},${cy - 6}L${cx + 6},${cy + 4.5}L${cx - 6},${cy + 4.5}Z` }],
    };
    values.forEach((p, i) => {
      const last = i === judged.length;
      const mark = last ? "good" : judged[i].mark;
      const [name, attributes] = shapes[mark](x(i), y(p));
      const shot = shots[Math.min(i, shots.length - 1)];
      const node = element(chart, name, Object.assign(attributes, {
        class: last ? "win-end" : `win-point mark-${mark}`, "data-index": last ? i - 1 : i,
        "data-win": p, "data-mark": last ? "" : mark }));
      node.appendChild(element(null, "title", {}, last
        ? `after the last shot: A ${percent(p)}`
        : `end ${shot.end + 1} shot ${shot.shot + 1} (${shot.team}): A ${percent(p)} before it, ${mark}`));
    });
    chart.addEventListener("click", (event) => {
      const point = event.target.closest(".win-point, .win-end");
      if (point) select(Number(point.dataset.index));
    });
    return {
      mark(index) {
        const old = chart.querySelector(".win-marker");
        if (old) old.remove();
        chart.insertBefore(element(null, "line", { class: "win-marker", x1: x(index), x2: x(index),
                                                   y1: top, y2: bottom }), chart.firstChild);
      },
    };
  }

  function describeMarks() {
    const legend = document.getElementById("marks-legend");
    const limits = analysis.header.thresholds;
    const icon = (mark) => Object.assign(document.createElement("span"), {
      className: "mark-symbol mark-" + mark, textContent: { good: "\u25CF", inaccuracy: "\u25C6",
        mistake: "\u25A0", blunder: "\u25B2" }[mark] });
    legend.append("A shot's mark, by what the shot sent lost of its team's chance to win " +
      "against the best shot found: ", icon("good"), ` good (under ${percent(limits.inaccuracy)}), `,
      icon("inaccuracy"), ` inaccuracy ?! (${percent(limits.inaccuracy)} or more), `,
      icon("mistake"), ` mistake ? (${percent(limits.mistake)} or more), `,
      icon("blunder"), ` blunder ?? (${percent(limits.blunder)} or more). A point clicked ` +
      "shows its shot.");
  }

  function drawSummary() {
    const table = document.getElementById("analysis-summary");
    const head = table.insertRow();
    for (const words of ["Player", "Shots", "Mean loss (win)", "Mean loss (points)",
                         "Inaccuracies", "Mistakes", "Blunders"]) {
      head.appendChild(Object.assign(document.createElement("th"), { textContent: words }));
    }
    for (const team of ["A", "B"]) {
      const p = analysis.summary.players[team];
      const row = table.insertRow();
      row.dataset.team = team;
      const name = row.insertCell();
      const swatch = Object.assign(document.createElement("span"), { className: "swatch " + teamClass(team) });
      name.append(swatch, `${team} ${p.player}`);
      const cells = [["shots", p.shots], ["mean_loss_win", percent(p.mean_loss_win)],
                     ["mean_loss_points", p.mean_loss_points.toFixed(3)],
                     ["inaccuracies", p.inaccuracies], ["mistakes", p.mistakes], ["blunders", p.blunders]];
      for (const [field, value] of cells) {
        Object.assign(row.insertCell(), { textContent: String(value) }).dataset.field = field;
      }
    }
  }

  function describePaths() {
    const legend = document.getElementById("paths-legend");
    legend.textContent = "Dashed: the thrown stone as sent, with no execution error, and the " +
      "ring where it would rest; the solid path is the shot played." +
      (analysis ? " Green: the best shot found, where it is not the one sent." : "");
  }

  // Step 11. The page opens at the shot of its address, else the last shot.
  document.getElementById("title").textContent =
    `${names.A} (A) against ${names.B} (B)`;
  drawScoreboard();
  if (terms.first_delivered > 0) drawLegend();
  describeResult();
  describeAgreement();
  charts = drawCharts();
  describePaths();
  if (analysis) {
    document.getElementById("game-analysis").hidden = false;
    winChart = drawWinChart();
    describeMarks();
    drawSummary();
  }
  if (shots.length > 0) {
    const addressed = shotOfAddress();
    select(addressed >= 0 ? addressed : shots.length - 1);
  } else {
    info.textContent = "No shot was played.";
    for (const button of document.querySelectorAll("#controls button")) button.disabled = true;
  }
  document.body.dataset.readyMs = performance.now().toFixed(1);
})();
