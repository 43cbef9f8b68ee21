// The station's live view: state, targets and captures polled from the
// read-only API, the picture drawn from the spokes streamed at /api/spokes.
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

  // The station counts as lost when /api/state has not answered for this
  // long; the live picture as stopped when no spoke came for this long.
  const STALE_MS = 3000;
  const NO_VIDEO_MS = 5000;

  let state = null;
  let stateAt = 0;            // when /api/state last answered
  let alarmReport = null;
  let targets = [];           // from /api/targets, drawn on the picture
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
    const displayMm = (state && state.range > 0 ? state.range : rangeMm / 1000) * 1000;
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
    const range = state ? state.range : 0;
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
      for (const t of targets) {
        if (t.range_m > range) continue;
        const a = t.bearing_deg * Math.PI / 180;
        const pr = RADIUS * t.range_m / range;
        const x = c + pr * Math.sin(a), y = c - pr * Math.cos(a);
        const colour = targetColour(t.state);
        overCtx.strokeStyle = colour;
        overCtx.fillStyle = colour;
        overCtx.beginPath();
        overCtx.arc(x, y, 11, 0, 2 * Math.PI);
        overCtx.stroke();
        if (t.speed_kn > 0.3) {
          const heading = state && typeof state.heading_deg === 'number' ? state.heading_deg : 0;
          const end = vectorEnd(x, y, t.course_deg, t.speed_kn, heading, range);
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
    if (s === 'ETargetDangerous') return '#ff5a5a';
    if (s === 'ETargetAcquiring' || s === 'ETargetConfirming') return '#ffb347';
    if (s.startsWith('ETargetLost') || s === 'ETargetAcquireFailed') return '#6f8793';
    return '#57c7ff';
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

  const POWER = ['off', 'connect', 'standby', 'transmit'];

  async function pollState() {
    try {
      state = await getJson('/api/state');
      stateAt = performance.now();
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
      const ok = state.health === 'OK';
      $('health-dot').className = ok ? 'dot ok' : 'dot';
      $('serial').textContent = state.serial || 'not connected';
      const mode = $('mode');
      mode.textContent = state.power_mode || POWER[state.power] || '—';
      mode.className = state.transmit ? 'badge tx' : 'badge';
      $('s-health').textContent = ok ? 'OK' : 'ERR';
      $('s-health').className = ok ? 'ok-text' : 'err-text';
      $('s-serial').textContent = state.serial || '—';
      $('s-power').textContent = state.power_mode + (state.transmit ? ' (TX)' : '');
      $('s-range').textContent = state.range + ' m (' + rangeText(state.range) + ')';
      $('s-rpm').textContent = state.rpm + ' rpm';
      $('s-gain').textContent = state.gain + ' %';
      $('s-sea').textContent = state.sea;
      $('s-rain').textContent = state.rain + ' %';
      $('s-ftc').textContent = state.ftc + ' %';
      $('s-time').textContent = new Date(state.timestamp * 1000).toISOString().substring(11, 19) + ' UTC';
      $('ppi-range').textContent = rangeText(state.range);
      $('ppi-rate').textContent = state.rpm + ' RPM';
    } catch (e) {
      $('health-dot').className = 'dot';
      $('s-health').textContent = 'station unreachable';
      $('s-health').className = 'err-text';
    }
    showCondition();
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
    const stale = !state || now - stateAt > STALE_MS;
    const alarms = alarmReport && !stale ? alarmReport.alarms : [];
    const videoLost = alarms.some((a) => a.kind === 'video_lost');
    const captures = alarms.find((a) => a.kind === 'captures_failed');
    const unacknowledged = alarms.filter((a) => !a.acknowledged && a.kind !== 'captures_failed');
    const transmitting = state && !stale && state.transmit;
    const noSpokes = transmitting && streamOpen && now - lastSpokeTime > NO_VIDEO_MS;
    let level = 'none', text = '', banner = '';
    if (stale) {
      level = 'stale';
      const since = stateAt ? ' since ' + clock(Date.now() - (now - stateAt)) : '';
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

  // Read only: alarms are acknowledged at the station, where the watch is.
  async function pollAlarms() {
    let report;
    try {
      report = await getJson('/api/alarms');
    } catch (e) {
      return;
    }
    alarmReport = report;
    const list = $('alarms');
    list.replaceChildren();
    $('alarm-count').textContent = String(report.count);
    $('alarm-panel').className = report.unacknowledged > 0 ? 'panel alarms active' : 'panel alarms';
    if (report.alarms.length === 0) {
      const li = document.createElement('li');
      li.className = 'empty';
      li.textContent = 'No active alarm';
      list.appendChild(li);
      return;
    }
    for (const a of report.alarms) {
      const li = document.createElement('li');
      li.className = a.acknowledged ? 'ack' : '';
      li.textContent = a.text + (a.acknowledged ? ' (acknowledged)' : '');
      list.appendChild(li);
    }
  }

  async function pollTargets() {
    try {
      targets = await getJson('/api/targets');
    } catch (e) {
      return;
    }
    const body = document.querySelector('#targets tbody');
    body.replaceChildren();
    $('target-count').textContent = String(targets.length);
    if (targets.length === 0) {
      const row = document.createElement('tr');
      row.className = 'empty';
      const td = cell('No tracked targets');
      td.colSpan = 8;
      row.appendChild(td);
      body.appendChild(row);
      return;
    }
    for (const t of targets) {
      const row = document.createElement('tr');
      const name = t.state.replace(/^ETarget/, '');
      row.className = name.toLowerCase().startsWith('lost') ? 'lost' : name.toLowerCase();
      row.append(cell(t.id), cell(name), cell((t.range_m / 1852).toFixed(2)), cell(t.bearing_deg.toFixed(1)),
        cell(t.course_deg.toFixed(1)), cell(t.speed_kn.toFixed(1)), cell((t.cpa_m / 1852).toFixed(2)), cell(tcpaText(t.tcpa_s)));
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
  pollTargets();
  pollAlarms();
  setInterval(pollState, 1000);
  setInterval(pollTargets, 1000);
  setInterval(pollAlarms, 1000);
  // Also when a request hangs rather than fails.
  setInterval(showCondition, 1000);
  connectStream();
  render();
})();
