// What the window sessions start beside a child `orvella`: a free port for
// its control connection and a private X server for its window, and the
// window itself.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { join } from 'node:path';

import { childEnvironment } from './child_environment.mjs';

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

/** The built program's window on `display` with its folders under `root`,
    opening `files`, once it serves its control port: the process and the
    port. It opens without a stream (a device no back-end has). */
export async function startWindow(root, display, files = []) {
  mkdirSync(join(root, 'profile', 'config', 'orvella'), { recursive: true });
  writeFileSync(join(root, 'profile', 'config', 'orvella', 'preferences.toml'),
    '[audio]\noutput_device = "no-such-device"\n');
  const port = await freePort();
  const token = join(root, 'config', 'orvella', 'control-token');
  const window = spawn(process.env.ORVELLA_PROGRAM, ['--profile', join(root, 'profile'), '--control', String(port), ...files],
    { env: childEnvironment(root, { DISPLAY: display }), stdio: ['ignore', 'ignore', 'pipe'] });
  let log = '';
  window.stderr.on('data', (chunk) => { log += chunk.toString(); });
  for (let i = 0; i < 600 && !existsSync(token); i += 1) await new Promise((resolve) => { setTimeout(resolve, 100); });
  assert.ok(existsSync(token), `the window serves its port: ${log}`);
  return { window, port };
}
