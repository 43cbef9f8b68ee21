// The page's Record control: starts and stops recording the connected radar
// as `set radar.record on|off` on the command port does, and shows "REC"
// while the station records, whoever started it (the window, the command
// port, radar_record=1 or this page). Off while no radar is connected and
// while a recording plays back.
(function () {
  'use strict';

  const button = document.getElementById('record-button');
  const mark = document.getElementById('rec-mark');
  const note = document.getElementById('record-note');
  let recording = false;

  function show(state) {
    recording = state.recording === 1;
    button.disabled = !state.serial || state.playback === 1;
    button.textContent = recording ? 'Stop recording' : 'Record';
    button.setAttribute('aria-pressed', recording ? 'true' : 'false');
    mark.hidden = !recording;
  }

  async function poll() {
    try {
      const response = await fetch('/api/state', { cache: 'no-store' });
      if (response.ok)
        show(await response.json());
    } catch (e) {
      // The station's own poll says when it is lost.
    }
  }

  button.addEventListener('click', async () => {
    button.disabled = true;
    try {
      const response = await fetch('/api/record/' + (recording ? 'off' : 'on'), {
        method: 'POST',
        headers: { 'X-Requested-With': 'radar-station' },
      });
      const answer = await response.json();
      note.textContent = answer.ok ? '' : answer.reply;
    } catch (e) {
      note.textContent = 'No answer from the station';
    }
    await poll();
  });

  poll();
  setInterval(poll, 1000);
})();
