// Cancellations swept over the whole of each job (see cancel_sweep.mjs),
// from a piped script and from an assistant program's client library, over
// `orvella mcp` and through `orvella mcp --connect` to a window under a
// private X server.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { buildShortSong, jobName, k_jobs, libraryClient, scriptClient, sweep } from './cancel_sweep.mjs';
import { besideWindow, connect, inRoot } from './job_session.mjs';
import { LineClient } from './line_client.mjs';

const moments = Number(process.env.ORVELLA_SWEEP_MOMENTS ?? 40);

/** Runs `body(args, root)` with the arguments of `orvella` that serve the
    assistant: `mcp`, or `mcp --connect` to a window of its own under a
    private X server (the test `t` is skipped without one). */
async function served(t, inWindow, prefix, body) {
  if (!inWindow) {
    await inRoot(prefix, (root) => body(['mcp'], root));
    return;
  }
  await besideWindow(t, prefix, (port, root) => body(['mcp', '--connect', String(port)], root));
}

const clients = {
  'a piped script': async (root, args, body) => {
    const client = new LineClient(root, args);
    try {
      await body(scriptClient(client));
    } finally {
      await client.close();
    }
  },
  'the client library': async (root, args, body) => {
    const session = await connect(root, args);
    try {
      await body(libraryClient(session));
    } finally {
      await session.client.close();
    }
  },
};

for (const inWindow of [false, true]) {
  for (const [who, run] of Object.entries(clients)) {
    for (const job of k_jobs) {
      const where = inWindow ? 'through orvella mcp --connect to a window' : 'over orvella mcp';
      test(`${jobName(job)} cancelled at ${moments} moments ${where}, by ${who}`, (t) =>
        served(t, inWindow, 'orvella-sweep-', (args, root) => run(root, args, async (client) => {
          const tracks = await buildShortSong(root, client.call);
          const landed = await sweep(client, root, tracks, job, moments);
          assert.ok(landed < moments, `${landed} of ${moments} landed: the cancellations came too late to tell`);
        })));
    }
  }
}
