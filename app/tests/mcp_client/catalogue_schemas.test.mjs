// Every argument schema of both tool catalogues compiles under a strict JSON
// Schema compiler, and sample arguments pass or fail as an assistant's
// client would judge them before calling.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';

import Ajv from 'ajv';

const golden = (file) =>
  JSON.parse(readFileSync(new URL(`../../../ui/tests/data/mcp/${file}`, import.meta.url), 'utf8')).tools;

const catalogues = {
  project: golden('tools_list_project.json'),
  window: golden('tools_list_window.json'),
};

// [catalogue, tool, arguments, accepted]
const samples = [
  ['project', 'inspect_project', {}, true],
  ['project', 'inspect_project', { detail: 'full' }, true],
  ['project', 'inspect_project', { detail: 'Full' }, false],
  ['project', 'inspect_project', { detail: 2 }, false],
  ['project', 'inspect_project', { detail: 'summary', later: 1 }, true],
  ['project', 'list_effects', {}, true],
  ['project', 'import_audio', { paths: ['a.wav'], at: { samples: 480 }, track: 3 }, true],
  ['project', 'import_audio', { paths: ['a.wav'], at: 1.5, track: 'master' }, true],
  ['project', 'import_audio', {}, false],
  ['project', 'import_audio', { paths: [1] }, false],
  ['project', 'render_spectrum', { tracks: ['Kick', 'master', 2] }, true],
  ['project', 'render_spectrum', { tracks: [1, 2, 3, 4] }, false],
  ['project', 'render_spectrum', { tracks: 'Kick' }, false],
  ['project', 'move_clips', { clips: [1, 2], by: -0.5 }, true],
  ['project', 'move_clips', { clips: [1.5] }, false],
  ['project', 'move_clips', { by: 1 }, false],
  ['project', 'set_crossfade', { left: 1, right: 2, length: 0.1 }, true],
  ['project', 'set_crossfade', { left: 1, right: 2 }, false],
  ['project', 'set_clip', { clips: [4], fade_shape: 's_curve' }, true],
  ['project', 'set_clip', { clips: [4], fade_shape: 'curve' }, false],
  ['project', 'set_routing', { track: 'Bass', parent: null, vca: null, group: 2 }, true],
  ['project', 'set_routing', { parent: null }, false],
  ['project', 'set_routing', { track: 1, to_master: 'yes' }, false],
  ['project', 'set_console', {}, true],
  ['project', 'set_console', { model: 'none' }, true],
  ['project', 'set_console', { model: 'tape' }, false],
  ['project', 'write_automation', { track: 'Kick', target: { insert: 1, param: 'gain' }, points: [[0, 1]] }, true],
  ['project', 'write_automation', { track: 'Kick' }, false],
  ['project', 'set_marker', { marker: 0 }, true],
  ['project', 'transport', { action: 'loop', start: 1, end: { samples: 96000 } }, true],
  ['project', 'transport', { action: 'rewind' }, false],
  ['project', 'new_project', { sample_rate: 44100 }, true],
  ['project', 'new_project', { sample_rate: 44100.5 }, false],
  ['project', 'save_project', {}, true],
  ['window', 'plugin_params', { track: 'Synth', insert: 2 }, true],
  ['window', 'plugin_params', { track: 'Synth', insert: '2' }, false],
  ['window', 'show', { tracks: ['Kick'], clips: [1, 2] }, true],
  ['window', 'run_action', {}, false],
];

test('both catalogues compile strictly and judge sample arguments', () => {
  for (const [setting, tools] of Object.entries(catalogues)) {
    const ajv = new Ajv({ strict: true, allErrors: true });
    assert.equal(tools.length, setting === 'window' ? 64 : 62);
    for (const tool of tools) {
      assert.doesNotThrow(() => ajv.compile(tool.inputSchema), `${setting} ${tool.name}`);
    }
  }
  for (const [setting, name, args, accepted] of samples) {
    const tool = catalogues[setting].find((t) => t.name === name);
    assert.ok(tool, `${setting} lists ${name}`);
    const validate = new Ajv({ strict: true }).compile(tool.inputSchema);
    assert.equal(validate(args), accepted, `${name} ${JSON.stringify(args)}: ${JSON.stringify(validate.errors)}`);
  }
});

test('each setting lists only its own tools', () => {
  const names = (setting) => catalogues[setting].map((t) => t.name);
  for (const name of ['show', 'list_actions', 'run_action', 'plugin_params']) {
    assert.ok(!names('project').includes(name), name);
    assert.ok(names('window').includes(name), name);
  }
  for (const name of ['new_project', 'open_project']) {
    assert.ok(names('project').includes(name), name);
    assert.ok(!names('window').includes(name), name);
  }
});
