// The tournament page: every figure comes from the data blocks that
// curling-report wrote (the table as curling-tournament computes it, the
// rating list, the games); the script only lays them out.
"use strict";
(() => {
  const readJson = (id) => JSON.parse(document.getElementById(id).textContent);
  const data = readJson("tournament");
  const header = data.header;

  const text = (value) => (value === null || value === undefined ? "\u2014" : String(value));
  const percent = (share) => (share === null || share === undefined ? "\u2014" : (100 * share).toFixed(1) + "%");
  const signed = (elo) => {
    if (elo === null || elo === undefined) return "\u2014";
    if (typeof elo === "string") return elo;  // an unbounded Elo, as the tables write it
    const whole = Math.round(elo);
    return whole > 0 ? "+" + whole : String(whole === 0 ? 0 : whole);
  };

  function fill(table, head, rows) {
    const tr = table.insertRow();
    for (const h of head) {
      const th = document.createElement("th");
      th.textContent = h;
      tr.appendChild(th);
    }
    for (const row of rows) {
      const r = table.insertRow();
      row.forEach((cell, k) => {
        const td = r.insertCell();
        if (cell instanceof Node) td.appendChild(cell);
        else td.textContent = text(cell);
        if (k === 0 || (typeof cell === "string" && head[k] === "Player")) td.className = "name";
      });
    }
  }

  // Step 1. The title and the conditions of play.
  const names = header.players.map((p) => p.name);
  document.getElementById("title").textContent =
    (header.options.gauntlet ? "Gauntlet: " : "Round robin: ") + names.join(", ");
  document.title = document.getElementById("title").textContent;
  const o = header.options;
  document.getElementById("conditions").textContent =
    `${data.table.games} of ${data.table.games_scheduled} games; ${o.games} a pairing, ` +
    `seed ${o.seed}, ${o.ends} ends, noise ${o.noise} m` + (o.time ? `, ${o.time} s a team` : "") +
    (data.table.games_not_played ? `; ${data.table.games_not_played} not played (a player failed ` +
                                   "before its first shot): counted for nobody" : "");

  // Step 2. The pairings, their verdicts, and the players.
  const rowOf = (r) => [
    r.games, `${r.wins}-${r.draws}-${r.losses}`, percent(r.score), r.elo_text,
    signed(r.normalized_elo), percent(r.los), percent(r.draw_ratio),
    r.margin ? r.margin.mean.toFixed(2) : null, r.pentanomial.join("/")];
  const statsHead = ["Games", "W-D-L", "Score", "Elo [95%]", "nElo", "LOS", "Draws", "Margin", "Pairs 0/¼/½/¾/1"];
  fill(document.getElementById("pairings"), ["Pairing", ...statsHead],
       data.table.pairings.map((r) => [r.first + " vs " + r.second, ...rowOf(r)]));
  const verdicts = document.getElementById("verdicts");
  for (const r of data.table.pairings) {
    const li = document.createElement("li");
    li.textContent = `${r.first} vs ${r.second}: ${r.verdict}`;
    verdicts.appendChild(li);
  }
  const sprt = data.table.sprt;
  document.getElementById("sprt").textContent = sprt
    ? `SPRT (elo0=${sprt.elo0}, elo1=${sprt.elo1}, alpha ${sprt.alpha}, beta ${sprt.beta}): ` +
      `LLR ${sprt.llr.toFixed(2)} over every complete pair, bounds [${sprt.lower_bound.toFixed(2)}, ${sprt.upper_bound.toFixed(2)}]`
    : "";
  const players = data.table.players || (data.table.summary ? [data.table.summary] : []);
  if (players.length === 0) document.getElementById("players-section").hidden = true;
  const thinking = data.table.thinking_ms_per_shot || {};
  fill(document.getElementById("players"), ["Player", ...statsHead, "ms a shot"],
       players.map((r) => [r.player, ...rowOf(r),
                           thinking[r.player] === null || thinking[r.player] === undefined ? null : thinking[r.player].toFixed(1)]));

  // Step 3. The rating list, or why there is none.
  const ratings = data.ratings;
  const note = document.getElementById("ratings-note");
  if (!ratings) {
    note.textContent = "No rating list: " + data.ratings_refused;
  } else {
    note.textContent = `Anchored on ${ratings.anchor} at 0; the hammer in the first end ` +
      `${signed(ratings.model.hammer_elo)} Elo; ${ratings.model.bootstrap} bootstrap replicates over whole pairs.`;
    fill(document.getElementById("ratings"), ["Rank", "Player", "Elo", "95%", "LOS next", "Games", "Score"],
         ratings.players.map((p) => [p.rank, p.name, signed(p.elo),
                                     p.lower === null ? null : "[" + signed(p.lower) + ", " + signed(p.upper) + "]",
                                     percent(p.los_next), p.games, percent(p.score)]));
  }

  // Step 4. The games, each linked to its report when its record was kept
  // and is this game's; a game not played is said so, apart from the others.
  const result = (g) => g.not_played
    ? `not played: ${g[g.failed]} failed before its first shot (${g.reason})`
    : (g.winner === "none" ? "draw" : g.winner + " wins") + " (" + g.reason + ")";
  fill(document.getElementById("games"), ["Game", "A", "B", "Score", "Result", "Report"],
       data.games.map((g) => {
         let link = g.no_report ? "no link: " + g.no_report : null;
         if (g.report) {
           link = document.createElement("a");
           link.href = g.report;
           link.textContent = "report";
         }
         return [g.number, g.A, g.B, `${g.score.A}-${g.score.B}`, result(g), link];
       }));
})();
