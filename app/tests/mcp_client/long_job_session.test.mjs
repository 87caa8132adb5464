// An assistant program's client library on a long export, over `orvella mcp`
// and through `orvella mcp --connect` to a window under a private X server:
// reads and the transport sent on the same connection while the export runs
// are answered before it ends (a read also while a second export waits its
// turn behind it), a second export sent meanwhile waits for it and then
// writes its own file, its progress is told to a request that carries a
// progress token, and a cancellation stops it, leaves no file under its name
// and no answer for its id. In the window, an import that partly fails
// names only the tracks it added.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import {
  buildLongSong, headlessSession, sleep, startCall, until, windowSession, writeWav,
} from './job_session.mjs';

/** An export_mix call under way (see startCall). */
const startExport = (session, path, signal) => startCall(session, 'export_mix', { path }, signal);

/** The long export's checks on one connection; `root` holds the files. */
async function longExport(session, root) {
  const { call } = session;
  await buildLongSong(root, call);

  // While the export runs, the same connection answers other calls.
  const first = join(root, 'out', 'first.wav');
  const started = Date.now();
  const running = startExport(session, first);
  await until(() => running.progress.length > 0 || running.done, 60000, 'the first progress');
  assert.notEqual(running.id, undefined, 'the request went out');
  assert.equal(running.done, false, 'the export outlasts its first progress');
  const summary = await call('inspect_project');
  assert.equal(summary.tracks.length, 4);
  assert.equal(running.done, false, 'inspect_project is answered before the export ends');
  assert.equal(await call('transport', { action: 'stop' }) !== undefined, true);
  assert.equal(running.done, false, 'transport stop is answered before the export ends');
  const secondPath = join(root, 'out', 'second.wav');
  const second = startExport(session, secondPath);
  // A second export waiting its turn changes nothing a read sees: the read
  // does not wait for the first export to end.
  await until(() => session.sent.some((m) => m.id === second.id), 10000, 'the second export to go out');
  assert.equal((await call('inspect_project')).tracks.length, 4);
  assert.equal(running.done, false, 'inspect_project is answered while a second export waits behind the first');

  const result = await running.result;
  const took = Date.now() - started;
  // Sent while the first ran, it waited for it rather than being refused.
  assert.equal(second.done, false, 'the second export runs once the first has ended');
  const secondResult = await second.result;
  assert.equal(secondResult.isError, false, secondResult.content[0].text);
  assert.ok(existsSync(secondPath), 'the second export wrote its file');
  assert.equal(result.isError, false, result.content[0].text);
  assert.equal(JSON.parse(result.content[0].text).file, first);
  assert.ok(existsSync(first), 'the export wrote its file');
  // Told with the request's token, only growing, out of a total.
  const notices = session.received.filter((m) => m.method === 'notifications/progress');
  assert.ok(notices.length > 0);
  for (const notice of notices) assert.notEqual(notice.params.progressToken, undefined);
  for (let i = 1; i < running.progress.length; i += 1) {
    assert.ok(running.progress[i].progress > running.progress[i - 1].progress, JSON.stringify(running.progress));
  }
  for (const told of running.progress) {
    assert.equal(told.total, 1);
    assert.match(told.message, /^Rendering first\.wav$/);
  }

  // A cancellation stops the next one: no file, and no answer for its id.
  const cancelled = join(root, 'out', 'cancelled.wav');
  const abort = new AbortController();
  const stopped = startExport(session, cancelled, abort.signal);
  await until(() => stopped.progress.length > 0 || stopped.done, 60000, 'the second export to run');
  assert.equal(stopped.done, false);
  assert.notEqual(stopped.id, undefined, 'the request went out');
  abort.abort('the user changed their mind');
  await assert.rejects(stopped.result);
  assert.ok(session.sent.some((m) => m.method === 'notifications/cancelled' && m.params.requestId === stopped.id),
    'the client told the server');
  // Longer than the whole first export took: a job that went on would have
  // written its file and answered by then.
  await sleep(took + 2000);
  assert.equal(existsSync(cancelled), false, 'nothing under the name');
  assert.equal(session.received.some((m) => m.id === stopped.id), false, 'no answer for the cancelled id');
  // The job is gone: a new export starts rather than being refused.
  const next = new AbortController();
  const again = startExport(session, join(root, 'out', 'again.wav'), next.signal);
  await until(() => again.progress.length > 0 || again.done, 60000, 'a new export');
  assert.equal(again.done, false, 'it runs');
  next.abort('done with it');
  await assert.rejects(again.result);
  assert.ok((await call('inspect_project')).tracks.length >= 4, 'the server goes on');
}

test('a long export over orvella mcp answers, tells and stops', () =>
  headlessSession('orvella-mcp-long-', longExport));

test('a long export through orvella mcp --connect to a window answers, tells and stops', (t) =>
  windowSession(t, 'orvella-mcp-long-window-', async (session, root) => {
    await longExport(session, root);

    // The demo's Keys: a MIDI track the import does not touch, named among
    // what went in when a file of the import failed.
    const keys = await session.call('add_track', { kind: 'instrument', name: 'Keys' });
    await session.call('add_midi_clip', { track: keys.id, at: 0, bars: 1 });
    const before = await session.call('inspect_project');
    const text = join(root, 'text.wav');
    writeFileSync(text, 'not audio at all');
    const short = join(root, 'short.wav');
    writeWav(short, 1, 330);
    const answer = await session.refusal('import_audio', { paths: [text, short] });
    const after = await session.call('inspect_project');
    const added = after.tracks.filter((track) => !before.tracks.some((old) => old.id === track.id));
    assert.deepEqual(added.map((track) => track.name), ['short']);
    assert.ok(answer.endsWith(`; imported all the same: track ${added[0].id} (short)`), answer);
    assert.equal(answer.includes('Keys'), false, answer);
  }));
