// Freeboard-SK, the chart plotter of the Signal K project, in Debian's
// headless Chromium against the station: it must find the radar through the
// Radar API (radars list, entry, capabilities, controls), offer its base
// controls, open the spokes WebSocket, decode the protobuf spokes and draw
// the echoes as a disc of the radar's range around own ship.
//
// Freeboard-SK is a web app of a Signal K server. A small server here plays
// that server's part the station does not: it serves Freeboard-SK's files
// and passes everything else to the station untouched (the two calls
// Freeboard-SK makes before it looks for a radar, GET /signalk/v2/features
// and GET /signalk/v1/api/vessels/self, the station answers itself). Every
// path asked for is printed with the station's status.
//
// Environment: RADARSTATION_EXE (the station), CHROMIUM (default
// /usr/bin/chromium), SCREENSHOT_DIR (default: the working directory).
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, existsSync, statSync, rmSync } from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const modules = path.join(here, '..', 'web', 'browser');
const app = path.join(modules, 'node_modules', '@signalk', 'freeboard-sk', 'public');
if (!existsSync(app)) {
  console.error(`@signalk/freeboard-sk is not installed: run "npm ci" in ${modules} (./test.sh does)`);
  process.exit(1);
}
const require = createRequire(path.join(modules, 'package.json'));
const puppeteer = require('puppeteer-core');
const { fail, freePort, waitFor, command } = await import(pathToFileURL(path.join(modules, 'harness.mjs')).href);

const exe = process.env.RADARSTATION_EXE;
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const shots = process.env.SCREENSHOT_DIR || process.cwd();
if (!exe || !existsSync(exe)) fail(`RADARSTATION_EXE does not name the station: ${exe}`);

function check(condition, message) {
  if (!condition) fail(message);
  console.log('PASS: ' + message);
}

const root = mkdtempSync(path.join(os.tmpdir(), 'station-freeboard-'));
const webPort = await freePort();
const commandPort = await freePort();
mkdirSync(path.join(root, 'data/radar/data'), { recursive: true });
writeFileSync(path.join(root, 'data/radar/data/config.txt'), [
  '[General]', `radar_command_port=${commandPort}`, 'tolvik_radar=SIMR-0001', `radar_web_port=${webPort}`, '',
].join('\n'));
writeFileSync(path.join(root, 'scenario.txt'), 'radar serial=SIMR-0001 model=V4 warmup=0 mode=transmit rpm=48 range=5556\n');
const env = { ...process.env, QRV_SIM_SCENARIO: path.join(root, 'scenario.txt') };
delete env.DISPLAY;
delete env.WAYLAND_DISPLAY;
delete env.QT_QPA_PLATFORM;
const station = spawn(exe, [], { cwd: root, env, stdio: ['ignore', 'ignore', 'inherit'] });
let stationExited = false;
station.on('exit', () => { stationExited = true; });

// The server Freeboard-SK is loaded from: path asked for to its answer.
const asked = new Map();
const noteAnswer = (what, answer) => { if (!asked.has(what)) asked.set(what, answer); };
const types = { '.js': 'text/javascript', '.html': 'text/html', '.css': 'text/css', '.json': 'application/json',
  '.svg': 'image/svg+xml', '.png': 'image/png', '.woff2': 'font/woff2', '.ico': 'image/x-icon' };
const proxy = http.createServer((req, res) => {
  const p = req.url.split('?')[0];
  if (p.startsWith('/@signalk/freeboard-sk/')) {
    let file = path.join(app, decodeURIComponent(p.substring('/@signalk/freeboard-sk/'.length)));
    if (!file.startsWith(app) || !existsSync(file) || statSync(file).isDirectory()) file = path.join(app, 'index.html');
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    res.end(readFileSync(file));
    return;
  }
  const upstream = http.request({ host: '127.0.0.1', port: webPort, method: req.method, path: req.url, headers: req.headers },
    (answer) => {
      noteAnswer(`${req.method} ${p}`, answer.statusCode);
      res.writeHead(answer.statusCode, answer.headers);
      answer.pipe(res);
    });
  upstream.on('error', () => { res.writeHead(502); res.end(); });
  req.pipe(upstream);
});
proxy.on('upgrade', (req, socket, head) => {
  noteAnswer(`WebSocket ${req.url.split('?')[0]}`, 'opened');
  const upstream = net.connect(webPort, '127.0.0.1', () => {
    upstream.write(`${req.method} ${req.url} HTTP/1.1\r\n` +
      Object.entries(req.headers).map(([k, v]) => `${k}: ${v}`).join('\r\n') + '\r\n\r\n');
    upstream.write(head);
    upstream.pipe(socket);
    socket.pipe(upstream);
  });
  upstream.on('error', () => socket.destroy());
  socket.on('error', () => upstream.destroy());
});
const proxyPort = await freePort();
await new Promise((resolve) => proxy.listen(proxyPort, '127.0.0.1', resolve));

const radars = '/signalk/v2/api/vessels/self/radars';
let browser;
try {
  await waitFor('the radar listed', async () => {
    if (stationExited) fail('the station exited');
    const r = await fetch(`http://127.0.0.1:${webPort}${radars}`);
    return Object.keys((await r.json()).radars).length === 1;
  }, 120000);

  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: mkdtempSync(path.join(os.tmpdir(), 'station-chromium-')),
    // Freeboard-SK draws the radar with WebGL 2: Chromium's software renderer.
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
      '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error' && !m.text().startsWith('Failed to load resource')) errors.push(m.text()); });
  await page.setViewport({ width: 1280, height: 800 });
  await page.goto(`http://127.0.0.1:${proxyPort}/@signalk/freeboard-sk/`, { waitUntil: 'load' });

  await waitFor('Freeboard-SK to read the radar', async () => asked.has(`GET ${radars}/SIMR-0001/controls`), 60000);
  for (const p of [radars, `${radars}/SIMR-0001`, `${radars}/SIMR-0001/capabilities`, `${radars}/SIMR-0001/controls`])
    check(asked.get(`GET ${p}`) === 200, `Freeboard-SK read ${p} from the station`);

  // Its radar button opens the radar's panel and layer (once the dialogs
  // about the server it misses are out of the way).
  let radarButton;
  try {
    await waitFor('the spokes WebSocket opened', async () => {
      await page.evaluate(() => [...document.querySelectorAll('button')].filter((b) => b.textContent.trim() === 'OK')
        .forEach((b) => b.click()));
      radarButton = await page.evaluate(() => {
        const b = document.querySelector('button[mattooltip="Radar"]');
        b?.click();
        return b ? (b.disabled ? 'disabled' : 'enabled') : 'none';
      });
      return asked.has(`WebSocket ${radars}/SIMR-0001/spokes`);
    }, 30000);
  } finally {
    console.log('radar button:', radarButton);
    await page.screenshot({ path: path.join(shots, 'freeboard-radar.png') });
  }
  const fields = await waitFor('the radar panel\'s fields', async () => {
    const labels = await page.$$eval('mat-form-field mat-label', (all) => all.map((l) => l.textContent.trim()));
    return ['Power', 'Range', 'Gain'].every((l) => labels.includes(l)) ? labels : null;
  }, 10000);
  console.log('the radar panel offers:', fields.join(', '));
  const broken = errors.filter((e) => /controlType|Cannot read properties/.test(e));
  check(broken.length === 0, `the radar panel drew every base control (${broken.slice(0, 2)})`);

  // Zoomed in on own ship (at 0,0, the centre of the map) until the radar's
  // range is some 300 px, the echoes fill a disc of that range there and
  // nothing beyond it.
  const centre = await page.$eval('.ol-viewport', (e) => {
    const r = e.getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  });
  await page.mouse.move(centre.x, centre.y);
  const zoom = await waitFor('zoom 12.3 to 13.6', async () => {
    const z = Number((await page.evaluate(() => document.body.innerText.match(/Zm: ([0-9.]+)/)?.[1])) || 0);
    if (z >= 12.3 && z <= 13.6) return z;
    await page.mouse.wheel({ deltaY: z < 12.3 ? -300 : 300 });
    return null;
  }, 30000);
  // Metres a pixel across at the equator in Web Mercator at this zoom; the
  // shown zoom has one decimal.
  const metresPerPixel = 2 * Math.PI * 6378137 / 256 / 2 ** zoom;
  const rangePx = 5556 / metresPerPixel;
  const picture = await waitFor('the echoes drawn', async () => {
    const counts = await page.evaluate((c, rangePx) => {
      let inside = 0, outside = 0, disc = 0, far = 0;
      for (const canvas of document.querySelectorAll('.ol-viewport canvas')) {
        const ctx = canvas.getContext('2d');
        if (!ctx) continue;
        const box = canvas.getBoundingClientRect();
        const sx = canvas.width / box.width;
        const data = ctx.getImageData(0, 0, canvas.width, canvas.height).data;
        for (let y = 0; y < canvas.height; y += 2) {
          for (let x = 0; x < canvas.width; x += 2) {
            const d = Math.hypot(box.x + x / sx - c.x, box.y + y / sx - c.y);
            const i = 4 * (y * canvas.width + x);
            const lit = data[i + 3] > 0 && data[i + 1] > data[i] + 40 && data[i + 1] > data[i + 2] + 20;
            if (d < rangePx * 0.9) { disc++; if (lit) inside++; } else if (d > rangePx * 1.1) { far++; if (lit) outside++; }
          }
        }
      }
      return { inside: inside / Math.max(1, disc), outside, far };
    }, centre, rangePx);
    return counts.inside > 0.02 ? counts : null;
  }, 30000);
  await page.screenshot({ path: path.join(shots, 'freeboard-radar.png') });
  console.log(`zoom ${zoom}: ${JSON.stringify(picture)}, range ${Math.round(rangePx)} px`);
  check(picture.far > 0 && picture.outside === 0, `no echo beyond the radar's range (${picture.outside} pixels)`);
  check(picture.inside > 0.02, `echoes over ${(picture.inside * 100).toFixed(1)} % of the range's disc around own ship`);
} finally {
  console.log('what Freeboard-SK asked for, and the answers:');
  for (const [what, answer] of [...asked.entries()].sort()) console.log(`  ${answer}  ${what}`);
  if (browser) await browser.close();
  proxy.close();
  if (!stationExited) {
    await command(commandPort, 'set radar kill');
    await new Promise((res) => {
      if (stationExited) return res();
      const timer = setTimeout(() => { station.kill('SIGKILL'); res(); }, 60000);
      station.on('exit', () => { clearTimeout(timer); res(); });
    });
  }
  rmSync(root, { recursive: true, force: true });
}
