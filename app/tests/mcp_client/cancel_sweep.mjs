// Cancellations swept over the whole of each job, from its request to past
// its answer: each trial ends either with no answer and nothing of the job
// (no file under its name, or the old one byte for byte; no temporary file
// at any depth; nothing new in `Audio Files`; no clip; no undo step) or
// with one answer and the whole job. The next call after a cancellation is
// answered only once the job's end is settled, so the folders are looked at
// right after it.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { sleep, startCall, writeWav } from './job_session.mjs';

/** The jobs swept: three formats of the mix, a consolidation, a clip process. */
export const k_jobs = [
  { tool: 'export_mix', format: 'wav32', extension: 'wav', magic: 'RIFF' },
  { tool: 'export_mix', format: 'flac16', extension: 'flac', magic: 'fLaC' },
  { tool: 'export_mix', format: 'mp3', extension: 'mp3' },
  { tool: 'consolidate', label: 'Consolidate' },
  { tool: 'process_clips', label: 'Process clip' },
];

export const jobName = (job) => job.format ? `${job.tool} ${job.format}` : job.tool;

/** The sweep's side of a session of the client library. */
export function libraryClient(session) {
  return {
    received: session.received,
    call: session.call,
    start(name, args) {
      const abort = new AbortController();
      const job = startCall(session, name, args, abort.signal);
      job.result.catch(() => {});
      return {
        get id() { return job.id; },
        progress: () => job.progress,
        cancel: () => abort.abort('changed my mind'),
        /** Its result once answered, the cancelled ones' too. */
        outcome: () => session.received.find((m) => job.id !== undefined && m.id === job.id)?.result,
        result: job.result,
      };
    },
  };
}

/** The sweep's side of a piped script (a LineClient). */
export function scriptClient(client) {
  return {
    received: client.received,
    call: (name, args) => client.call(name, args),
    start(name, args) {
      const id = client.start(name, args);
      return {
        id,
        progress: () => client.progress(id),
        cancel: () => client.cancel(id),
        outcome: () => client.received.find((m) => m.id === id)?.result,
        result: client.answer(id),
      };
    },
  };
}

/** Every name under `folder` at any depth, relative to it. */
function namesUnder(folder) {
  if (!existsSync(folder)) return [];
  return readdirSync(folder, { recursive: true }).map(String).sort();
}

const temporary = (name) => /\.tmp(\.|$)|\.part$|\.tmp\.tmp/.test(name);

/** A short song (two tracks of twelve seconds, one through a reverb, the
    other's clip at -6 dB), saved under `root`/song so that its renders go
    to its `Audio Files`. */
export async function buildShortSong(root, call) {
  const paths = [];
  for (const [i, hz] of [220, 330].entries()) {
    const path = join(root, `short${i + 1}.wav`);
    writeWav(path, 12, hz);
    paths.push(path);
  }
  const tracks = await call('import_audio', { paths });
  assert.equal(tracks.length, 2);
  await call('add_insert', { track: tracks[0].id, effect: 'reverb' });
  // A processed clip's gain goes into its file: the clip then plays at 0 dB.
  const second = (await call('inspect_project', { detail: 'full' })).tracks[1];
  await call('set_clip', { clips: [second.clips[0].id], gain_db: -6 });
  await call('save_project', { path: join(root, 'song', 'Song.kesto') });
  return tracks;
}

const clipsOf = (project) => JSON.stringify(project.tracks.map((track) => track.clips));

/** Checks trial `k` of `job`, `after` being the project as the call after
    it found it; one that landed is undone, so that the song is as it was
    (`song`) for the next trial. */
async function checkTrial(client, root, out, job, k, before, old, result, after) {
  const what = `${jobName(job)}, trial ${k}`;
  const answered = result !== undefined;
  const audio = join(root, 'song', 'Audio Files');
  for (const name of [...namesUnder(out), ...namesUnder(join(root, 'song'))]) {
    assert.equal(temporary(name), false, `${what}: ${name} is left`);
  }
  if (job.tool === 'export_mix') {
    const path = join(out, `${k}.${job.extension}`);
    assert.deepEqual(namesUnder(out).filter((name) => !before.out.includes(name)),
      answered && !old ? [`${k}.${job.extension}`] : [], `${what}: only its own file is new`);
    if (answered) {
      assert.equal(result.isError, false, `${what}: ${result.content[0].text}`);
      assert.equal(JSON.parse(result.content[0].text).file, path);
      const bytes = readFileSync(path);
      assert.ok(bytes.length > 1000, `${what}: the whole file`);
      if (job.magic) assert.equal(bytes.subarray(0, 4).toString('latin1'), job.magic, what);
      else assert.ok(bytes[0] === 0xff || bytes.subarray(0, 3).toString('latin1') === 'ID3', what);
    } else if (old) {
      assert.deepEqual(readFileSync(path), old, `${what}: the old file byte for byte`);
    } else {
      assert.equal(existsSync(path), false, `${what}: nothing under its name`);
    }
    assert.equal(after.can_undo, before.song.can_undo, `${what}: no undo step`);
    return;
  }
  const made = namesUnder(audio).filter((name) => !before.audio.includes(name));
  if (!answered) {
    assert.deepEqual(made, [], `${what}: nothing new in Audio Files`);
    assert.equal(clipsOf(after), clipsOf(before.song), `${what}: no clip placed`);
    assert.equal(after.can_undo, before.song.can_undo, `${what}: no undo step`);
    return;
  }
  assert.equal(result.isError, false, `${what}: ${result.content[0].text}`);
  assert.equal(made.length, 1, `${what}: its file is in Audio Files`);
  assert.ok(statSync(join(audio, made[0])).size > 1000, `${what}: ${made[0]} is whole`);
  assert.notEqual(clipsOf(after), clipsOf(before.song), `${what}: its clip is placed`);
  assert.equal(after.can_undo, job.label, `${what}: one undo step`);
  assert.deepEqual(await client.call('undo'), { undone: job.label });
}

/** The arguments of `job`'s trial `k`. */
function argumentsOf(job, k, out, tracks) {
  if (job.tool === 'export_mix') return { path: join(out, `${k}.${job.extension}`), format: job.format };
  if (job.tool === 'consolidate') return { track: tracks[0].id, start: 0.5, end: 11.5 };
  return { track: tracks[1].id, process: 'reverse' };
}

/** `moments` trials of `job` on `client`: the first two run whole and time
    the job; each other is cancelled a step further into it, by steps of a
    part of that time, the last few after its answer would have come.
    Returns how many trials ended answered. */
export async function sweep(client, root, tracks, job, moments = 40) {
  const out = join(root, 'out', jobName(job).replace(' ', '-'));
  mkdirSync(out, { recursive: true });
  const song = await client.call('inspect_project', { detail: 'full' });
  let whole = 0;
  let landed = 0;
  for (let k = 0; k < moments; k += 1) {
    let old;
    if (job.tool === 'export_mix' && k % 2 === 1) {
      old = Buffer.from(`the mix of yesterday, ${k}`);
      writeFileSync(join(out, `${k}.${job.extension}`), old);
    }
    const before = { song, audio: namesUnder(join(root, 'song', 'Audio Files')), out: namesUnder(out) };
    const started = Date.now();
    const call = client.start(job.tool, argumentsOf(job, k, out, tracks));
    if (k < 2) {
      await call.result;
      // The first run may wait for the media to load and the engine to
      // warm up: the second times the job as the others meet it.
      whole = Date.now() - started;
    } else {
      // Spread from the request to a fifth past the answer.
      await sleep(Math.round((whole * 1.2 * (k - 2)) / (moments - 3)));
      call.cancel();
    }
    // After a cancellation, held until the cancelled call's end is settled.
    const after = await client.call('inspect_project', { detail: 'full' });
    const result = call.outcome();
    if (result !== undefined) landed += 1;
    await checkTrial(client, root, out, job, k, before, old, result, after);
  }
  // A stopped call's own words ("cancelled") are nobody's to read.
  for (const message of client.received) {
    assert.notEqual(message.result?.content?.[0]?.text, 'cancelled', `${jobName(job)}: ${message.id} told "cancelled"`);
  }
  return landed;
}
