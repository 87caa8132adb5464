// An assistant program builds a project through `orvella mcp` without a
// window, with the client library assistant programs use: imports, a bus
// and a send, an effect, tempo and marker, edits, exports in every family of
// formats (each decoded back by ffprobe), save and reopen, and undo one
// step per changing call.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

import { childEnvironment } from './child_environment.mjs';
import { writePcm16Wav } from './wav_file.mjs';
import { toolCalls } from './tool_calls.mjs';

const program = process.env.ORVELLA_PROGRAM;

/** A 16-bit PCM WAV of a sine, `seconds` long. */
function toneWav(path, rate, channels, seconds) {
  const frames = Math.round(rate * seconds);
  const data = Buffer.alloc(frames * channels * 2);
  for (let i = 0; i < frames; i += 1) {
    const x = Math.round(8000 * Math.sin((2 * Math.PI * 440 * i) / rate));
    for (let c = 0; c < channels; c += 1) data.writeInt16LE(x, (i * channels + c) * 2);
  }
  writePcm16Wav(path, data, rate, channels);
}

/** The codec, rate, channel count and length in seconds of an audio file. */
function probe(path) {
  const out = execFileSync('ffprobe', ['-v', 'error', '-select_streams', 'a:0', '-show_entries',
    'stream=codec_name,sample_rate,channels:format=duration', '-of', 'json', path], { encoding: 'utf8' });
  const parsed = JSON.parse(out);
  const stream = parsed.streams[0];
  return {
    codec: stream.codec_name,
    rate: Number(stream.sample_rate),
    channels: stream.channels,
    seconds: Number(parsed.format.duration),
  };
}

test('an assistant builds, exports, saves and reopens a project headless', async () => {
  assert.ok(program, 'ORVELLA_PROGRAM names the built program');
  const root = mkdtempSync(join(tmpdir(), 'orvella-mcp-project-'));
  mkdirSync(join(root, 'home'));
  const transport = new StdioClientTransport({
    command: program,
    args: ['mcp'],
    env: childEnvironment(root),
    stderr: 'pipe',
  });
  const client = new Client({ name: 'orvella-test-client', version: '1.0.0' });
  const { call, refusal } = toolCalls(client);
  try {
    await client.connect(transport);
    const changing = [];
    const change = async (label, name, args) => {
      const answer = await call(name, args);
      changing.push(label);
      return answer;
    };

    assert.equal(await call('new_project', { name: 'Demo', sample_rate: 44100 }), 'ok');
    toneWav(join(root, 'high.wav'), 48000, 2, 2);
    toneWav(join(root, 'cd.wav'), 44100, 1, 1);
    const tracks = await call('import_audio', { paths: [join(root, 'high.wav'), join(root, 'cd.wav')] });
    assert.equal(tracks.length, 2);
    const imported = await call('inspect_project', { detail: 'full' });
    assert.equal(imported.sample_rate, 44100);
    const steps = [];
    let history = await call('undo');
    while (history.undone !== null) {
      steps.push(history.undone);
      history = await call('undo');
    }
    assert.ok(steps.length >= 1, 'an import is undoable');
    for (let i = 0; i < steps.length; i += 1) await call('redo');
    changing.push(...steps.reverse());

    const [high] = tracks;
    const bus = await change('Add track', 'add_track', { kind: 'bus' });
    await change('Add send', 'add_send', { from: high.id, to: bus.id });
    const eq = await change('Add insert', 'add_insert', { track: high.id, effect: 'eq', params: { b1_gain: 2 } });
    assert.equal(typeof eq.insert, 'number');
    await change('Change insert', 'set_insert', { track: high.id, insert: eq.insert, bypass: true });
    await change('Tempo', 'set_tempo', { bpm: 90, numerator: 6, denominator: 8 });
    await change('Add marker', 'add_marker', { at: 0.5, name: 'Verse' });
    assert.deepEqual(await change('Split', 'split', { at: 1.0 }), { new_clips: 1 });
    await change('Delete range', 'delete_range', { start: 0.25, end: 0.5, ripple: true });
    assert.equal(await refusal('add_send', { from: high.id, to: high.id }),
      'this routing would create a feedback loop');

    const edited = await call('inspect_project', {});
    assert.equal(edited.tempo, 90);
    assert.equal(edited.signature, '6/8');
    assert.equal(edited.length, 1.75);

    const formats = [
      ['wav24', 'mix.wav', 'pcm_s24le', 44100],
      ['flac', 'mix.flac', 'flac', 44100],
      ['mp3', 'mix.mp3', 'mp3', 44100],
      ['opus', 'mix.opus', 'opus', 48000],
    ];
    for (const [format, file, codec, rate] of formats) {
      const answer = await call('export_mix', { path: join(root, 'mix'), format });
      assert.deepEqual(answer, { file: join(root, file) });
      const decoded = probe(join(root, file));
      assert.equal(decoded.codec, codec, format);
      assert.equal(decoded.rate, rate, format);
      assert.equal(decoded.channels, 2, format);
      // The song and two seconds of tail for reverbs and delays.
      assert.ok(Math.abs(decoded.seconds - 3.75) < 0.08, `${format}: ${decoded.seconds} s`);
    }

    assert.deepEqual(await call('save_project', { path: join(root, 'x') }), { file: join(root, 'x.kesto') });
    assert.ok(existsSync(join(root, 'x.kesto')));

    for (const label of changing.slice().reverse()) assert.deepEqual(await call('undo'), { undone: label });
    assert.deepEqual(await call('undo'), { undone: null });

    const reopened = await call('open_project', { path: join(root, 'x.kesto') });
    assert.equal(reopened.name, 'x');
    assert.equal(reopened.tempo, 90);
    assert.equal(reopened.tracks.length, 3);
    assert.equal(reopened.markers.length, 1);
    assert.equal(reopened.can_undo, null);
    assert.equal(reopened.file, join(root, 'x.kesto'));
  } finally {
    await client.close();
    rmSync(root, { recursive: true, force: true });
  }
});
