// The relay `orvella mcp --connect` to a window under a private X server,
// as assistant programs meet it: calls cancelled just as the window answers
// them leave every later answer its own, a client that closes its relay
// while a job runs in the window takes the job with it, and a consolidation
// tells its progress as it goes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readdirSync } from 'node:fs';
import { join } from 'node:path';

import { besideWindow, buildLongSong, connect, sleep, startCall, until } from './job_session.mjs';
import { LineClient } from './line_client.mjs';

const text = (result) => result.content[0].text;
const inspection = (result) => !result.isError && Array.isArray(JSON.parse(text(result)).tracks);
const effectList = (result) => !result.isError && JSON.parse(text(result)).some((effect) => effect.id === 'reverb');
const trials = Number(process.env.ORVELLA_RELAY_TRIALS ?? 120);
const spread = (k) => Math.round((400 * k) / (trials - 1));

// A cancellation that reached the window after it had answered was read
// there as a request, and its answer ("unknown tool ") taken by the relay
// for the answer of the next call: from then on each call got the answer
// of the call before it.
test(`inspect_project cancelled 0 to 400 ms after it was sent, then list_effects, ${trials} times from a piped script: every answer is its own`, (t) =>
  besideWindow(t, 'orvella-relay-cancel-', async (port, root) => {
    const client = new LineClient(root, ['mcp', '--connect', String(port)]);
    try {
      const asked = new Map();
      for (let k = 0; k < trials; k += 1) {
        const inspected = client.start('inspect_project', {});
        asked.set(inspected, 'inspect_project');
        await sleep(spread(k));
        client.cancel(inspected);
        const listed = client.start('list_effects', {});
        asked.set(listed, 'list_effects');
        const answer = await client.answer(listed);
        assert.ok(effectList(answer.result), `trial ${k}: list_effects got ${text(answer.result).slice(0, 80)}`);
      }
      for (const message of client.received.filter((m) => m.id !== undefined)) {
        const tool = asked.get(message.id);
        assert.notEqual(tool, undefined, `an answer for a request never sent: ${message.id}`);
        assert.ok(tool === 'inspect_project' ? inspection(message.result) : effectList(message.result),
          `${tool} (${message.id}) got ${text(message.result).slice(0, 80)}`);
      }
    } finally {
      await client.close();
    }
  }));

test(`inspect_project cancelled 0 to 400 ms after it was sent, then list_effects, ${trials} times from the client library: every answer is its own`, (t) =>
  besideWindow(t, 'orvella-relay-cancel-sdk-', async (port, root) => {
    const session = await connect(root, ['mcp', '--connect', String(port)]);
    try {
      for (let k = 0; k < trials; k += 1) {
        const abort = new AbortController();
        const inspected = startCall(session, 'inspect_project', {}, abort.signal);
        inspected.result.catch(() => {});
        await sleep(spread(k));
        abort.abort('changed my mind');
        const listed = await session.client.callTool({ name: 'list_effects', arguments: {} });
        assert.ok(effectList(listed), `trial ${k}: list_effects got ${text(listed).slice(0, 80)}`);
      }
      for (const message of session.received.filter((m) => m.id !== undefined && m.result?.content)) {
        const request = session.sent.find((m) => m.id === message.id && m.method === 'tools/call');
        if (!request) continue;
        const ok = request.params.name === 'inspect_project' ? inspection(message.result) : effectList(message.result);
        assert.ok(ok, `${request.params.name} (${message.id}) got ${text(message.result).slice(0, 80)}`);
      }
    } finally {
      await session.client.close();
    }
  }));

/** What inspect_project says of the tracks' clips. */
const clipsOf = (project) => JSON.stringify(project.tracks.map((track) => track.clips));

// A relay whose assistant closed it (its input ended, SIGTERM two seconds
// later, as the client libraries close a server) left its job running in
// the window: the export was written for nobody and the next client was
// told "an export is already running"; the consolidation was placed.
for (const job of ['export_mix', 'consolidate']) {
  test(`a relay closed during ${job}: the window writes and places nothing, and the next client's export starts`, (t) =>
    besideWindow(t, `orvella-relay-gone-${job}-`, async (port, root) => {
      const args = ['mcp', '--connect', String(port)];
      const first = await connect(root, args);
      let before;
      let audioBefore;
      const audio = join(root, 'song', 'Audio Files');
      const listAudio = () => (existsSync(audio) ? readdirSync(audio).sort() : []);
      const gone = join(root, 'out', 'gone.wav');
      try {
        await buildLongSong(root, first.call, 300);
        await first.call('save_project', { path: join(root, 'song', 'Song.kesto') });
        before = await first.call('inspect_project', { detail: 'full' });
        audioBefore = listAudio();
        const running = startCall(first, job,
          job === 'export_mix' ? { path: gone } : { track: before.tracks[0].id, start: 0, end: 300 });
        running.result.catch(() => {});
        await until(() => running.progress.length > 0 || running.done, 120000, 'the job to run');
        assert.equal(running.done, false, 'it outlasts its first progress');
      } finally {
        await first.client.close();
      }

      const next = await connect(root, args);
      try {
        const mix = join(root, 'out', 'next.wav');
        const exporting = startCall(next, 'export_mix', { path: mix });
        await until(() => exporting.progress.length > 0 || exporting.done, 120000, 'the next export');
        const result = await exporting.result;
        assert.equal(result.isError, false, text(result));
        assert.ok(exporting.progress.length > 0, 'it ran rather than being refused');
        assert.ok(existsSync(mix));
        // As long as the first job would have taken, and longer.
        assert.equal(existsSync(gone), false, 'nothing under the first name');
        assert.deepEqual(readdirSync(join(root, 'out')), ['next.wav'], 'nothing beside it');
        const after = await next.call('inspect_project', { detail: 'full' });
        assert.equal(clipsOf(after), clipsOf(before), 'no clip placed');
        assert.equal(after.can_undo, before.can_undo, 'no undo step');
        assert.deepEqual(listAudio(), audioBefore, 'nothing new in Audio Files');

        // The window told a consolidation's assistant one progress, 0.0,
        // and then its answer. Past the song's end, to last long enough to
        // be told more than its start at the relay's pace.
        if (job === 'consolidate') {
          const consolidating = startCall(next, 'consolidate', { track: before.tracks[0].id, start: 0, end: 1200 });
          const consolidated = await consolidating.result;
          assert.equal(consolidated.isError, false, text(consolidated));
          const told = consolidating.progress.map((p) => p.progress);
          assert.ok(told.length >= 2 && told.at(-1) > told[0], `told as it went: ${JSON.stringify(told)}`);
        }
      } finally {
        await next.client.close();
      }
    }));
}
