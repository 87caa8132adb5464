// What the sessions on long jobs share: a client of a child `orvella mcp`
// that keeps every message either way, a wait for a state, and a song whose
// mix takes seconds.
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import { CallToolResultSchema } from '@modelcontextprotocol/sdk/types.js';

import { childEnvironment } from './child_environment.mjs';
import { writePcm16Wav } from './wav_file.mjs';
import { toolCalls } from './tool_calls.mjs';
import { startWindow, xServerOrSkip } from './window_session.mjs';

const program = process.env.ORVELLA_PROGRAM;

export const sleep = (ms) => new Promise((resolve) => { setTimeout(resolve, ms); });

/** A mono 16-bit 48 kHz WAV of a plain tone. */
export function writeWav(path, seconds, hz) {
  const rate = 48000;
  const frames = Math.round(rate * seconds);
  const data = Buffer.alloc(frames * 2);
  const step = (2 * Math.PI * hz) / rate;
  for (let i = 0; i < frames; i += 1) data.writeInt16LE(Math.round(8000 * Math.sin(step * i)), i * 2);
  writePcm16Wav(path, data, rate);
}

/** A connected client of `orvella mcp` with the given arguments, with every
    message the server sent and every one the client sent kept in order. */
export async function connect(root, args) {
  const transport = new StdioClientTransport({ command: program, args, env: childEnvironment(root), stderr: 'pipe' });
  const received = [];
  const sent = [];
  // Set before connecting: the client keeps it and calls it first.
  transport.onmessage = (message) => { received.push(message); };
  const client = new Client({ name: 'orvella-test-client', version: '1.0.0' });
  await client.connect(transport);
  const send = transport.send.bind(transport);
  transport.send = (message, options) => {
    sent.push(message);
    return send(message, options);
  };
  return { client, transport, received, sent, ...toolCalls(client) };
}

/** Waits for `condition`, looking every 20 ms, at most `limit` ms. */
export async function until(condition, limit, what) {
  const give_up = Date.now() + limit;
  while (!condition()) {
    assert.ok(Date.now() < give_up, `waited too long for ${what}`);
    await sleep(20);
  }
}

/** Four long tracks (`seconds` each), each through a reverb: a mix that
    takes seconds. */
export async function buildLongSong(root, call, seconds = 150) {
  const paths = [];
  for (const [i, hz] of [110, 220, 330, 440].entries()) {
    const path = join(root, `long${i + 1}.wav`);
    writeWav(path, seconds, hz);
    paths.push(path);
  }
  const tracks = await call('import_audio', { paths });
  assert.equal(tracks.length, 4);
  for (const track of tracks) await call('add_insert', { track: track.id, effect: 'reverb' });
}

/** A call of a tool whose job takes seconds, under way: its promise, the
    progress it was told, and its request's id once sent. */
export function startCall(session, name, args, signal) {
  const progress = [];
  const known = session.sent.length;
  const state = {
    progress,
    done: false,
    /** The request's id, once the client has sent it. */
    get id() {
      const request = session.sent.slice(known).find((m) => m.method === 'tools/call' && m.params?.name === name
        && JSON.stringify(m.params?.arguments) === JSON.stringify(args));
      return request?.id;
    },
  };
  state.result = session.client.callTool({ name, arguments: args }, CallToolResultSchema, {
    onprogress: (told) => { progress.push(told); },
    resetTimeoutOnProgress: true,
    timeout: 120000,
    signal,
  });
  state.result.then(() => { state.done = true; }, () => { state.done = true; });
  return state;
}

/** A fresh folder named from `prefix` holding `home` and `out`, handed to
    `body` and removed after it. */
export async function inRoot(prefix, body) {
  assert.ok(program, 'ORVELLA_PROGRAM names the built program');
  const root = mkdtempSync(join(tmpdir(), prefix));
  mkdirSync(join(root, 'home'));
  mkdirSync(join(root, 'out'));
  try {
    await body(root);
  } finally {
    rmSync(root, { recursive: true, force: true });
  }
}

/** Runs `body(session, root, pid)` on a client of `orvella mcp`, whose
    process is `pid`. */
export function headlessSession(prefix, body) {
  return inRoot(prefix, async (root) => {
    const session = await connect(root, ['mcp']);
    try {
      await body(session, root, session.transport.pid);
    } finally {
      await session.client.close();
    }
  });
}

/** Runs `body(port, root, window)` beside a window under a private X
    server that listens for the assistant's relay on `port`; the test `t`
    is skipped without one. The window opens the files `files(root)`
    gives, made in the fresh folder before it starts. */
export async function besideWindow(t, prefix, body, files = () => []) {
  const x = await xServerOrSkip(t);
  if (!x) return;
  try {
    await inRoot(prefix, async (root) => {
      const { window, port } = await startWindow(root, x.display, files(root));
      try {
        await body(port, root, window);
      } finally {
        window.kill('SIGKILL');
      }
    });
  } finally {
    x.server.kill('SIGTERM');
  }
}

/** Runs `body(session, root, pid)` on a client of `orvella mcp --connect`
    to a window under a private X server, whose process is `pid`; the test
    `t` is skipped without one. The window opens the files `files(root)`
    gives, made in the fresh folder before it starts. */
export function windowSession(t, prefix, body, files = () => []) {
  return besideWindow(t, prefix, async (port, root, window) => {
    const session = await connect(root, ['mcp', '--connect', String(port)]);
    try {
      await body(session, root, window.pid);
    } finally {
      await session.client.close();
    }
  }, files);
}
