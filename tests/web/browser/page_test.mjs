// Loads the station's web view in Debian's headless Chromium while the
// simulated radar transmits: the picture must show the harbour's islands, the
// state the radar's serial, the capture list the latest pair, and the console
// no error. The radar's state, targets and alarms come through the Signal K
// endpoints: a control changed by a Signal K PUT shows within a second, a
// target acquired there is listed, a guard-zone alarm comes and goes.
// Screenshots at 1280x800 and on a phone are left in SCREENSHOT_DIR.
// Then the page in failure states: a viewer beyond the station's limit is
// told why, a page refused the delta stream still follows the controls by
// polling, and once the station is killed the header says so (and the
// picture is dimmed) within 10 s.
//
// Environment: RADARSTATION_EXE (the station), CHROMIUM (default
// /usr/bin/chromium), SCREENSHOT_DIR (default: the working directory).
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync, rmSync, existsSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
if (!existsSync(path.join(here, 'node_modules', 'puppeteer-core'))) {
  console.error(`puppeteer-core is not installed: run "npm ci" in ${here} (./test.sh does)`);
  process.exit(1);
}
const { default: puppeteer } = await import('puppeteer-core');

// What the page said went wrong; a failure shows it, since a script error
// usually explains a blank picture.
const errors = [];

const exe = process.env.RADARSTATION_EXE;
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const shots = process.env.SCREENSHOT_DIR || process.cwd();
if (!exe || !existsSync(exe)) fail(`RADARSTATION_EXE does not name the station: ${exe}`);
if (!existsSync(chromium)) fail(`no Chromium at ${chromium} (scripts/install-deps.sh installs Debian's chromium)`);

function fail(message) {
  console.error('FAIL: ' + message);
  if (errors.length) console.error('browser reported:\n  ' + errors.join('\n  '));
  process.exitCode = 1;
  throw new Error(message);
}

const harness = await import('./harness.mjs');
const { freePort } = harness;
const waitFor = (what, condition, timeoutMs) => harness.waitFor(what, condition, timeoutMs, fail);

function command(port, text) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    let reply = '';
    socket.on('data', (d) => {
      reply += d;
      if (reply.split('\r\n').length > 2) socket.end();
    });
    socket.on('connect', () => socket.write(text + '\r\n'));
    socket.on('close', () => resolve(reply));
    socket.on('error', () => resolve(reply));
    setTimeout(() => socket.destroy(), 5000);
  });
}

const root = mkdtempSync(path.join(os.tmpdir(), 'station-web-'));
const webPort = await freePort();
const commandPort = await freePort();
mkdirSync(path.join(root, 'data/radar/data'), { recursive: true });
writeFileSync(path.join(root, 'data/radar/data/config.txt'), [
  '[General]', `radar_command_port=${commandPort}`, 'tolvik_radar=SIMR-0001',
  `radar_web_port=${webPort}`, 'tolvik_reduced_filesize=512', 'radar_web_control=1', '',
].join('\n'));
writeFileSync(path.join(root, 'scenario.txt'),
  'radar serial=SIMR-0001 model=V4 warmup=0 mode=transmit rpm=48 range=5556\n' +
  // The harbour, and a ship keeping 2000 m dead ahead of own ship (heading
  // 15, course 16 at 6 kn) to be acquired.
  'scene base=harbour\ntarget name=Escort x=518 y=1932 course=16 speed=6 size=60\n');

const env = { ...process.env, QRV_SIM_SCENARIO: path.join(root, 'scenario.txt') };
delete env.DISPLAY;
delete env.WAYLAND_DISPLAY;
delete env.QT_QPA_PLATFORM;
const station = spawn(exe, [], { cwd: root, env, stdio: ['ignore', 'ignore', 'inherit'] });
let stationExited = false;
station.on('exit', () => { stationExited = true; });

const base = `http://127.0.0.1:${webPort}`;
const getJson = async (p) => {
  const r = await fetch(base + p);
  if (!r.ok) throw new Error(`${p}: ${r.status}`);
  return r.json();
};
const radars = '/signalk/v2/api/vessels/self/radars';
const radarPath = `${radars}/SIMR-0001`;
// A change through Signal K; 202 is an acquisition whose track the radar
// has not reported yet.
async function send(method, p, body) {
  const r = await fetch(base + p, { method, headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
  const answer = await r.json();
  if (r.status !== 200 && r.status !== 202) fail(`${method} ${p} ${JSON.stringify(body)}: ${r.status} ${JSON.stringify(answer)}`);
  return answer;
}

// The paths a page asked for over HTTP, and the WebSockets it opened.
async function watchRequests(page) {
  const seen = { paths: [], sockets: [] };
  page.on('request', (r) => { if (r.url().startsWith(base)) seen.paths.push(r.url().substring(base.length)); });
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  cdp.on('Network.webSocketCreated', (e) => seen.sockets.push(e.url.replace(/^ws:\/\/[^/]+/, '')));
  return seen;
}
const count = (seen, p) => seen.paths.filter((x) => x === p).length;

// Opens `n` WebSockets to `p` from `page`: how each went, "open" or why closed.
async function fill(page, p, n) {
  return page.evaluate(async (p, n) => {
    window.sockets = [];
    return Promise.all(Array.from({ length: n }, () => new Promise((resolve) => {
      const s = new WebSocket('ws://' + location.host + p);
      window.sockets.push(s);
      s.onopen = () => resolve('open');
      s.onclose = (e) => resolve('closed ' + e.code + ' ' + e.reason);
    })));
  }, p, n);
}

// Waits in the page for `predicate(arg)` on every change of the document.
async function shownWithin(page, what, predicate, arg, timeoutMs) {
  try {
    await page.waitForFunction(predicate, { polling: 'mutation', timeout: timeoutMs }, arg);
  } catch (e) {
    fail(`waited ${timeoutMs} ms for the page to show ${what}`);
  }
}

let browser;
try {
  await waitFor('the station to report its radar connected', async () => {
    if (stationExited) fail('the station exited');
    const state = await getJson('/api/state');
    return state.health === 'OK' && state.serial === 'SIMR-0001';
  }, 120000);
  await waitFor('a stored capture pair', async () => (await getJson('/api/captures')).captures.length > 0, 180000);

  const profile = mkdtempSync(path.join(os.tmpdir(), 'station-chromium-'));
  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: profile,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  const page = await browser.newPage();
  page.on('console', (m) => { if (m.type() === 'error') errors.push('console: ' + m.text()); });
  page.on('pageerror', (e) => errors.push('page error: ' + e.message));
  page.on('requestfailed', (r) => errors.push('request failed: ' + r.url()));
  page.on('request', (r) => {
    if (!r.url().startsWith(base) && !r.url().startsWith(`ws://127.0.0.1:${webPort}`) && !r.url().startsWith('data:'))
      errors.push('request outside the station: ' + r.url());
  });
  const seen = await watchRequests(page);
  await page.setViewport({ width: 1280, height: 800 });
  await page.goto(base + '/', { waitUntil: 'load' });

  await waitFor('the state panel to show the serial', async () =>
    (await page.$eval('#s-serial', (e) => e.textContent)) === 'SIMR-0001', 30000);
  await waitFor('the header to say transmit', async () => (await page.$eval('#mode', (e) => e.textContent)) === 'transmit',
    30000);

  // The radar as Signal K describes it; our own API only for what Signal K
  // does not carry.
  for (const p of [radars, `${radarPath}/capabilities`, `${radarPath}/controls`, `${radarPath}/targets`])
    if (!seen.paths.includes(p)) fail(`the page never asked for ${p}: ${JSON.stringify(seen.paths.slice(0, 20))}`);
  const ours = seen.paths.filter((p) => /^\/api\/(targets|alarms)/.test(p));
  if (ours.length) fail(`the page still reads our own targets or alarms: ${ours.slice(0, 3)}`);
  await waitFor('the delta stream opened', async () => seen.sockets.includes('/signalk/v1/stream?subscribe=none'), 10000);

  // The islands, in metres east and north of own ship at the start; the
  // picture is head up on the ship's heading of 15 degrees.
  const heading = 15;
  const places = {
    Holm: { x: -3200, y: 3800, r: 700 },
    Skerry: { x: 3600, y: 3200, r: 450 },
    openSea: { x: -1035, y: -3864, r: 300 },
  };
  const rangeM = (await getJson('/api/state')).range;
  const litFraction = async () => page.evaluate((places, heading, rangeM) => {
    const canvas = document.getElementById('ppi-echo');
    const ctx = canvas.getContext('2d');
    const size = canvas.width, radius = size / 2 - 24;
    const out = {};
    for (const [name, p] of Object.entries(places)) {
      const distance = Math.hypot(p.x, p.y);
      const bearing = (Math.atan2(p.x, p.y) * 180 / Math.PI - heading) * Math.PI / 180;
      const cx = size / 2 + radius * distance / rangeM * Math.sin(bearing);
      const cy = size / 2 - radius * distance / rangeM * Math.cos(bearing);
      const half = Math.max(4, Math.round(radius * p.r / rangeM));
      const data = ctx.getImageData(Math.round(cx - half), Math.round(cy - half), 2 * half, 2 * half).data;
      let lit = 0;
      for (let i = 3; i < data.length; i += 4) if (data[i] > 0 && data[i - 2] > 100) lit++;
      out[name] = lit / (data.length / 4);
    }
    return out;
  }, places, heading, rangeM);

  const lit = await waitFor('echoes where the islands are', async () => {
    const f = await litFraction();
    return f.Holm > 0.15 && f.Skerry > 0.15 ? f : null;
  }, 30000);
  console.log('lit fraction of each place:', JSON.stringify(lit));
  if (!(lit.openSea < lit.Holm / 3 && lit.openSea < lit.Skerry / 3))
    fail(`open sea is as bright as the islands: ${JSON.stringify(lit)}`);

  // A target's vector points along its true course turned into the head-up
  // picture by the heading the station reports: course 105 at heading 15
  // points straight right, course 15 straight up, course 195 straight down.
  const reported = (await getJson('/api/state')).heading_deg;
  if (typeof reported !== 'number' || Math.abs(reported - heading) > 0.5)
    fail(`/api/state reports heading ${reported}, the radar's is ${heading}`);
  const ends = await page.evaluate((h) => [105, 15, 195, 60].map((course) =>
    radarPage.vectorEnd(500, 500, course, 10, h, 1852)), reported);
  const len = await page.evaluate(() => radarPage.radius);
  const near = (p, x, y) => Math.abs(p.x - x) < 1 && Math.abs(p.y - y) < 1;
  if (!near(ends[0], 500 + len, 500) || !near(ends[1], 500, 500 - len) || !near(ends[2], 500, 500 + len))
    fail('target vectors drawn off their course: ' + JSON.stringify(ends));
  const diagonal = len * Math.SQRT1_2; // course 60 at heading 15: 45 degrees right of the bow
  if (!near(ends[3], 500 + diagonal, 500 - diagonal)) fail('target vector at 45 degrees: ' + JSON.stringify(ends[3]));

  // The capture list and the latest pair match what the station stored.
  await waitFor('the capture list', async () => (await page.$$('#captures li a')).length > 0, 30000);
  const shownLatest = await page.$eval('#latest-img', (e) => e.getAttribute('src'));
  const listing = await getJson('/api/captures');
  const newest = listing.captures.slice(0, 6).map((c) => c.reduced.url);
  if (!newest.includes(shownLatest)) fail(`latest capture shown ${shownLatest}, station's newest ${newest}`);
  const firstListed = await page.$eval('#captures li a', (e) => e.getAttribute('href'));
  if (!listing.captures.slice(0, 6).some((c) => c.full.url === firstListed))
    fail(`first listed capture ${firstListed} is not among the newest`);
  const imageLoaded = await page.$eval('#latest-img', (e) => e.complete && e.naturalWidth === 512);
  if (!imageLoaded) fail('the latest reduced capture did not load');

  // A control changed through Signal K shows from the delta stream: the
  // controls are not polled while it is open. How soon the stream carries a
  // change is checked on the stream itself; here a loaded machine's browser
  // adds its own delay, so the figure is only reported.
  const putAt = Date.now();
  await send('PUT', `${radarPath}/controls/gain`, { value: 63, auto: false });
  await shownWithin(page, 'gain 63 %', () => document.getElementById('s-gain').textContent === '63 %', null, 5000);
  const putShownMs = Date.now() - putAt;
  console.log(`a gain changed by PUT showed after ${putShownMs} ms`);
  const range = (await getJson(`${radarPath}/controls/range`)).value;
  const shownRange = await page.$eval('#s-range', (e) => e.textContent);
  if (!shownRange.startsWith(`${range} m`)) fail(`the page shows range ${shownRange}, Signal K ${range} m`);
  if (count(seen, `${radarPath}/controls`) > 2)
    fail(`the controls were polled ${count(seen, `${radarPath}/controls`)} times with the delta stream open`);

  // A target acquired through Signal K is listed where Signal K has it.
  const acquired = await send('POST', `${radarPath}/targets`, { bearing: 0, distance: 2000 });
  const tracked = await waitFor('the acquired target in Signal K\'s list', async () =>
    (await getJson(`${radarPath}/targets`)).targets.find((t) => acquired.targetId === undefined || t.id === acquired.targetId),
  10000);
  const row = await waitFor('the target in the page\'s table', async () => page.$$eval('#targets tbody tr', (rows, id) =>
    rows.map((r) => [...r.cells].map((c) => c.textContent)).find((cells) => cells[0] === String(id)), tracked.id), 10000);
  console.log('target row:', JSON.stringify(row));
  if (!['acquiring', 'tracking', 'dangerous'].includes(row[1]) || Math.abs(Number(row[2]) - 2000 / 1852) > 0.11 ||
      Math.abs(Math.sin(Number(row[3]) * Math.PI / 180)) > 0.1)
    fail(`the target is listed as ${JSON.stringify(row)}, acquired 2000 m ahead`);

  // A guard zone around own ship: its alarm comes to the page as a Signal K
  // notification, and goes once the zone is off.
  await send('PUT', `${radarPath}/controls/guardZone1`,
    { value: { enabled: true, startAngle: 0, endAngle: 359, startDistance: 50, endDistance: 5000 }, units: 'deg' });
  const raised = await waitFor('the guard-zone alarm on the page', async () => page.evaluate(() => {
    const items = [...document.querySelectorAll('#alarms li')].map((li) => li.textContent);
    const header = document.getElementById('header').className;
    return items.some((t) => t.startsWith('Guard zone 1')) && header === 'condition-alarm'
      ? { items, condition: document.getElementById('condition').textContent } : null;
  }), 60000);
  console.log('guard-zone alarm shown:', JSON.stringify(raised));
  await page.screenshot({ path: path.join(shots, 'web-alarm.png') });
  await send('PUT', `${radarPath}/controls/guardZone1`, { value: { enabled: false } });
  await waitFor('the guard-zone alarm gone from the page', async () => page.evaluate(() =>
    ![...document.querySelectorAll('#alarms li')].some((li) => li.textContent.startsWith('Guard zone 1'))), 30000);

  await page.screenshot({ path: path.join(shots, 'web-1280x800.png') });
  await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
  // A change to a mobile viewport reloads the page.
  await waitFor('the capture list on the phone', async () => (await page.$$('#captures li a')).length > 0, 30000);
  await waitFor('the latest capture on the phone', async () =>
    page.$eval('#latest-img', (e) => e.complete && e.naturalWidth === 512), 30000);
  await new Promise((r) => setTimeout(r, 2000));
  const fits = await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth + 1);
  if (!fits) fail('the page is wider than a phone screen');
  const ppiWidth = await page.$eval('#ppi-echo', (e) => e.getBoundingClientRect().width);
  if (ppiWidth < 300) fail(`the picture is ${ppiWidth} px wide on a phone`);
  await page.screenshot({ path: path.join(shots, 'web-phone.png'), fullPage: true });

  if (errors.length) fail('browser reported:\n  ' + errors.join('\n  '));

  // The station's viewers filled up from another page; one more page is
  // refused the live picture and says why.
  await waitFor('the first page streaming', async () =>
    (await page.$eval('#stream', (e) => e.textContent)) === 'stream: live', 30000);
  const crowd = await browser.newPage();
  await crowd.goto(base + '/static/favicon.svg');
  const crowdOpened = await fill(crowd, '/api/spokes', 15);
  if (crowdOpened.some((r) => r !== 'open')) fail('16 viewers were not all let in: ' + JSON.stringify(crowdOpened));
  const refused = await browser.newPage();
  await refused.setViewport({ width: 1280, height: 800 });
  await refused.goto(base + '/', { waitUntil: 'load' });
  const told = await waitFor('the 17th viewer told why', async () => {
    const banner = await refused.$eval('#ppi-banner', (e) => (e.hidden ? '' : e.textContent));
    const stream = await refused.$eval('#stream', (e) => e.textContent);
    return banner.startsWith('Too many viewers: at most 16') && stream === 'stream: refused' ? banner : null;
  }, 30000);
  console.log('17th viewer shows:', told);
  await refused.screenshot({ path: path.join(shots, 'web-refused-viewer.png') });
  await refused.close();
  await crowd.close();

  // The delta stream's clients filled up the same way (one address holds
  // too few connections for both crowds at once): a page refused the stream
  // reads by polling, and a change shows all the same.
  const streamCrowd = await browser.newPage();
  await streamCrowd.goto(base + '/static/favicon.svg');
  await waitFor('15 more stream clients let in', async () => {
    const opened = await fill(streamCrowd, '/signalk/v1/stream?subscribe=none', 15);
    if (opened.every((r) => r === 'open')) return true;
    // The places of the pages just closed are not free yet.
    await streamCrowd.evaluate(() => window.sockets.forEach((s) => s.close()));
    return null;
  }, 30000);
  const polling = await browser.newPage();
  const pollingSeen = await watchRequests(polling);
  await polling.goto(base + '/', { waitUntil: 'load' });
  await waitFor('the 17th stream client polling the controls', async () =>
    count(pollingSeen, `${radarPath}/controls`) >= 3, 30000);
  await send('PUT', `${radarPath}/controls/rain`, { value: 35 });
  await shownWithin(polling, 'rain 35 % on the page refused the stream',
    () => document.getElementById('s-rain').textContent === '35 %', null, 10000);
  // The first page, now behind the others, still has its stream.
  await shownWithin(page, 'rain 35 % on the first page', () => document.getElementById('s-rain').textContent === '35 %',
    null, 10000);
  await polling.close();
  await streamCrowd.close();

  // The station dies: the page says so within 10 s, not TRANSMIT over a
  // frozen picture.
  await page.setViewport({ width: 1280, height: 800 });
  await waitFor('the page live again', async () =>
    (await page.$eval('#mode', (e) => e.textContent)) === 'transmit', 30000);
  station.kill('SIGKILL');
  const killedAt = Date.now();
  const lost = await waitFor('the header to say the station is lost', async () => {
    const shown = await page.evaluate(() => ({
      header: document.getElementById('header').className,
      condition: document.getElementById('condition').textContent,
      mode: document.getElementById('mode').textContent,
      health: document.getElementById('s-health').textContent,
      power: document.getElementById('s-power').textContent,
      dimmed: document.getElementById('ppi').classList.contains('dimmed'),
      banner: document.getElementById('ppi-banner').hidden ? '' : document.getElementById('ppi-banner').textContent,
    }));
    return shown.header === 'condition-stale' && shown.condition.startsWith('Station lost') &&
      shown.mode !== 'transmit' && shown.health === 'station unreachable' && !shown.power.includes('transmit') && shown.dimmed && shown.banner.startsWith('No data from the station') ? shown : null;
  }, 10000);
  console.log(`station killed: the page said so after ${Date.now() - killedAt} ms:`, JSON.stringify(lost));
  await page.screenshot({ path: path.join(shots, 'web-station-lost.png') });
  console.log('PASS: picture, state, captures, console and failure states as expected; screenshots in ' + shots);
} finally {
  if (browser) await browser.close();
  if (!stationExited) {
    await command(commandPort, 'set radar kill');
    const start = Date.now();
    while (!stationExited && Date.now() - start < 30000) await new Promise((r) => setTimeout(r, 200));
    if (!stationExited) station.kill('SIGKILL');
  }
  rmSync(root, { recursive: true, force: true });
}
