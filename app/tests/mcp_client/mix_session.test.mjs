// An assistant reaches every tool of the headless catalogue through `orvella
// mcp`, mix tools included, and lists the packaged LV2 plug-ins that
// `orvella plugins` scanned before, with the client library assistant
// programs use.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, mkdirSync, symlinkSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

import { childEnvironment } from './child_environment.mjs';
import { toolCalls } from './tool_calls.mjs';

const program = process.env.ORVELLA_PROGRAM;
// Two plug-in bundles of x42-plugins, and the bundles of the LV2 standard
// from which the scanner learns its classes.
const bundles = ['nodelay.lv2', 'fil4.lv2', 'core.lv2', 'lv2core.lv2'];

test('every headless tool runs, and the scanned LV2 plug-ins are listed', async (t) => {
  assert.ok(program, 'ORVELLA_PROGRAM names the built program');
  if (!existsSync('/usr/lib/lv2/nodelay.lv2')) {
    t.skip('packaged LV2 bundles missing (x42-plugins)');
    return;
  }
  const root = mkdtempSync(join(tmpdir(), 'orvella-mcp-mix-'));
  mkdirSync(join(root, 'home'));
  mkdirSync(join(root, 'lv2'));
  for (const bundle of bundles) {
    if (existsSync(join('/usr/lib/lv2', bundle))) symlinkSync(join('/usr/lib/lv2', bundle), join(root, 'lv2', bundle));
  }
  const env = childEnvironment(root, { LV2_PATH: join(root, 'lv2') });
  execFileSync(program, ['plugins'], { env, encoding: 'utf8' });

  const transport = new StdioClientTransport({ command: program, args: ['mcp'], env, stderr: 'pipe' });
  const client = new Client({ name: 'orvella-test-client', version: '1.0.0' });
  const { call, refusal } = toolCalls(client);
  try {
    await client.connect(transport);
    const { tools } = await client.listTools();
    assert.equal(tools.length, 62);
    for (const tool of tools) {
      const result = await client.callTool({ name: tool.name, arguments: {} });
      if (result.isError) assert.notEqual(result.content[0].text, `unknown tool ${tool.name}`, tool.name);
    }
    assert.equal(await refusal('Set_Send', {}), 'unknown tool Set_Send');
    assert.equal(await refusal('List_Presets', {}), 'unknown tool List_Presets');

    // The delay lines of nodelay.lv2 by name, in other capitals.
    const found = await call('list_plugins', { filter: 'DELAY LINE' });
    assert.ok(found.length >= 1, JSON.stringify(found));
    for (const plugin of found) {
      assert.match(plugin.key, /^lv2:http:\/\/gareus\.org\/oss\/lv2\/nodelay/);
      assert.match(plugin.name.toLowerCase(), /delay line/);
      assert.equal(typeof plugin.instrument, 'boolean');
    }
    const all = await call('list_plugins', {});
    assert.ok(all.length > found.length, 'the filter narrows the list');
  } finally {
    await client.close();
    rmSync(root, { recursive: true, force: true });
  }
});
