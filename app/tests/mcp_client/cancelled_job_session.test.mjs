// An assistant program's client library cancels a job at each of its stages,
// over `orvella mcp` and through `orvella mcp --connect` to a window under a
// private X server: an export while it renders, one while it encodes an MP3,
// and a consolidation while it renders. Each leaves nothing: no file under
// its name or beside it, no new file in the project's `Audio Files`, no
// clip, no undo step, and no answer for its id, once the server's render
// threads have ended.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';

import { buildLongSong, headlessSession, startCall, until, windowSession } from './job_session.mjs';

/** The fields of a /proc stat line after the command's name: the state first. */
function statFields(path) {
  const stat = readFileSync(path, 'utf8');
  const close = stat.lastIndexOf(')');
  return { name: stat.slice(stat.indexOf('(') + 1, close), fields: stat.slice(close + 2).split(' ') };
}

/** Whether `pid` has a child process running `name`. */
function hasChild(pid, name) {
  return readdirSync('/proc').filter((entry) => /^\d+$/.test(entry)).some((entry) => {
    try {
      const stat = statFields(`/proc/${entry}/stat`);
      return stat.name === name && Number(stat.fields[1]) === pid;
    } catch {
      return false; // gone meanwhile
    }
  });
}

/** Whether a thread of `pid` is in the idle scheduling class, where every
    render thread works until it has ended and removed what it wrote. */
function rendering(pid) {
  const idle = 5;
  return readdirSync(`/proc/${pid}/task`).some((task) => {
    try {
      return Number(statFields(`/proc/${pid}/task/${task}/stat`).fields[38]) === idle;
    } catch {
      return false;
    }
  });
}

/** What inspect_project says of the tracks' clips and inserts. */
const shape = (project) => JSON.stringify(project.tracks.map((track) => [track.clips, track.inserts]));

/** The cancellations on one connection to a server whose jobs run in the
    process `pid`; `root` holds the files. */
async function cancelAtEachStage(session, root, pid) {
  const { call } = session;
  await buildLongSong(root, call);
  const song = join(root, 'song', 'Song.kesto');
  await call('save_project', { path: song });
  const audioFiles = join(root, 'song', 'Audio Files');
  const filesBefore = existsSync(audioFiles) ? readdirSync(audioFiles).sort() : [];
  const before = await call('inspect_project', { detail: 'full' });
  const out = join(root, 'out');

  const cancelled = [];
  const cancelWhen = async (name, args, ready, what) => {
    const abort = new AbortController();
    const job = startCall(session, name, args, abort.signal);
    // Bounds for a give-up only: under the sanitizers a render of this song
    // takes minutes before its encoder starts.
    await until(() => ready(job) || job.done, 600000, what);
    assert.equal(job.done, false, `${what}: still under way when cancelled`);
    assert.notEqual(job.id, undefined, `${what}: the request went out`);
    abort.abort('the user changed their mind');
    await assert.rejects(job.result);
    assert.ok(session.sent.some((m) => m.method === 'notifications/cancelled' && m.params.requestId === job.id),
      `${what}: the client told the server`);
    // A call that changes the project waits for the job to end: the window
    // carries out the cancellation at its next frame. A thread let go then
    // finishes its block or its encoding and removes what it wrote: only
    // then is what it leaves behind known.
    await call('save_project');
    await until(() => !rendering(pid), 600000, `${what}: the render thread to end`);
    cancelled.push(job.id);
  };
  const told = (job) => job.progress.length > 0;
  await cancelWhen('export_mix', { path: join(out, 'rendering.wav') }, told, 'an export rendering');
  await cancelWhen('export_mix', { path: join(out, 'encoding.mp3'), format: 'mp3' },
    () => hasChild(pid, 'orvella-mp3'), 'an export encoding its MP3');
  await cancelWhen('consolidate', { track: before.tracks[0].id, start: 0, end: 150 }, told,
    'a consolidation rendering');

  assert.deepEqual(readdirSync(out), [], 'no file under a name, and none beside it');
  assert.deepEqual(existsSync(audioFiles) ? readdirSync(audioFiles).sort() : [], filesBefore,
    'no file in Audio Files');
  const after = await call('inspect_project', { detail: 'full' });
  assert.equal(shape(after), shape(before), 'no clip placed');
  // The last step is still the last reverb added, not a consolidation.
  await call('undo');
  const undone = await call('inspect_project', { detail: 'full' });
  assert.equal(undone.tracks[3].inserts.length, before.tracks[3].inserts.length - 1, 'no undo step');
  assert.equal(shape({ tracks: undone.tracks.slice(0, 3) }), shape({ tracks: before.tracks.slice(0, 3) }));
  for (const id of cancelled) {
    assert.equal(session.received.some((m) => m.id === id), false, `no answer for the cancelled id ${id}`);
  }
}

test('jobs cancelled at each stage over orvella mcp leave nothing', () =>
  headlessSession('orvella-mcp-cancel-', cancelAtEachStage));

test('jobs cancelled at each stage through orvella mcp --connect to a window leave nothing', (t) =>
  windowSession(t, 'orvella-mcp-cancel-window-', cancelAtEachStage));
