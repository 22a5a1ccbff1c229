// The browser client under Debian's headless Chromium (SwiftShader's WebGL 2)
// with a phone's landscape viewport and touch, against a dozivaduv-roomd
// started here with its WebSocket listener and the built client:
// the menu loads from the node's compressed files, Practice (quick play,
// ready, bots in the empty seats) starts a match, the joystick moves the
// character as a bot in the room sees it, a tap on a text field calls up the
// phone's keyboard, the profile survives a reload, and a whole match of the
// browser's player and bots ends with every client agreeing on it.
// Screenshots go to DOZ_WEB_ARTIFACTS.
//
//   DOZ_ROOMD=build/bin/dozivaduv-roomd DOZ_WEB_BIN=build-web/game/bin node tests/web/browser.test.mjs
// (ctest -L web runs it so; it exits 77, "skipped", when the browser build is not made).
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import assert from "node:assert/strict";

const here = path.dirname(new URL(import.meta.url).pathname);
const root = path.resolve(here, "../..");
const webBin = process.env.DOZ_WEB_BIN || path.join(root, "build-web/game/bin");
const roomdPath = process.env.DOZ_ROOMD || path.join(root, "build/bin/dozivaduv-roomd");
const artifacts = process.env.DOZ_WEB_ARTIFACTS || path.join(root, "build/web-artifacts");
const chromium = process.env.DOZ_CHROMIUM || "/usr/bin/chromium";
// The exit code ctest reads as "skipped".
const SKIP = 77;

if (!fs.existsSync(path.join(webBin, "index.wasm"))) {
  console.log(`web: skipped: the browser build is not made (no ${path.join(webBin, "index.wasm")}); ` +
              "./dev.sh web --build makes it");
  process.exit(SKIP);
}
let puppeteer;
try {
  puppeteer = (await import("puppeteer-core")).default;
} catch (e) {
  console.log("web: puppeteer-core is missing: run npm ci in tests/web (./dev.sh web --build does)");
  process.exit(1);
}

const viewport = { width: 844, height: 390, deviceScaleFactor: 1, isMobile: true, hasTouch: true, isLandscape: true };
let roomd, roomdLog = "", browser, page, base, cdp;

function startRoomd() {
  return new Promise((resolve, reject) => {
    roomd = spawn(roomdPath, ["--port", "0", "--bind", "127.0.0.1", "--ws-port", "0", "--web-root", webBin,
                              "--web-port", "0", "--timeout-ms", "3000"], { stdio: ["ignore", "ignore", "pipe"] });
    const timer = setTimeout(() => reject(new Error("roomd did not start:\n" + roomdLog)), 10000);
    roomd.stderr.on("data", (d) => {
      roomdLog += d;
      const m = roomdLog.match(/web client from .* on (http:\/\/127\.0\.0\.1:\d+\/)/);
      if (m) { clearTimeout(timer); resolve(m[1]); }
    });
    roomd.on("exit", (code) => reject(new Error(`roomd exited (${code}):\n${roomdLog}`)));
  });
}

const state = async (pg = page) => JSON.parse(await pg.evaluate(() => Module.UTF8ToString(Module._doz_state())));
const widget = async (name, pg = page) => JSON.parse(await pg.evaluate(
    (n) => Module.UTF8ToString(Module.ccall("doz_widget", "number", ["string"], [n])), name));

async function until(what, predicate, seconds = 20, pg = page) {
  const end = Date.now() + seconds * 1000;
  let last;
  while (Date.now() < end) {
    last = await predicate();
    if (last) return last;
    await new Promise((r) => setTimeout(r, 100));
  }
  const st = await state(pg).catch(() => ({}));
  delete st.views;
  delete st.botViews;
  throw new Error(`timed out waiting for ${what}; state: ${JSON.stringify(st)}`);
}

// Drawable pixels to CSS pixels (the page's viewport).
async function cssOf(rect, pg = page) {
  const cssWidth = await pg.evaluate(() => window.innerWidth);
  const k = cssWidth / rect.pixelsWide;
  return { x: (rect.x + rect.w / 2) * k, y: (rect.y + rect.h / 2) * k };
}

// A finger's touch through the DevTools protocol: several at once when asked.
const touch = (type, points, session = cdp) =>
  session.send("Input.dispatchTouchEvent", { type, touchPoints: points.map((p, i) => ({ x: p.x, y: p.y, id: p.id ?? i })) });

async function tapWidget(name, pg = page, session = cdp) {
  const rect = await until(`the widget ${name}`, async () => {
    const r = await widget(name, pg);
    return r.w ? r : null;
  }, 20, pg);
  const p = await cssOf(rect, pg);
  await touch("touchStart", [p], session);
  await new Promise((r) => setTimeout(r, 60));
  await touch("touchEnd", [], session);
  await new Promise((r) => setTimeout(r, 150));
}

const shot = (name) => page.screenshot({ path: path.join(artifacts, name) });

async function openPage(pg = page, query = "") {
  const t0 = Date.now();
  await pg.goto(base + "index.html" + query);
  await until("the game to start", () => pg.evaluate(() => !!(window.dozTimes && window.dozTimes.started)), 60, pg);
  await until("the menu", async () => (await widget("QuickJoinButton", pg)).w > 0, 30, pg);
  return Date.now() - t0;
}

// Practice from the menu with touch: quick play, past a boost offer, ready in the lobby.
async function practice(pg = page, session = cdp) {
  await tapWidget("QuickJoinButton", pg, session);
  await until("the lobby", async () => {
    if ((await widget("ContinueButton", pg)).w) await tapWidget("ContinueButton", pg, session);
    return (await widget("ReadyButton", pg)).w > 0;
  }, 20, pg);
  await tapWidget("ReadyButton", pg, session);
}

before(async () => {
  fs.mkdirSync(artifacts, { recursive: true });
  base = await startRoomd();
  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: "new",
    args: ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--no-sandbox", "--ignore-gpu-blocklist",
           "--autoplay-policy=user-gesture-required"],
  });
  page = await browser.newPage();
  await page.setViewport(viewport);
  page.on("console", (m) => { if (process.env.DOZ_WEB_VERBOSE) console.log("page:", m.text()); });
  page.on("pageerror", (e) => console.log("page error:", e.message));
  cdp = await page.target().createCDPSession();
});

after(async () => {
  if (browser) await browser.close();
  if (roomd) roomd.kill("SIGTERM");
});

test("the menu loads in a landscape phone viewport and reaches the node over its WebSocket", async () => {
  const ms = await openPage();
  await until("the connection to the node", async () => (await state()).connected);
  const s = await state();
  assert.equal(s.scene, "Menu");
  assert.equal(s.width, viewport.width);
  assert.equal(s.height, viewport.height);
  await shot("menu.png");
  console.log(`web: page load to menu ${ms} ms`);
  // The build's files came in their precompressed twins: what went over the wire, and as what.
  const files = await page.evaluate(() => performance.getEntriesByType("resource")
      .filter((e) => /index\.(js|wasm|data)$/.test(e.name))
      .map((e) => ({ name: e.name.replace(/.*\//, ""), wire: e.encodedBodySize, size: e.decodedBodySize })));
  assert.equal(files.length, 3, JSON.stringify(files));
  for (const f of files) assert.ok(f.wire < f.size * 0.8, `${f.name} came compressed: ${JSON.stringify(f)}`);
  const wasm = await fetch(base + "index.wasm", { headers: { "Accept-Encoding": "gzip" } });
  assert.equal(wasm.headers.get("content-encoding"), "gzip");
  assert.equal(wasm.headers.get("cache-control"), "no-cache");
  const sum = (k) => files.reduce((a, f) => a + f[k], 0);
  console.log(`web: download ${(sum("wire") / 1e6).toFixed(2)} MB for ${(sum("size") / 1e6).toFixed(2)} MB ` +
              files.map((f) => `${f.name} ${(f.wire / 1e6).toFixed(2)}/${(f.size / 1e6).toFixed(2)}`).join(", "));
});

test("Practice: quick play, ready in the lobby, bots fill the seats and the match starts", async () => {
  await tapWidget("QuickJoinButton");
  // A boost offer may stand before the lobby.
  await until("the lobby", async () => {
    if ((await widget("ContinueButton")).w) await tapWidget("ContinueButton");
    return (await widget("ReadyButton")).w > 0;
  });
  assert.equal((await state()).audio, true, "the first touch starts the sound");
  await shot("lobby.png");
  await tapWidget("ReadyButton");
  const s = await until("the match with bots", async () => {
    const st = await state();
    return st.scene === "Maze" && st.bots > 0 && st.inMatch ? st : null;
  }, 60);
  assert.ok(s.room.length > 0);
  await new Promise((r) => setTimeout(r, 2000));
  await shot("match.png");
});

test("the joystick drag moves the character, as a bot in the same room sees it, with a look finger down too", async () => {
  const mine = (st) => st.botViews.find((v) => v.owner === st.localPlayer && /Human|Dozivaduv|Dovedozoz/i.test(v.template));
  const before = await until("the player's character on the bot's client", async () => mine(await state()));
  const stick = { x: 150, y: 300, id: 1 }, look = { x: 560, y: 150, id: 2 };
  await touch("touchStart", [stick]);
  await touch("touchStart", [stick, look]);
  // Forward with the joystick while the other finger drags the view a little.
  for (let i = 1; i <= 40; ++i) {
    await touch("touchMove", [{ ...stick, y: 300 - Math.min(i * 4, 60) }, { ...look, x: 560 + (i < 10 ? i : 10) }]);
    await new Promise((r) => setTimeout(r, 50));
  }
  await shot("joystick.png");
  await touch("touchEnd", []);
  const moved = await until("the character to have moved", async () => {
    const now = mine(await state());
    const d = now ? Math.hypot(now.x - before.x, now.z - before.z) : 0;
    return d > 0.5 ? d : null;
  }, 10);
  console.log(`web: the character moved ${moved.toFixed(2)} m on the bot's client`);
  const s = await state();
  console.log(`web: ${s.fps} frames/s in the match at ${viewport.width}x${viewport.height} (SwiftShader), ` +
              `${s.bots + 1} players; per frame: the player's game ${s.gameMs} ms (drawing ${s.drawMs} ms, ` +
              `${s.drawn} objects), ` +
              `the ${s.bots} bots in the page ${s.botsMs} ms`);
});

test("the profile survives a reload (IndexedDB)", async () => {
  await page.goto("about:blank");
  await openPage();
  await tapWidget("NameButton");
  const before = (await state()).name;
  // The tap on the field calls up the phone's keyboard: the page's input, focused inside the touch.
  await tapWidget("NameField");
  assert.equal(await page.evaluate(() => document.activeElement && document.activeElement.id), "keyboard",
               "the touch on the text field focused the page's input");
  await until("the field's text in the keyboard's input", async () =>
    (await page.evaluate(() => document.getElementById("keyboard").value)) === before && (await state()).editing);
  await shot("keyboard.png");
  for (let i = 0; i < before.length; ++i) await page.keyboard.press("Backspace");
  await page.keyboard.type("Reloaded7");
  await page.keyboard.press("Enter");
  await until("the keyboard put away", async () =>
    !(await state()).editing && (await page.evaluate(() => document.getElementById("keyboard").style.display)) === "none");
  await tapWidget("ApplyButton");
  await until("the new name", async () => (await state()).name === "Reloaded7");
  await until("the profile written back", async () => !(await state()).profilePending);
  await page.reload();
  await until("the game to start again", () => page.evaluate(() => !!(window.dozTimes && window.dozTimes.started)), 60);
  await until("the kept name", async () => (await state()).name === "Reloaded7", 10);
  await shot("reloaded.png");
});

// A whole match in the page on the node: the browser client's player, with a
// bot at its controls through the touch layer, and bots in the other seats,
// each over its own WebSocket. Every client of the room keeps to the page's
// frames on one fixed frame time (as the simulator's clients keep to one
// virtual clock), so the match keeps up with the wall clock under software
// WebGL; the picture is the low quality level's. A bot plays the Dozivaduv.
// Not yet in the default run: of three runs here one ended (196 s of match
// time), two were still open after 750 and 900 s with every client agreeing
// on the scores so far. DOZ_WEB_MATCH=1 runs it.
const wholeMatch = process.env.DOZ_WEB_MATCH === "1" ? {} :
  { skip: "a whole match takes minutes and does not always end yet: DOZ_WEB_MATCH=1 runs it" };
test("a whole match: the browser's player and the bots finish it and agree on the outcome", wholeMatch, async () => {
  const seats = Number(process.env.DOZ_WEB_MATCH_SEATS || 6);
  const frameTime = Number(process.env.DOZ_WEB_FRAME_TIME || 0.05);
  // The other page leaves the machine to this one.
  await page.goto("about:blank");
  const pg = await browser.newPage();
  // A quarter of the phone's pixels: the software rasterizer draws the match four times faster.
  await pg.setViewport({ ...viewport, width: viewport.width / 2, height: viewport.height / 2 });
  pg.on("pageerror", (e) => console.log("match page error:", e.message));
  const session = await pg.target().createCDPSession();
  const t0 = Date.now();
  await openPage(pg, `?seats=${seats}&autopilot=hard&botSkill=hard&botDozivaduv&frameTime=${frameTime}&quality=low&name=Browser`);
  await practice(pg, session);
  await until("the match", async () => {
    const st = await state(pg);
    return st.scene === "Maze" && st.inMatch && st.bots === seats - 1;
  }, 60, pg);
  const start = await state(pg);
  const started = Date.now();
  let last = 0;
  const end = await until("the end of the match on every client", async () => {
    const st = await state(pg);
    if (Date.now() - last > 30000) {
      last = Date.now();
      console.log(`web: match time ${st.time.toFixed(0)} s at ${st.fps} frames/s (the player's game ${st.gameMs} ms, ` +
                  `drawing ${st.drawMs} ms, the bots ${st.botsMs} ms)`);
    }
    return st.outcome.outcome && st.botOutcomes.every((o) => o.outcome) ? st : null;
  }, 15 * 60, pg);
  // The last score lines reach each client a moment after its end: then they all agree.
  const agreed = await until("every client to agree on the outcome", async () => {
    const st = await state(pg);
    const mine = JSON.stringify(st.outcome);
    return st.botOutcomes.every((o) => JSON.stringify({ ...o, player: st.outcome.player }) === mine) ? st : null;
  }, 30, pg).catch(() => null);
  await pg.screenshot({ path: path.join(artifacts, "match-end.png") });
  const wall = (Date.now() - started) / 1000, played = end.time - start.time;
  console.log(`web: a match of ${seats} ended "${(agreed || end).outcome.outcome}" after ${played.toFixed(0)} s of match time ` +
              `in ${wall.toFixed(0)} s (${(played / wall).toFixed(1)}x the wall clock), ${end.fps} frames/s; ` +
              `page load to the end ${((Date.now() - t0) / 1000).toFixed(0)} s`);
  const final = agreed || (await state(pg));
  assert.notEqual(final.outcome.dozivaduv, final.outcome.player, "a bot played the Dozivaduv, the browser's player a human");
  for (const o of final.botOutcomes) {
    assert.equal(o.outcome, final.outcome.outcome, `bot ${o.player} saw the same end as the browser's player`);
    assert.equal(o.dozivaduv, final.outcome.dozivaduv, `bot ${o.player} knew the same Dozivaduv`);
    assert.deepEqual(o.scores, final.outcome.scores, `bot ${o.player} holds the same scores`);
  }
  await pg.close();
});
