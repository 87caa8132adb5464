// What the window sessions start beside a child `orvella`: a free port for
// its control connection and a private X server for its window.
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';

/** A TCP port nothing listens on right now. */
export function freePort() {
  return new Promise((resolve) => {
    const server = createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

/** Xvfb on a display it picks; resolves with the process and the display. */
export function startXvfb() {
  return new Promise((resolve, reject) => {
    const server = spawn('Xvfb', ['-displayfd', '3', '-nolisten', 'tcp', '-noreset', '-screen', '0', '1600x1000x24'],
      { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    let text = '';
    server.on('error', reject);
    server.stdio[3].on('data', (chunk) => {
      text += chunk.toString();
      if (text.includes('\n')) resolve({ server, display: `:${text.trim()}` });
    });
    setTimeout(() => reject(new Error('Xvfb did not start')), 20000);
  });
}

/** A private X server for a test, or none when it cannot start: the test is
    then marked skipped with the reason. */
export async function xServerOrSkip(t) {
  try {
    return await startXvfb();
  } catch (error) {
    t.skip(`no private X server: ${error.message}`);
    return null;
  }
}
