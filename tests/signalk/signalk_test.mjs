// The station's Signal K Radar API as a client written by others sees it:
// the REST answers validated against the TypeBox schemas published in
// @signalk/server-api, the capabilities against the API's published
// description, a whole revolution of the spokes WebSocket decoded with
// protobufjs from the published message layout and compared with the
// station's own spokes stream, and the delta stream (hello, meta, a control
// changed elsewhere within a second, a guard-zone alarm raised and back to
// normal, subscribe and unsubscribe, a change sent on the stream), and the
// alarms listed as notifications.
//
// Environment: RADARSTATION_EXE (the station).
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync, existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const modules = path.join(here, '..', 'web', 'browser');
if (!existsSync(path.join(modules, 'node_modules', '@signalk', 'server-api'))) {
  console.error(`@signalk/server-api is not installed: run "npm ci" in ${modules} (./test.sh does)`);
  process.exit(1);
}
const require = createRequire(path.join(modules, 'package.json'));
const schemas = require('@signalk/server-api/typebox');
const { Value } = require('@sinclair/typebox/value');
const protobuf = require('protobufjs');
const WebSocket = require('ws');

const exe = process.env.RADARSTATION_EXE;
if (!exe || !existsSync(exe)) fail(`RADARSTATION_EXE does not name the station: ${exe}`);

// A kept-alive connection the station closed while this script was busy
// (decoding a revolution of spokes, on a loaded machine) can still be in the
// pool when the next request goes out on it, and fails with "other side
// closed" before the station read a byte of it. Sent again on a fresh
// connection, as a browser does.
async function send(url, options) {
  try {
    return await fetch(url, options);
  } catch (e) {
    if (e?.cause?.code !== 'UND_ERR_SOCKET') throw e;
    return fetch(url, options);
  }
}

function fail(message) {
  console.error('FAIL: ' + message);
  process.exitCode = 1;
  throw new Error(message);
}
function check(condition, message) {
  if (!condition) fail(message);
  console.log('PASS: ' + message);
}

// Every published schema with an $id, so that references resolve.
const references = [...new Map(Object.values(schemas).filter((s) => s && typeof s === 'object' && s.$id)
  .map((s) => [s.$id, s])).values()];
function conforms(schema, value, what) {
  const errors = [...Value.Errors(schema, references, value)];
  if (errors.length)
    fail(`${what} does not conform to ${schema.$id}: ` +
         errors.slice(0, 3).map((e) => `${e.path} ${e.message}`).join('; ') + `\n${JSON.stringify(value).slice(0, 400)}`);
  console.log(`PASS: ${what} conforms to ${schema.$id}`);
}

const harness = await import(pathToFileURL(path.join(modules, 'harness.mjs')).href);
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
    socket.on('close', () => resolve(reply.split('\r\n')[1] ?? ''));
    socket.on('error', () => resolve(reply));
    setTimeout(() => socket.destroy(), 5000);
  });
}

// The published spoke layout (RadarMessage with repeated Spoke), written out
// here from its field numbers rather than taken from the station's .proto.
const root = protobuf.Root.fromJSON({
  nested: {
    RadarMessage: {
      fields: { spokes: { rule: 'repeated', type: 'Spoke', id: 2 } },
      nested: {
        Spoke: {
          fields: {
            angle: { type: 'uint32', id: 1 },
            bearing: { type: 'uint32', id: 2, options: { proto3_optional: true } },
            range: { type: 'uint32', id: 3 },
            time: { type: 'uint64', id: 4, options: { proto3_optional: true } },
            data: { type: 'bytes', id: 5 },
            lat: { type: 'double', id: 6, options: { proto3_optional: true } },
            lon: { type: 'double', id: 7, options: { proto3_optional: true } },
          },
        },
      },
    },
  },
});
const RadarMessage = root.lookupType('RadarMessage');

const dataRoot = mkdtempSync(path.join(os.tmpdir(), 'station-signalk-'));
const webPort = await freePort();
const commandPort = await freePort();
mkdirSync(path.join(dataRoot, 'data/radar/data'), { recursive: true });
writeFileSync(path.join(dataRoot, 'data/radar/data/config.txt'), [
  '[General]', `radar_command_port=${commandPort}`, 'tolvik_radar=SIMR-0001',
  `radar_web_port=${webPort}`, 'radar_web_control=1', '',
].join('\n'));
writeFileSync(path.join(dataRoot, 'scenario.txt'),
  'radar serial=SIMR-0001 model=V4 warmup=0 mode=transmit rpm=48 range=5556\n' +
  // One ship dead ahead of own ship, which lies still heading north.
  'ownship heading=0 speed=0\ntarget x=0 y=2000 course=90 speed=4 size=60 name=Probe\n');
const env = { ...process.env, QRV_SIM_SCENARIO: path.join(dataRoot, 'scenario.txt') };
delete env.DISPLAY;
delete env.WAYLAND_DISPLAY;
delete env.QT_QPA_PLATFORM;
const station = spawn(exe, [], { cwd: dataRoot, env, stdio: ['ignore', 'ignore', 'inherit'] });
let stationExited = false;
station.on('exit', () => { stationExited = true; });

const base = `http://127.0.0.1:${webPort}`;
const radars = '/signalk/v2/api/vessels/self/radars';
const getJson = async (p) => {
  const r = await send(base + p);
  if (!r.ok) throw new Error(`${p}: ${r.status}`);
  return r.json();
};
const put = (p, body) => send(base + p, {
  method: 'PUT', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body),
});

function openSocket(url, binary) {
  return new Promise((resolve, reject) => {
    const ws = new WebSocket(url);
    if (binary) ws.binaryType = 'nodebuffer';
    ws.messages = [];
    ws.on('message', (data) => ws.messages.push(binary ? data : JSON.parse(data.toString())));
    ws.on('open', () => resolve(ws));
    ws.on('error', reject);
  });
}

async function revolutionsMatch() {
  // Both streams carry the same spokes from the moment both are open.
  const own = await openSocket(`ws://127.0.0.1:${webPort}/api/spokes`, true);
  const sk = await openSocket(`ws://127.0.0.1:${webPort}${radars}/SIMR-0001/spokes`, true);
  const decoded = () => sk.messages.flatMap((m) => RadarMessage.decode(m).spokes);
  // The station's own frames: 4-byte head, then spokes of a 16-byte head
  // and the samples packed two to a byte, low nibble first.
  const ownSpokes = () => own.messages.flatMap((m) => {
    const out = [];
    const count = m.readUInt16LE(2);
    let at = 4;
    for (let i = 0; i < count; i++) {
      const samples = m.readUInt16LE(at + 6);
      const packed = m.subarray(at + 16, at + 16 + Math.ceil(samples / 2));
      const data = Buffer.alloc(samples);
      for (let s = 0; s < samples; s++) data[s] = (s & 1) ? packed[s >> 1] >> 4 : packed[s >> 1] & 15;
      out.push({ angle: m.readUInt16LE(at + 4) >> 1, range: Math.round(m.readUInt32LE(at + 8) / 1000), data });
      at += 16 + packed.length;
    }
    return out;
  });
  // A whole revolution: angles 0 to 2047 in a row.
  const whole = (spokes) => {
    for (let start = 0; start + 2048 <= spokes.length; start++) {
      if (spokes[start].angle !== 0) continue;
      let ok = true;
      for (let a = 0; a < 2048 && ok; a++) ok = spokes[start + a].angle === a;
      if (ok) return spokes.slice(start, start + 2048);
    }
    return null;
  };
  const revolution = await waitFor('a whole revolution on the spokes WebSocket', () => whole(decoded()), 20000);
  const theirs = await waitFor('the same revolution on the station\'s own stream', () => {
    const list = ownSpokes();
    for (let start = 0; start + 2048 <= list.length; start++) {
      if (list[start].angle !== 0 || !Buffer.from(revolution[0].data).equals(list[start].data)) continue;
      return list.slice(start, start + 2048);
    }
    return null;
  }, 20000);
  own.close();
  sk.close();
  check(sk.extensions.includes('permessage-deflate'), 'the spokes are sent compressed to a client that offers it');
  check(revolution.every((s) => s.data.length === 1024), 'every spoke carries 1024 samples, a byte each');
  check(revolution.every((s) => [...s.data].every((v) => v < 16)), 'samples are the radar\'s 16 values');
  check(revolution.every((s, i) => s.angle === theirs[i].angle && s.range === theirs[i].range &&
                                   Buffer.from(s.data).equals(theirs[i].data)),
        'a whole revolution decoded with protobufjs equals the radar\'s samples');
  check(revolution.some((s) => [...s.data].some((v) => v > 0)), 'the revolution holds echoes');
  check(revolution[0].range > 5000 && revolution[0].range < 6500, `range of the last sample ${revolution[0].range} m at 3 nm`);
}

function deltas(ws) {
  return ws.messages.filter((m) => m.updates);
}
function valuesOf(ws, pathPattern) {
  return deltas(ws).flatMap((d) => d.updates.flatMap((u) => u.values ?? []))
    .filter((v) => pathPattern.test(v.path));
}

try {
  await waitFor('the radar listed', async () => {
    if (stationExited) fail('the station exited');
    return Object.keys((await getJson(radars)).radars).length === 1;
  }, 120000);

  conforms(schemas.DiscoveryDataSchema, await getJson('/signalk'), 'GET /signalk');
  // What a client reads before it looks for a radar (Freeboard-SK does).
  check((await getJson('/signalk/v2/features?enabled=1')).apis.includes('radar'), 'features list the radar API');
  check((await getJson('/signalk/v2/features?enabled=false')).apis.length === 0, 'no API is off');
  check(typeof (await getJson('/signalk/v1/api/vessels/self')).uuid === 'string', 'own vessel answers');
  check((await send(base + '/signalk/v2/features', { method: 'POST' })).status === 405, 'features are read only');
  const list = await getJson(radars);
  conforms(schemas.RadarsResponseSchema, list, 'GET radars');
  check(Object.keys(list.radars)[0] === 'SIMR-0001', 'the radar\'s id is its serial');
  conforms(schemas.RadarInfoSchema, await getJson(`${radars}/_default`), 'GET radars/_default');
  // The blanking sectors come in a report of their own, a moment after the
  // rest: both documents are read once they are in (the simulated radar has
  // sectors), and every control then defined has a value.
  let controls;
  let caps;
  await waitFor('the blanking sectors in, and a value for every defined control', async () => {
    caps = await getJson(`${radars}/SIMR-0001/capabilities`);
    controls = await getJson(`${radars}/SIMR-0001/controls`);
    return caps.characteristics.noTransmitZoneCount > 0 && Object.keys(caps.controls).every((id) => id in controls);
  }, 30000);
  conforms(schemas.RadarControlsSchema, controls, 'GET controls');
  conforms(schemas.RadarControlValueSchema, await getJson(`${radars}/SIMR-0001/controls/gain`), 'GET controls/gain');
  conforms(schemas.RadarControlValueSchema, controls.sea, 'controls.sea');

  // The capability manifest as the API's documentation describes it.
  const characteristics = caps.characteristics;
  for (const [field, type] of Object.entries({
    maxRange: 'number', minRange: 'number', spokesPerRevolution: 'number', maxSpokeLength: 'number',
    hasDoppler: 'boolean', hasDualRange: 'boolean', noTransmitZoneCount: 'number',
  }))
    check(typeof characteristics[field] === type, `characteristics.${field} is a ${type}`);
  check(Array.isArray(caps.supportedRanges) && caps.supportedRanges.every((r, i, a) => i === 0 || r > a[i - 1]),
        'supportedRanges ascend, in metres');
  check(caps.legend.pixels.length === 16 && caps.legend.pixels.every((p) => /^#[0-9a-f]{8}$/.test(p.color)),
        'a legend of 16 colours');
  const categories = new Set(['base', 'extended', 'installation']);
  const types = new Set(['boolean', 'number', 'enum', 'compound', 'string']);
  for (const [id, c] of Object.entries(caps.controls)) {
    if (c.id !== id || typeof c.name !== 'string' || typeof c.description !== 'string' ||
        !categories.has(c.category) || !types.has(c.type))
      fail(`control definition ${id} is not a published ControlDefinition: ${JSON.stringify(c)}`);
    if (c.range && !(typeof c.range.min === 'number' && typeof c.range.max === 'number'))
      fail(`control ${id}: range needs min and max`);
    if (!(id in controls)) fail(`control ${id} is defined but has no value`);
  }
  check(true, 'every control definition is a published ControlDefinition with a value');
  // Freeboard-SK reads "dataType", and breaks on a base control it has no
  // field for.
  check(Object.values(caps.controls).every((c) => c.dataType === (c.type === 'compound' && c.hasAuto ? 'number' : c.type)) &&
        Object.values(caps.controls).filter((c) => c.category === 'base').every((c) => ['enum', 'number'].includes(c.dataType)),
        'every control has the dataType Freeboard-SK reads, every base control an enum or a number');
  check(caps.controls.power.values.filter((v) => !v.readOnly).map((v) => v.value).join() === '1,2',
        'power may be set to standby and transmit only');
  const targets = await getJson(`${radars}/SIMR-0001/targets`);
  check(targets.radarId === 'SIMR-0001' && Array.isArray(targets.targets), 'GET targets is a TargetListResponse');

  await revolutionsMatch();

  // A target acquired where the ship is, then cancelled.
  let acquired = await send(`${base}${radars}/SIMR-0001/targets`, {
    method: 'POST', headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ bearing: 0, distance: 2000 }),
  });
  check(acquired.status === 200, `a target acquired (${acquired.status})`);
  const { targetId } = await acquired.json();
  const tracked = await waitFor('the new target in the list', async () =>
    (await getJson(`${radars}/SIMR-0001/targets`)).targets.find((t) => t.id === targetId), 10000);
  check(['acquiring', 'tracking'].includes(tracked.status) && Math.abs(tracked.position.distance - 2000) < 200 &&
        Math.abs(Math.sin(tracked.position.bearing)) < 0.1, 'the target lies where it was acquired, bearing in radians');
  const badTarget = await send(`${base}${radars}/SIMR-0001/targets`, {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ bearing: 0 }),
  });
  check(badTarget.status === 400, 'an acquisition without distance is 400');
  check((await send(`${base}${radars}/SIMR-0001/targets/99999`, { method: 'DELETE' })).status === 404,
        'cancelling an unknown target is 404');

  // The delta stream.
  const stream = await openSocket(`ws://127.0.0.1:${webPort}/signalk/v1/stream?subscribe=all`, false);
  await waitFor('hello and the controls\' meta', () => deltas(stream).some((d) => d.updates.some((u) => u.meta)), 5000);
  const hello = stream.messages[0];
  check(typeof hello.name === 'string' && typeof hello.version === 'string' && hello.self && Array.isArray(hello.roles),
        'the stream opens with hello');
  const meta = deltas(stream).flatMap((d) => d.updates.flatMap((u) => u.meta ?? []));
  check(Object.keys(caps.controls).every((id) => meta.some((m) => m.path === `radars.SIMR-0001.controls.${id}`)),
        'meta for every control');
  for (const d of deltas(stream)) conforms(schemas.DeltaSchema, d, 'a delta');

  // A control changed elsewhere (the command port) arrives within a second.
  const sent = Date.now();
  await command(commandPort, 'set radar.gain 37');
  await waitFor('gain 37 on the stream', () =>
    valuesOf(stream, /^radars\.SIMR-0001\.controls\.gain$/).some((v) => v.value.value === 37), 5000);
  const took = Date.now() - sent;
  check(took < 1000, `a gain change reached the stream after ${took} ms`);

  // A guard zone around own ship: the ships in it raise its alarm, which the
  // stream carries as a notification, back to normal once the zone is off.
  const zone1 = 'notifications.navigation.radarGuardZone.radar:SIMR-0001:zone:1';
  let r = await put(`${radars}/SIMR-0001/controls/guardZone1`,
    { value: { enabled: true, startAngle: 0, endAngle: 359, startDistance: 50, endDistance: 5000 }, units: 'deg' });
  check(r.status === 200, 'guard zone 1 set around own ship');
  const raised = await waitFor('the guard-zone alarm on the stream', () =>
    valuesOf(stream, /radarGuardZone/).find((v) => v.path === zone1 && v.value?.state === 'alarm'), 60000);
  conforms(schemas.AlarmSchema, raised.value, 'the guard-zone notification');
  check(raised.value.status?.acknowledged === false && raised.value.data?.kind === 'guard_zone',
        'the notification says the alarm is not acknowledged, and its kind');
  const listed = Object.values(await getJson('/signalk/v2/api/notifications')).find((n) => n.path === zone1);
  if (!listed) fail('GET notifications does not list the guard-zone alarm');
  conforms(schemas.NotificationResponseSchema, listed, 'GET notifications: the guard-zone alarm');
  check(listed.value.message === raised.value.message, 'GET notifications says what the stream says');
  r = await put(`${radars}/SIMR-0001/controls/guardZone1`, { value: { enabled: false } });
  check(r.status === 200, 'guard zone 1 switched off');
  await waitFor('the guard-zone notification back to normal', () =>
    valuesOf(stream, /radarGuardZone/).some((v) => v.path === zone1 && v.value?.state === 'normal'), 30000);
  check(true, 'the guard-zone alarm returned to normal');
  check(!Object.values(await getJson('/signalk/v2/api/notifications')).some((n) => n.path === zone1),
        'GET notifications no longer lists it');

  // The cancelled target leaves the stream as null.
  await waitFor('the acquired target on the stream', () =>
    valuesOf(stream, /\.targets\./).some((v) => v.path === `radars.SIMR-0001.targets.${targetId}` && v.value), 10000);
  const cancelled = await send(`${base}${radars}/SIMR-0001/targets/${targetId}`, { method: 'DELETE' });
  check(cancelled.status === 200 && (await cancelled.json()).success === true, 'the target cancelled');
  await waitFor('the target as null on the stream', () =>
    valuesOf(stream, /\.targets\./).some((v) => v.path === `radars.SIMR-0001.targets.${targetId}` && v.value === null),
    10000);
  check(true, 'a cancelled target leaves the stream as null');

  // A change sent on the stream, like a PUT.
  stream.send(JSON.stringify({ requestId: 'r1', put: { path: 'radars.SIMR-0001.controls.rain', value: 25 } }));
  const reply = await waitFor('the reply to the put', () => stream.messages.find((m) => m.requestId === 'r1'), 5000);
  check(reply.statusCode === 200 && reply.state === 'COMPLETED', 'a change on the stream is accepted');
  await waitFor('rain 25 back from the radar', () =>
    valuesOf(stream, /controls\.rain$/).some((v) => v.value.value === 25), 10000);
  stream.send(JSON.stringify({ requestId: 'r2', put: { path: 'radars.SIMR-0001.controls.rain', value: 250 } }));
  const bad = await waitFor('the reply to a bad put', () => stream.messages.find((m) => m.requestId === 'r2'), 5000);
  check(bad.statusCode === 400 && /out of range/.test(bad.message), 'a bad change on the stream is 400, named');
  stream.close();
  for (const d of deltas(stream)) {
    if ([...Value.Errors(schemas.DeltaSchema, references, d)].length) conforms(schemas.DeltaSchema, d, 'a delta');
  }
  check(deltas(stream).length > 3, `all ${deltas(stream).length} deltas conform to Delta`);

  // subscribe=none: nothing until subscribed; then only what was asked for.
  const quiet = await openSocket(`ws://127.0.0.1:${webPort}/signalk/v1/stream?subscribe=none`, false);
  await command(commandPort, 'set radar.gain 41');
  await new Promise((res) => setTimeout(res, 1500));
  check(quiet.messages.length === 1, 'subscribe=none sends hello only');
  quiet.send(JSON.stringify({ context: 'vessels.self', subscribe: [{ path: 'radars.*.controls.gain' }] }));
  await waitFor('the subscribed gain', () => valuesOf(quiet, /controls\.gain$/).length > 0, 5000);
  await command(commandPort, 'set radar.rain 15');
  await command(commandPort, 'set radar.gain 43');
  await waitFor('gain 43', () => valuesOf(quiet, /controls\.gain$/).some((v) => v.value.value === 43), 5000);
  check(valuesOf(quiet, /./).every((v) => v.path === 'radars.SIMR-0001.controls.gain'), 'only the subscribed path');
  quiet.send(JSON.stringify({ context: 'vessels.self', unsubscribe: [{ path: 'radars.*.controls.gain' }] }));
  // The station reads a client's messages in order and answers a
  // subscription at once: once the rain comes, the unsubscribe has been read.
  quiet.send(JSON.stringify({ context: 'vessels.self', subscribe: [{ path: 'radars.*.controls.rain' }] }));
  await waitFor('the subscribed rain', () => valuesOf(quiet, /controls\.rain$/).length > 0, 5000);
  const gainsBefore = valuesOf(quiet, /controls\.gain$/).length;
  await command(commandPort, 'set radar.gain 45');
  await new Promise((res) => setTimeout(res, 1500));
  check(valuesOf(quiet, /controls\.gain$/).length === gainsBefore, 'no gain after unsubscribe');
  quiet.close();
} finally {
  if (!stationExited) {
    await command(commandPort, 'set radar kill');
    await new Promise((res) => {
      if (stationExited) return res();
      const timer = setTimeout(() => { station.kill('SIGKILL'); res(); }, 120000);
      station.on('exit', () => { clearTimeout(timer); res(); });
    });
  }
}
