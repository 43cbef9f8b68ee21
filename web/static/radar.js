// The station's live view. What the radar is, its controls, its targets and
// the alarms come through the Signal K endpoints: the radars list (polled, it
// also says the station still answers), capabilities, the controls and
// targets, and the delta stream for every change, with the same reads polled
// while the stream is down. What Signal K does not carry comes from our own
// API: rotation, heading, the station's day and captures (/api/state,
// /api/captures). The picture is drawn from /api/spokes: Signal K's spokes
// are protobuf, and a page served by the station loads no protobuf runtime.
'use strict';

(function () {
  const SIZE = 1024;            // canvas pixels across the PPI
  const RADIUS = SIZE / 2 - 24; // room for the bearing scale
  const TURN = 4096;            // azimuth units in a revolution
  const $ = (id) => document.getElementById(id);

  const echo = $('ppi-echo');
  const overlay = $('ppi-overlay');
  const echoCtx = echo.getContext('2d');
  const overCtx = overlay.getContext('2d');
  const image = echoCtx.createImageData(SIZE, SIZE);
  const pixels = new Uint32Array(image.data.buffer);

  // Echo strength 0..15 to colour (ABGR in memory on little-endian machines).
  const palette = new Uint32Array(16);
  for (let v = 0; v < 16; v++) {
    if (v === 0) { palette[v] = 0; continue; }
    const t = v / 15;
    const r = Math.round(40 * t + (t > 0.8 ? 200 * (t - 0.8) * 5 : 0));
    const g = Math.round(90 + 165 * t);
    const b = Math.round(50 + 60 * t);
    palette[v] = (255 << 24) | (b << 16) | (g << 8) | r;
  }
  const sinTable = new Float32Array(TURN);
  const cosTable = new Float32Array(TURN);
  for (let a = 0; a < TURN; a++) {
    sinTable[a] = Math.sin(2 * Math.PI * a / TURN);
    cosTable[a] = Math.cos(2 * Math.PI * a / TURN);
  }

  // The station counts as lost when the radars list has not answered for
  // this long; the live picture as stopped when no spoke came for this long.
  const STALE_MS = 3000;
  const NO_VIDEO_MS = 5000;
  const RADARS = '/signalk/v2/api/vessels/self/radars';

  let state = null;           // /api/state: what Signal K does not carry
  let stationAt = 0;          // when the radars list last answered
  let radar = null;           // { id, caps } of the radar listed, null when none
  let controls = {};          // control id to its value, as Signal K gives it
  let targets = new Map();    // target id to the Signal K target, drawn on the picture
  let notices = new Map();    // notification path to its value, normal ones left out
  let deltaLive = false;      // the delta stream is open and subscribed
  let deltaSynced = false;    // ... and has sent everything subscribed to
  let streamRefusal = '';     // why the station refused this viewer's stream
  let streamOpen = false;
  let stationDay = '';        // the station's own day, from /api/state
  let capturesRevision = null;
  let capturesDay = '';
  let dirty = false;
  let sweep = 0;
  let spokesSeen = 0;
  let lastSpokeTime = 0;

  // One spoke, `n` packed 4-bit samples (low nibble first) covering rangeMm,
  // drawn head-up over the pixels it covers; each spoke paints the angular
  // width of its step so a revolution leaves no gaps.
  function drawSpoke(bytes, offset, n, azimuth, rangeMm, width) {
    const displayMm = (rangeNow() > 0 ? rangeNow() : rangeMm / 1000) * 1000;
    const pxRadius = Math.min(RADIUS, RADIUS * rangeMm / displayMm);
    if (n === 0 || pxRadius < 1) return;
    const perPixel = n / pxRadius;
    const c = SIZE / 2;
    for (let w = 0; w < width; w++) {
      const a = (azimuth + w) % TURN;
      const s = sinTable[a], co = cosTable[a];
      let sample = 0;
      for (let k = 0; k < pxRadius; k++) {
        const first = Math.floor(k * perPixel);
        const last = Math.min(n, Math.max(first + 1, Math.floor((k + 1) * perPixel)));
        let v = 0;
        for (let i = first; i < last; i++) {
          const byte = bytes[offset + (i >> 1)];
          const x = (i & 1) ? (byte >> 4) : (byte & 15);
          if (x > v) v = x;
        }
        sample = v;
        const px = Math.round(c + k * s);
        const py = Math.round(c - k * co);
        pixels[py * SIZE + px] = palette[sample];
      }
    }
  }

  // A frame: version, reserved, spoke count (u16); each spoke: sequence (u32),
  // azimuth in 1/4096 turn (u16), sample count (u16), range of the whole spoke
  // in mm (u32), heading in 1/4096 turn (u16), reserved (u16), packed samples.
  function onFrame(buffer) {
    const view = new DataView(buffer);
    if (view.byteLength < 4 || view.getUint8(0) !== 1) return;
    const bytes = new Uint8Array(buffer);
    const count = view.getUint16(2, true);
    let at = 4;
    for (let k = 0; k < count && at + 16 <= view.byteLength; k++) {
      const azimuth = view.getUint16(at + 4, true);
      const n = view.getUint16(at + 6, true);
      const rangeMm = view.getUint32(at + 8, true);
      const heading = view.getUint16(at + 12, true);
      const sampleBytes = (n + 1) >> 1;
      if (at + 16 + sampleBytes > view.byteLength) break;
      drawSpoke(bytes, at + 16, n, azimuth, rangeMm, 3);
      sweep = azimuth;
      $('ppi-heading').textContent = 'HDG ' + (heading * 360 / TURN).toFixed(1) + '°';
      at += 16 + sampleBytes;
      spokesSeen++;
    }
    lastSpokeTime = performance.now();
    dirty = true;
  }

  function connectStream() {
    const scheme = location.protocol === 'https:' ? 'wss://' : 'ws://';
    const socket = new WebSocket(scheme + location.host + '/api/spokes');
    socket.binaryType = 'arraybuffer';
    socket.onopen = () => {
      streamOpen = true;
      streamRefusal = '';
      setStream('stream: live', 'badge live');
    };
    socket.onmessage = (event) => onFrame(event.data);
    socket.onclose = (event) => {
      streamOpen = false;
      // 1013: the station has as many viewers as it serves; it says so in
      // the reason, and a place is tried for again less eagerly.
      if (event.code === 1013) {
        streamRefusal = event.reason || 'the station refused the live picture';
        setStream('stream: refused', 'badge alarm');
        setTimeout(connectStream, 10000);
      } else {
        setStream('stream: reconnecting', 'badge dim');
        setTimeout(connectStream, 2000);
      }
      showCondition();
    };
  }

  function setStream(text, cls) {
    const badge = $('stream');
    badge.textContent = text;
    badge.className = cls;
  }

  function rangeText(m) {
    if (!m) return '—';
    const nm = m / 1852;
    if (nm >= 0.12) return (Math.round(nm * 1000) / 1000) + ' NM';
    return m + ' m';
  }

  function ringStep(m) {
    const nm = m / 1852;
    const steps = [0.125, 0.25, 0.5, 1, 1.5, 2, 3, 4, 6, 8, 12, 16];
    for (const step of steps) if (nm / step <= 6) return step * 1852;
    return nm / 4 * 1852;
  }

  function drawOverlay() {
    const c = SIZE / 2;
    overCtx.clearRect(0, 0, SIZE, SIZE);
    overCtx.save();
    overCtx.strokeStyle = 'rgba(87, 199, 255, 0.35)';
    overCtx.fillStyle = 'rgba(87, 199, 255, 0.75)';
    overCtx.lineWidth = 1.5;
    overCtx.font = '18px "DejaVu Sans Mono", monospace';
    const range = rangeNow();
    if (range > 0) {
      const step = ringStep(range);
      for (let r = step; r <= range + 1; r += step) {
        const pr = RADIUS * r / range;
        overCtx.beginPath();
        overCtx.arc(c, c, pr, 0, 2 * Math.PI);
        overCtx.stroke();
        overCtx.fillText(rangeText(Math.round(r)), c + 4, c - pr + 18);
      }
      $('ppi-rings').textContent = rangeText(Math.round(step));
    }
    // Bearing scale.
    overCtx.strokeStyle = 'rgba(87, 199, 255, 0.6)';
    overCtx.beginPath();
    overCtx.arc(c, c, RADIUS, 0, 2 * Math.PI);
    overCtx.stroke();
    overCtx.textAlign = 'center';
    overCtx.textBaseline = 'middle';
    for (let d = 0; d < 360; d += 10) {
      const a = d * Math.PI / 180;
      const inner = RADIUS - (d % 30 === 0 ? 14 : 7);
      overCtx.beginPath();
      overCtx.moveTo(c + inner * Math.sin(a), c - inner * Math.cos(a));
      overCtx.lineTo(c + RADIUS * Math.sin(a), c - RADIUS * Math.cos(a));
      overCtx.stroke();
      if (d % 30 === 0) {
        overCtx.fillText(String(d).padStart(3, '0'), c + (RADIUS + 13) * Math.sin(a), c - (RADIUS + 13) * Math.cos(a));
      }
    }
    // Heading line and the sweep.
    overCtx.strokeStyle = 'rgba(220, 240, 255, 0.7)';
    overCtx.beginPath();
    overCtx.moveTo(c, c);
    overCtx.lineTo(c, c - RADIUS);
    overCtx.stroke();
    if (performance.now() - lastSpokeTime < 2000) {
      const a = 2 * Math.PI * sweep / TURN;
      const grad = overCtx.createLinearGradient(c, c, c + RADIUS * Math.sin(a), c - RADIUS * Math.cos(a));
      grad.addColorStop(0, 'rgba(61, 220, 132, 0.1)');
      grad.addColorStop(1, 'rgba(61, 220, 132, 0.8)');
      overCtx.strokeStyle = grad;
      overCtx.lineWidth = 2;
      overCtx.beginPath();
      overCtx.moveTo(c, c);
      overCtx.lineTo(c + RADIUS * Math.sin(a), c - RADIUS * Math.cos(a));
      overCtx.stroke();
    }
    // Tracked targets: a circle, the course vector, the ID.
    if (range > 0) {
      overCtx.lineWidth = 2;
      overCtx.textAlign = 'left';
      for (const t of targets.values()) {
        const distance = t.position.distance;
        if (distance > range) continue;
        const a = t.position.bearing;
        const pr = RADIUS * distance / range;
        const x = c + pr * Math.sin(a), y = c - pr * Math.cos(a);
        const colour = targetColour(targetState(t));
        overCtx.strokeStyle = colour;
        overCtx.fillStyle = colour;
        overCtx.beginPath();
        overCtx.arc(x, y, 11, 0, 2 * Math.PI);
        overCtx.stroke();
        if (t.motion && knots(t.motion.speed) > 0.3) {
          const heading = state && typeof state.heading_deg === 'number' ? state.heading_deg : 0;
          const end = vectorEnd(x, y, t.motion.course * 180 / Math.PI, knots(t.motion.speed), heading, range);
          overCtx.beginPath();
          overCtx.moveTo(x, y);
          overCtx.lineTo(end.x, end.y);
          overCtx.stroke();
        }
        overCtx.fillText(String(t.id), x + 14, y - 10);
      }
    }
    overCtx.restore();
  }

  // Where a target's vector of six minutes ends, from its place (x, y) on
  // the canvas: the picture is head up, so a true course turns by the
  // heading, as on the station's own pictures.
  function vectorEnd(x, y, courseDeg, speedKn, headingDeg, rangeM) {
    const a = (courseDeg - headingDeg) * Math.PI / 180;
    const len = RADIUS * (speedKn * 1852 / 10) / rangeM;
    return { x: x + len * Math.sin(a), y: y - len * Math.cos(a) };
  }
  // For the page's tests: the geometry, read without drawing.
  window.radarPage = Object.freeze({ vectorEnd, radius: RADIUS });

  function targetColour(s) {
    if (s === 'dangerous') return '#ff5a5a';
    if (s === 'acquiring') return '#ffb347';
    if (s === 'lost') return '#6f8793';
    return '#57c7ff';
  }

  function knots(metresPerSecond) {
    return Math.round(metresPerSecond * 3600 / 1852 * 10) / 10;
  }

  // Signal K's three states, and "dangerous" for a tracked target whose
  // closest approach the station alarms on.
  function targetState(t) {
    if (t.status === 'tracking' && radar &&
        notices.has('notifications.navigation.closestApproach.radar:' + radar.id + ':target:' + t.id)) return 'dangerous';
    return t.status;
  }

  function rangeNow() {
    return controls.range ? controls.range.value : 0;
  }

  function render() {
    if (dirty) {
      echoCtx.putImageData(image, 0, 0);
      dirty = false;
    }
    drawOverlay();
    setTimeout(() => requestAnimationFrame(render), 50);
  }

  async function getJson(url) {
    const response = await fetch(url, { cache: 'no-store' });
    if (!response.ok) throw new Error(url + ': ' + response.status);
    return response.json();
  }

  async function pollState() {
    try {
      state = await getJson('/api/state');
    } catch (e) {
      return; // the radars list says when the station is lost
    }
    if (state.station_day && state.station_day !== stationDay) {
      // The day picker follows the station's own day, never the browser's.
      if (!$('day').value || $('day').value === stationDay) $('day').value = state.station_day;
      stationDay = state.station_day;
    }
    if ($('day').value !== capturesDay) {
      capturesRevision = state.captures_revision;
      pollCaptures();
    } else if (state.captures_revision !== capturesRevision) {
      capturesRevision = state.captures_revision;
      capturesLater();
    }
    $('s-rpm').textContent = state.rpm + ' rpm';
    $('ppi-rate').textContent = state.rpm + ' RPM';
    $('s-time').textContent = new Date(state.timestamp * 1000).toISOString().substring(11, 19) + ' UTC';
  }

  // The radar the station lists, its capabilities fetched once per radar,
  // its controls and targets read once when it is new (changes then come
  // on the delta stream); while the stream is down, they and the alarms are
  // read here every time instead.
  async function pollRadar() {
    try {
      const list = await getJson(RADARS);
      stationAt = performance.now();
      const id = Object.keys(list.radars)[0] || null;
      let found = false;
      if (!id) {
        setRadar(null);
      } else if (!radar || radar.id !== id) {
        const caps = await getJson(RADARS + '/' + encodeURIComponent(id) + '/capabilities');
        setRadar({ id, caps });
        found = true;
      }
      if (!deltaLive || found) {
        const reads = [deltaLive ? null : getJson('/signalk/v2/api/notifications')];
        if (radar) {
          const base = RADARS + '/' + encodeURIComponent(radar.id);
          reads.push(getJson(base + '/controls'), getJson(base + '/targets'));
        }
        const [listed, values, tracked] = await Promise.all(reads);
        // Once the stream has answered the subscription, what it brought
        // is whole and newer than these answers.
        if (!deltaSynced) {
          if (listed) notices = new Map(Object.values(listed).filter((n) => n.value.state !== 'normal').map((n) => [n.path, n.value]));
          if (values) controls = values;
          if (tracked) targets = new Map(tracked.targets.map((t) => [t.id, t]));
        }
      }
    } catch (e) {
      // Shown by showCondition once the list has not answered for STALE_MS.
    }
    showRadar();
    showTargets();
    showAlarms();
    showCondition();
  }

  function setRadar(next) {
    if ((radar && radar.id) === (next && next.id)) return;
    radar = next;
    controls = {};
    targets = new Map();
    subscribe();
  }

  function controlText(id, unit) {
    const c = controls[id];
    if (!c) return '—';
    return c.value + (unit || '') + (c.auto ? ' auto' : '');
  }

  function showRadar() {
    const power = controls.power ? controls.power.value : 0;
    const labels = radar ? radar.caps.controls.power.values : [];
    const label = (labels.find((v) => v.value === power) || { label: 'off' }).label.toLowerCase();
    const transmit = power === 2;
    const serial = controls.serialNumber ? controls.serialNumber.value : radar ? radar.caps.serialNumber : '';
    $('health-dot').className = radar ? 'dot ok' : 'dot';
    $('serial').textContent = serial || 'not connected';
    const mode = $('mode');
    mode.textContent = label;
    mode.className = transmit ? 'badge tx' : 'badge';
    $('s-health').textContent = radar ? 'OK' : 'ERR';
    $('s-health').className = radar ? 'ok-text' : 'err-text';
    $('s-serial').textContent = serial || '—';
    $('s-power').textContent = label + (transmit ? ' (TX)' : '');
    const range = rangeNow();
    $('s-range').textContent = range ? range + ' m (' + rangeText(range) + ')' : '—';
    $('s-gain').textContent = controlText('gain', ' %');
    $('s-sea').textContent = controlText('sea', ' %');
    $('s-rain').textContent = controlText('rain', ' %');
    $('s-ftc').textContent = controlText('ftc', ' %');
    $('ppi-range').textContent = rangeText(range);
  }

  // The delta stream: every change to the radar's controls and targets and
  // to the alarms, as it happens. Refused (1013) when the station has as
  // many stream clients as it serves: the page then reads as it polls.
  let deltaSocket = null;
  function connectDeltas() {
    const scheme = location.protocol === 'https:' ? 'wss://' : 'ws://';
    const socket = new WebSocket(scheme + location.host + '/signalk/v1/stream?subscribe=none');
    deltaSocket = socket;
    socket.onopen = () => subscribe();
    socket.onmessage = (event) => {
      const message = JSON.parse(event.data);
      for (const update of message.updates || []) for (const v of update.values || []) onDelta(v.path, v.value);
      if (message.updates) {
        deltaSynced = deltaLive;
        showRadar();
        showTargets();
        showAlarms();
        showCondition();
      }
    };
    socket.onclose = (event) => {
      deltaSocket = null;
      deltaLive = false;
      deltaSynced = false;
      setTimeout(connectDeltas, event.code === 1013 ? 10000 : 2000);
    };
  }

  // Everything about the radar listed now, and the alarms; the station
  // answers a subscription at once with all of them as they are, so what
  // was read before is dropped (an alarm cleared meanwhile is not resent).
  function subscribe() {
    if (!deltaSocket || deltaSocket.readyState !== WebSocket.OPEN) return;
    notices.clear();
    targets.clear();
    deltaSocket.send(JSON.stringify({ context: 'vessels.self', unsubscribe: [{ path: '*' }] }));
    const paths = [{ path: 'notifications.*' }];
    if (radar) paths.push({ path: 'radars.' + radar.id + '.*' });
    deltaSocket.send(JSON.stringify({ context: 'vessels.self', subscribe: paths }));
    deltaLive = true;
    deltaSynced = false;
  }

  function onDelta(path, value) {
    if (path.startsWith('notifications.')) {
      if (value && value.state !== 'normal') notices.set(path, value);
      else notices.delete(path);
      return;
    }
    if (!radar) return;
    const base = 'radars.' + radar.id + '.';
    if (!path.startsWith(base)) return;
    const [kind, key] = path.substring(base.length).split('.');
    if (kind === 'controls') controls[key] = value;
    else if (kind === 'targets' && value) targets.set(Number(key), value);
    else if (kind === 'targets') targets.delete(Number(key));
  }

  function clock(ms) {
    return new Date(ms).toISOString().substring(11, 19) + ' UTC';
  }

  // The header's word on the station, worst first: lost station, alarms and
  // lost video in red; stopped captures, acknowledged alarms and a refused
  // or stopped stream in amber. The picture dims with the word when it is
  // not live.
  function showCondition() {
    const now = performance.now();
    const stale = !stationAt || now - stationAt > STALE_MS;
    const alarms = stale ? [] : alarmList();
    const videoLost = alarms.some((a) => a.kind === 'video_lost');
    const captures = alarms.find((a) => a.kind === 'captures_failed');
    const unacknowledged = alarms.filter((a) => !a.acknowledged && a.kind !== 'captures_failed');
    const transmitting = !stale && controls.power && controls.power.value === 2;
    const noSpokes = transmitting && streamOpen && now - lastSpokeTime > NO_VIDEO_MS;
    let level = 'none', text = '', banner = '';
    if (stale) {
      level = 'stale';
      const since = stationAt ? ' since ' + clock(Date.now() - (now - stationAt)) : '';
      text = 'Station lost: no answer' + since;
      banner = 'No data from the station' + since;
    } else if (videoLost || noSpokes) {
      level = 'alarm';
      text = 'Video lost';
      banner = 'No video';
    } else if (unacknowledged.length > 0) {
      level = 'alarm';
      text = unacknowledged.length === 1 ? 'Alarm: ' + unacknowledged[0].text : unacknowledged.length + ' alarms';
    } else if (captures) {
      level = 'warn';
      text = captures.text;
    } else if (alarms.length > 0) {
      level = 'warn';
      text = alarms.length === 1 ? 'Acknowledged: ' + alarms[0].text : alarms.length + ' acknowledged alarms';
    } else if (streamRefusal) {
      level = 'warn';
      text = streamRefusal;
    }
    if (!banner && streamRefusal) banner = streamRefusal;
    $('header').className = 'condition-' + level;
    $('condition').textContent = text;
    const ppiBanner = $('ppi-banner');
    ppiBanner.hidden = !banner;
    ppiBanner.textContent = banner;
    ppiBanner.className = 'ppi-banner' + (stale || videoLost || noSpokes ? '' : ' warn');
    $('ppi').classList.toggle('dimmed', !!banner);
    if (stale) {
      // Nothing of the last answer is shown as if it were current.
      $('mode').textContent = 'unknown';
      $('mode').className = 'badge dim';
      $('health-dot').className = 'dot';
      $('s-health').textContent = 'station unreachable';
      $('s-health').className = 'err-text';
      $('s-power').textContent = 'unknown';
      if (streamOpen) setStream('stream: stalled', 'badge dim');
    } else if (noSpokes || videoLost) {
      setStream('stream: no video', 'badge alarm');
    } else if (streamOpen) {
      setStream('stream: live', 'badge live');
    }
  }

  function cell(text) {
    const td = document.createElement('td');
    td.textContent = text;
    return td;
  }

  function tcpaText(s) {
    if (s < 0) return 'passed';
    return Math.floor(s / 60) + ':' + String(s % 60).padStart(2, '0');
  }

  // The alarms from the notifications: unacknowledged first, then alarms
  // before warnings, then the oldest first.
  function alarmList() {
    const rank = (a) => (a.acknowledged ? 2 : 0) + (a.state === 'alarm' ? 0 : 1);
    return [...notices.values()].map((n) => ({
      kind: n.data ? n.data.kind : '',
      text: n.message,
      state: n.state,
      acknowledged: !!(n.status && n.status.acknowledged),
      raised: n.createdAt || '',
    })).sort((a, b) => rank(a) - rank(b) || a.raised.localeCompare(b.raised));
  }

  // Read only: alarms are acknowledged at the station, where the watch is.
  function showAlarms() {
    const alarms = alarmList();
    const list = $('alarms');
    list.replaceChildren();
    $('alarm-count').textContent = String(alarms.length);
    $('alarm-panel').className = alarms.some((a) => !a.acknowledged) ? 'panel alarms active' : 'panel alarms';
    if (alarms.length === 0) {
      const li = document.createElement('li');
      li.className = 'empty';
      li.textContent = 'No active alarm';
      list.appendChild(li);
      return;
    }
    for (const a of alarms) {
      const li = document.createElement('li');
      li.className = a.acknowledged ? 'ack' : '';
      li.textContent = a.text + (a.acknowledged ? ' (acknowledged)' : '');
      list.appendChild(li);
    }
  }

  function showTargets() {
    const body = document.querySelector('#targets tbody');
    body.replaceChildren();
    $('target-count').textContent = String(targets.size);
    if (targets.size === 0) {
      const row = document.createElement('tr');
      row.className = 'empty';
      const td = cell('No tracked targets');
      td.colSpan = 8;
      row.appendChild(td);
      body.appendChild(row);
      return;
    }
    const degrees = (rad) => (rad * 180 / Math.PI).toFixed(1);
    for (const t of [...targets.values()].sort((a, b) => a.id - b.id)) {
      const row = document.createElement('tr');
      const name = targetState(t);
      row.className = name;
      const m = t.motion, d = t.danger;
      row.append(cell(t.id), cell(name), cell((t.position.distance / 1852).toFixed(2)), cell(degrees(t.position.bearing)),
        cell(m ? degrees(m.course) : '—'), cell(m ? knots(m.speed).toFixed(1) : '—'),
        cell(d ? (d.cpa / 1852).toFixed(2) : '—'), cell(d ? tcpaText(d.tcpa) : '—'));
      body.appendChild(row);
    }
  }

  // The station files its captures by its own day, whatever the browser's
  // time zone; before the first answer, the list without a date is its day.
  function today() {
    return stationDay;
  }

  const META = [['Creation Time', 'Time'], ['scan_no', 'Scan'], ['range_m', 'Range m'], ['metres_per_pixel', 'm/pixel'],
    ['rpm', 'RPM'], ['gain', 'Gain'], ['sea', 'Sea'], ['rain', 'Rain'], ['ftc', 'FTC'], ['radar_serial', 'Radar']];

  function showLatest(capture) {
    const meta = $('latest-meta');
    meta.replaceChildren();
    if (!capture) {
      meta.append(Object.assign(document.createElement('dt'), { textContent: '—' }),
        Object.assign(document.createElement('dd'), { textContent: 'No capture stored yet' }));
      return;
    }
    const reduced = capture.reduced || capture.full;
    const full = capture.full || capture.reduced;
    const img = $('latest-img');
    if (img.getAttribute('src') !== reduced.url) img.src = reduced.url;
    $('latest-link').href = full.url;
    for (const [key, label] of META) {
      let value = reduced.text[key];
      if (value === undefined) continue;
      if (key === 'Creation Time') value = value.replace('T', ' ').replace(/\.\d+Z$/, ' UTC');
      meta.append(Object.assign(document.createElement('dt'), { textContent: label }),
        Object.assign(document.createElement('dd'), { textContent: value }));
    }
    meta.append(Object.assign(document.createElement('dt'), { textContent: 'Files' }),
      Object.assign(document.createElement('dd'), { textContent: full.name + (full !== reduced ? ' + ' + reduced.name : '') }));
  }

  // A station storing a scan every revolution changes its revision every
  // second or so, and a day's list grows all day: the list of the day shown
  // is fetched again at most every CAPTURES_EVERY ms (another day at once).
  const CAPTURES_EVERY = 10000;
  let capturesFetchedAt = -Infinity;
  let capturesTimer = null;
  function capturesLater() {
    if (capturesTimer !== null) return;
    const wait = Math.max(0, capturesFetchedAt + CAPTURES_EVERY - performance.now());
    capturesTimer = setTimeout(() => { capturesTimer = null; pollCaptures(); }, wait);
  }

  // Fetched only when the station's capture revision, or the day asked for,
  // changes: listing a day reads every file's head at the station.
  async function pollCaptures() {
    const asked = $('day').value;
    capturesDay = asked;
    capturesFetchedAt = performance.now();
    let listing;
    try {
      listing = await getJson('/api/captures' + (asked ? '?date=' + encodeURIComponent(asked) : ''));
    } catch (e) {
      capturesDay = '';
      return;
    }
    const day = listing.date;
    if (day === today()) showLatest(listing.captures[0]);
    const list = $('captures');
    list.replaceChildren();
    if (listing.captures.length === 0) {
      list.appendChild(Object.assign(document.createElement('li'), { className: 'empty', textContent: 'No captures on ' + day }));
      return;
    }
    for (const capture of listing.captures) {
      const item = document.createElement('li');
      const file = capture.full || capture.reduced;
      const time = (capture.time || '').substring(11, 19);
      const link = Object.assign(document.createElement('a'), { href: file.url, target: '_blank', rel: 'noopener',
        textContent: time + ' UTC  #' + capture.scan_no });
      const set = Object.assign(document.createElement('span'), { className: 'set' });
      const t = file.text;
      set.textContent = (t.range_m ? t.range_m + ' m' : '') + (t.gain !== undefined ? ' · G' + t.gain : '');
      const small = capture.reduced && capture.reduced !== capture.full
        ? Object.assign(document.createElement('a'), { href: capture.reduced.url, target: '_blank', rel: 'noopener', textContent: 'small' })
        : null;
      item.append(link, set);
      if (small) item.append(small);
      list.appendChild(item);
    }
  }

  $('day').addEventListener('change', pollCaptures);
  pollState();
  pollRadar();
  setInterval(pollState, 1000);
  setInterval(pollRadar, 1000);
  connectDeltas();
  // Also when a request hangs rather than fails.
  setInterval(showCondition, 1000);
  connectStream();
  render();
})();
