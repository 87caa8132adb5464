// An assistant runs Express Mix with the client library assistant programs
// use: headless on the `mcp` command's own project, then on a window under
// a private X server through the window's control port. Refused arguments
// change nothing; a run answers the tracks it measured and leaves one undo
// step "Express Mix" whose stored settings follow the style.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, mkdirSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

import { childEnvironment } from './child_environment.mjs';
import { writePcm16Wav } from './wav_file.mjs';
import { toolCalls } from './tool_calls.mjs';
import { startWindow, xServerOrSkip } from './window_session.mjs';

const program = process.env.ORVELLA_PROGRAM;

/** A mono 16-bit WAV of a pulsing tone with harmonics, or of silence. */
function writeWav(path, seconds, { hz = 220, silent = false } = {}) {
  const rate = 48000;
  const frames = Math.round(rate * seconds);
  const data = Buffer.alloc(frames * 2);
  for (let i = 0; i < frames; i += 1) {
    const t = i / rate;
    let x = 0;
    for (let h = 1; h <= 6; h += 1) x += Math.sin(2 * Math.PI * hz * h * t) / h;
    const pulse = (t % 0.25) < 0.15 ? 1 : 0.2;
    data.writeInt16LE(silent ? 0 : Math.round(9000 * pulse * x), i * 2);
  }
  writePcm16Wav(path, data, rate);
}

/** A connected client of `orvella mcp` with the given arguments. */
async function connect(root, args) {
  const transport = new StdioClientTransport({ command: program, args, env: childEnvironment(root), stderr: 'pipe' });
  const client = new Client({ name: 'orvella-test-client', version: '1.0.0' });
  await client.connect(transport);
  const { call, refusal } = toolCalls(client);
  return { client, call, refusal };
}

/** Builds the song: a kick, a bass and a silent room take. */
async function buildSong(root, call) {
  assert.equal(await call('new_project', { name: 'Song', sample_rate: 48000 }), 'ok');
  writeWav(join(root, 'Kick.wav'), 1, { hz: 60 });
  writeWav(join(root, 'Bass.wav'), 1, { hz: 110 });
  writeWav(join(root, 'Room.wav'), 1, { silent: true });
  const tracks = await call('import_audio', {
    paths: [join(root, 'Kick.wav'), join(root, 'Bass.wav'), join(root, 'Room.wav')],
  });
  assert.equal(tracks.length, 3);
  return tracks;
}

/** The refusals and the run every session checks. */
async function refusalsThenRun({ call, refusal }) {
  const before = await call('inspect_project', { detail: 'full' });
  assert.equal(await refusal('express_mix', { style: 'loud' }), 'unknown style loud');
  assert.equal(await refusal('express_mix', { instruments: { Kick: 'banjo' } }), 'unknown instrument banjo');
  assert.equal(await refusal('express_mix', { instruments: { master: 'bass' } }), 'the master has no clips');
  assert.equal(await refusal('express_mix', { tracks: ['master'] }), '`tracks` takes tracks');
  // A dose given as a text is not given: the call goes on to measuring.
  assert.equal(await refusal('express_mix', { clean: '50', tracks: [] }), 'no track could be measured');
  assert.deepEqual(await call('inspect_project', { detail: 'full' }), before, 'a refusal changes nothing');

  assert.deepEqual(await call('express_mix', { style: 'punchy' }), { tracks: 2 });
  const after = await call('inspect_project', { detail: 'full' });
  const byName = Object.fromEntries(after.tracks.map((t) => [t.name, t]));
  assert.equal(byName.Kick.express_mix, 'kick');
  assert.equal(byName.Room.express_mix, undefined, 'the silent take was not prepared');
  assert.deepEqual(await call('undo'), { undone: 'Express Mix' });
  assert.deepEqual(await call('redo'), { redone: 'Express Mix' });
}

/** The settings the saved project keeps under "express_mix". */
function storedSettings(file) {
  const text = readFileSync(file, 'utf8');
  const saved = JSON.parse(text);
  const project = saved.extensions ? saved : saved.project;
  assert.ok(project && project.extensions, text.slice(0, 400));
  return project.extensions.express_mix;
}

test('an assistant runs Express Mix on a headless project', async () => {
  assert.ok(program, 'ORVELLA_PROGRAM names the built program');
  const root = mkdtempSync(join(tmpdir(), 'orvella-mcp-express-'));
  mkdirSync(join(root, 'home'));
  const session = await connect(root, ['mcp']);
  try {
    assert.equal(await session.refusal('express_mix', {}), 'no track could be measured');
    await buildSong(root, session.call);
    await refusalsThenRun(session);
    await session.call('save_project', { path: join(root, 'song') });
    const stored = storedSettings(join(root, 'song.kesto'));
    assert.equal(stored.style, 3);
    assert.ok(Math.abs(stored.depth - 0.3) < 1e-6, JSON.stringify(stored));
    assert.ok(Math.abs(stored.ambience - 0.55) < 1e-6, JSON.stringify(stored));
    assert.ok(Math.abs(stored.wide - 0.5) < 1e-6, JSON.stringify(stored));
  } finally {
    await session.client.close();
    rmSync(root, { recursive: true, force: true });
  }
});

test('an assistant runs Express Mix on a window through its control port', async (t) => {
  assert.ok(program, 'ORVELLA_PROGRAM names the built program');
  const x = await xServerOrSkip(t);
  if (!x) return;
  const root = mkdtempSync(join(tmpdir(), 'orvella-mcp-express-window-'));
  mkdirSync(join(root, 'home'));
  let window;
  let session;
  try {
    // The song is built headless and opened in the window.
    const builder = await connect(root, ['mcp']);
    await buildSong(root, builder.call);
    await builder.call('save_project', { path: join(root, 'song') });
    await builder.client.close();

    let port;
    ({ window, port } = await startWindow(root, x.display, [join(root, 'song.kesto')]));

    session = await connect(root, ['mcp', '--connect', String(port)]);
    await refusalsThenRun(session);
    const shown = await session.call('inspect_project', {});
    assert.equal(shown.tracks.length, 3, 'the window made no rows or buses of its own');
  } finally {
    if (session) await session.client.close();
    if (window) window.kill('SIGKILL');
    x.server.kill('SIGTERM');
    rmSync(root, { recursive: true, force: true });
  }
});
