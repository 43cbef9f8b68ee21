// What the Node tests that start the station share: failing with a message,
// a free port, waiting for a condition with a real deadline, and a line sent
// to the command port.
import net from 'node:net';

export function fail(message) {
  console.error('FAIL: ' + message);
  process.exitCode = 1;
  throw new Error(message);
}

export function freePort() {
  return new Promise((resolve) => {
    const server = net.createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// The first truthy value `condition` gives, asked every 250 ms; after
// `timeoutMs`, `onFail` with the last thing seen.
export async function waitFor(what, condition, timeoutMs, onFail = fail) {
  const start = Date.now();
  let last;
  while (Date.now() - start < timeoutMs) {
    try {
      last = await condition();
      if (last) return last;
    } catch (e) {
      last = e.message;
    }
    await new Promise((r) => setTimeout(r, 250));
  }
  onFail(`waited ${timeoutMs} ms for ${what}; last seen: ${JSON.stringify(last)}`);
}

// Sends one command line; resolves once the station answered (or after 5 s).
export function command(port, text) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    socket.on('connect', () => socket.write(text + '\r\n'));
    socket.on('data', () => socket.end());
    socket.on('close', resolve);
    socket.on('error', resolve);
    setTimeout(() => socket.destroy(), 5000);
  });
}
