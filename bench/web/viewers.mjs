// Measures what live web viewers cost the station: the station's CPU at 48 rpm
// on the busy scenario with 0, 1 and 10 WebSocket viewers, the stream's
// bandwidth per viewer, and 1 and 3 of the station's pages open in headless
// Chromium. Runs the release build:
//   node bench/web/viewers.mjs [--signalk] [path/to/radarstation]
// With --signalk the viewers watch the Signal K Radar API's spokes WebSocket
// (protobuf RadarMessage, a byte a sample) instead of the page's own, and the
// messages a second an idle Signal K delta stream client receives are
// measured too.
// (the WebSocket client is the "ws" package of tests/web/browser; run
// "npm ci" there first). Linux only: CPU time is read from /proc.
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, rmSync, copyFileSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const top = path.resolve(here, '../..');
const require = createRequire(path.join(top, 'tests/web/browser/package.json'));
const WebSocket = require('ws');

const signalk = process.argv.includes('--signalk');
const exe = process.argv.slice(2).find((a) => !a.startsWith('--')) || path.join(top, 'build/release/bin/radarstation');
const seconds = Number(process.env.MEASURE_SECONDS || 20);
const hz = 100; // clock ticks per second in /proc/<pid>/stat on Linux

const freePort = () => new Promise((resolve) => {
  const s = net.createServer();
  s.listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => resolve(port)); });
});
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const root = mkdtempSync(path.join(os.tmpdir(), 'station-bench-'));
const webPort = await freePort();
const commandPort = await freePort();
mkdirSync(path.join(root, 'data/radar/data'), { recursive: true });
writeFileSync(path.join(root, 'data/radar/data/config.txt'),
  `[General]\nradar_command_port=${commandPort}\ntolvik_radar=SIMR-0001\nradar_web_port=${webPort}\n`);
copyFileSync(path.join(here, 'busy-scenario.txt'), path.join(root, 'scenario.txt'));
const env = { ...process.env, QRV_SIM_SCENARIO: path.join(root, 'scenario.txt') };
delete env.DISPLAY;
delete env.QT_QPA_PLATFORM;
const station = spawn(exe, [], { cwd: root, env, stdio: 'ignore' });

function cpuTicks() {
  const fields = readFileSync(`/proc/${station.pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return Number(fields[11]) + Number(fields[12]); // utime + stime
}

async function waitConnected() {
  for (let i = 0; i < 240; i++) {
    try {
      const s = await (await fetch(`http://127.0.0.1:${webPort}/api/state`)).json();
      if (s.health === 'OK' && s.transmit) return;
    } catch (e) { /* not up yet */ }
    await sleep(500);
  }
  throw new Error('the station did not come up transmitting');
}

async function measure(viewers) {
  const sockets = [];
  const bytes = new Array(viewers).fill(0);
  for (let i = 0; i < viewers; i++) {
    const ws = new WebSocket(signalk ? `ws://127.0.0.1:${webPort}/signalk/v2/api/vessels/self/radars/SIMR-0001/spokes`
                                     : `ws://127.0.0.1:${webPort}/api/spokes`);
    ws.on('message', (data) => { bytes[i] += data.length; });
    await new Promise((resolve, reject) => { ws.on('open', resolve); ws.on('error', reject); });
    sockets.push(ws);
  }
  await sleep(3000);
  bytes.fill(0);
  // What crossed the network, compressed or not.
  const wire0 = sockets.map((ws) => ws._socket.bytesRead);
  const t0 = process.hrtime.bigint();
  const c0 = cpuTicks();
  await sleep(seconds * 1000);
  const c1 = cpuTicks();
  sockets.forEach((ws, i) => { bytes[i] = ws._socket.bytesRead - wire0[i]; });
  const elapsed = Number(process.hrtime.bigint() - t0) / 1e9;
  const perViewer = viewers ? bytes.reduce((a, b) => a + b, 0) / viewers : 0;
  for (const ws of sockets) ws.close();
  await sleep(2000);
  return { viewers, cpu: (c1 - c0) / hz / elapsed * 100, mbitPerViewer: perViewer * 8 / elapsed / 1e6 };
}

// The station's CPU while `pages` copies of its own page are open in
// headless Chromium (each streams the picture and polls the state, targets
// and captures as a supervisor's browser would).
async function measurePages(pages) {
  const { default: puppeteer } = await import(require.resolve('puppeteer-core'));
  const profile = mkdtempSync(path.join(os.tmpdir(), 'station-bench-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  try {
    for (let i = 0; i < pages; i++) {
      const page = await browser.newPage();
      await page.setViewport({ width: 1280, height: 800 });
      await page.goto(`http://127.0.0.1:${webPort}/`, { waitUntil: 'load' });
    }
    await sleep(5000);
    const t0 = process.hrtime.bigint();
    const c0 = cpuTicks();
    await sleep(seconds * 1000);
    const c1 = cpuTicks();
    const elapsed = Number(process.hrtime.bigint() - t0) / 1e9;
    return { pages, cpu: (c1 - c0) / hz / elapsed * 100 };
  } finally {
    await browser.close();
    rmSync(profile, { recursive: true, force: true });
    await sleep(2000);
  }
}

// Messages a second to a delta stream client while nothing changes.
async function idleStream() {
  let messages = 0;
  const ws = new WebSocket(`ws://127.0.0.1:${webPort}/signalk/v1/stream?subscribe=self`);
  ws.on('message', () => { messages++; });
  await new Promise((resolve, reject) => { ws.on('open', resolve); ws.on('error', reject); });
  await sleep(3000); // hello, meta and the first values
  messages = 0;
  const t0 = process.hrtime.bigint();
  await sleep(seconds * 1000);
  const elapsed = Number(process.hrtime.bigint() - t0) / 1e9;
  ws.close();
  return messages / elapsed;
}

try {
  await waitConnected();
  await sleep(5000); // past the first captures
  const rows = [];
  for (const n of [0, 1, 10]) rows.push(await measure(n));
  const base = rows[0].cpu;
  const pageRows = [];
  for (const n of [1, 3]) pageRows.push(await measurePages(n));
  console.log(`station: ${exe}\nbusy scenario, 48 rpm, 2048 spokes of 1024 samples a turn; ${seconds} s a run\n`);
  console.log('viewers  station CPU (% of one core)  per viewer above none  stream per viewer');
  for (const r of rows) {
    const per = r.viewers ? ((r.cpu - base) / r.viewers).toFixed(2) + ' %' : '-';
    const bw = r.viewers ? r.mbitPerViewer.toFixed(2) + ' Mbit/s' : '-';
    console.log(`${String(r.viewers).padStart(7)}  ${r.cpu.toFixed(1).padStart(27)}  ${per.padStart(21)}  ${bw.padStart(17)}`);
  }
  console.log(signalk ? '\nlimits: 1 % of one core and 8 Mbit/s (1 MB/s) per viewer'
                      : '\nlimits: 1 % of one core and 8 Mbit/s per viewer');
  if (signalk) console.log(`idle delta stream: ${(await idleStream()).toFixed(2)} messages a second (limit 2)`);
  console.log('\npages in Chromium  station CPU (% of one core)  above none');
  for (const r of pageRows)
    console.log(`${String(r.pages).padStart(17)}  ${r.cpu.toFixed(1).padStart(27)}  ${(r.cpu - base).toFixed(2).padStart(8)} %`);
  console.log('limit: one page 1 % of one core above none');
} finally {
  station.kill('SIGTERM');
  await sleep(1000);
  rmSync(root, { recursive: true, force: true });
}
