// The window's Consolidate on the demo's Keys clip, chosen as a user chooses
// it, through `orvella mcp --connect` to the window under a private X
// server. The span ends with the selected clip, and what the synthesizer
// rang after it stays in the new clip: the exported mix and Keys alone (its
// stem), tail included, are the same before, after, after Undo and after
// Redo.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync } from 'node:fs';
import { join } from 'node:path';

import { sleep, windowSession } from './job_session.mjs';
import { readFloatWav } from './wav_file.mjs';

const demo = process.env.ORVELLA_DEMO_DIR;

/** Asks `state` every 20 ms until it gives something, at most `limit` ms. */
async function waitFor(state, limit, what) {
  const give_up = Date.now() + limit;
  for (;;) {
    const found = await state();
    if (found) return found;
    assert.ok(Date.now() < give_up, `waited too long for ${what}`);
    await sleep(20);
  }
}

/** The largest difference over the first `frames` frames of two exports. */
function largestDifference(a, b, frames) {
  assert.equal(a.channels, b.channels);
  let off = 0;
  for (let i = 0; i < frames * a.channels; i += 1) off = Math.max(off, Math.abs(a.samples[i] - b.samples[i]));
  return off;
}

test("the window's Consolidate keeps what Keys ring past the selected clip", (t) => {
  if (!demo) {
    t.skip('ORVELLA_DEMO_DIR names no built demo');
    return undefined;
  }
  return windowSession(t, 'orvella-mcp-consolidate-window-', async ({ call }, root) => {
    const keysOf = async () => (await call('inspect_project', { detail: 'full' })).tracks.find((track) => track.name === 'Keys');
    const exported = async (state) => {
      await call('export_mix', { path: join(root, 'out', state), format: 'wav32', stems: true });
      return { mix: readFloatWav(join(root, 'out', `${state}.wav`)), keys: readFloatWav(join(root, 'out', `${state} - Keys.wav`)) };
    };
    const played = await keysOf();
    assert.equal(played.clips.length, 1);
    const [notes] = played.clips;
    assert.equal(notes.midi, true);
    const before = await exported('before');

    await call('show', { clips: [notes.id] });
    await call('run_action', { name: 'Consolidate clips' });
    const consolidated = (keys) => keys.clips.length === 1 && keys.clips[0].name === 'Keys (consolidated)' && keys.inserts.length === 0;
    const placed = await waitFor(async () => { const keys = await keysOf(); return consolidated(keys) && keys; }, 60000, 'the consolidated clip');
    const [clip] = placed.clips;
    assert.equal(clip.start, 0);
    // On past the selected clip's end with the release of its last notes.
    assert.ok(clip.length > notes.length + 0.05 && clip.length < notes.length + 1, JSON.stringify(clip));
    const after = await exported('after');

    await call('run_action', { name: 'Undo' });
    await waitFor(async () => { const keys = await keysOf(); return keys.clips[0].midi && keys.inserts[0]?.effect === 'synth'; },
      10000, 'the notes and the synth back');
    const undone = await exported('undone');
    await call('run_action', { name: 'Redo' });
    await waitFor(async () => consolidated(await keysOf()), 10000, 'the clip back');
    const redone = await exported('redone');

    // The project ends with its latest clip now, and the export goes on two
    // seconds after it (the clip's length is told to the millisecond).
    const longer = Math.round(clip.length * 48000) + 96000;
    for (const part of ['mix', 'keys']) {
      const reference = before[part];
      for (const [state, now, frames] of [['after', after, longer], ['undone', undone, reference.frames], ['redone', redone, longer]]) {
        assert.ok(Math.abs(now[part].frames - frames) <= 24, `${part} ${state}: ${now[part].frames} frames, not ${frames}`);
        assert.equal(largestDifference(now[part], reference, reference.frames), 0, `${part} ${state}: as before`);
      }
    }
  }, (root) => {
    cpSync(demo, join(root, 'demo'), { recursive: true });
    return [join(root, 'demo', 'Demo.kesto')];
  });
});
