// One session of an assistant program with `orvella mcp`, through the client
// library assistant programs use: the handshake, the lists, a prompt and
// tool calls, each checked against what the server must answer.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { inflateSync } from 'node:zlib';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

import { childEnvironment } from './child_environment.mjs';

const program = process.env.ORVELLA_PROGRAM;

/** The size of a PNG picture and its pixel rows, inflated (each row led by
    its filter byte). */
function readPng(bytes) {
  assert.deepEqual([...bytes.subarray(0, 8)], [137, 80, 78, 71, 13, 10, 26, 10]);
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  for (let at = 8; at + 12 <= bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.equal(body[8], 8, 'eight bits a channel');
      channels = { 0: 1, 2: 3, 4: 2, 6: 4 }[body[9]];
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  return { width, height, rowBytes: width * channels, pixels: inflateSync(Buffer.concat(data)) };
}

test('an assistant program lists and calls the tools of orvella mcp', async () => {
  assert.ok(program, 'ORVELLA_PROGRAM names the built program');
  const root = mkdtempSync(join(tmpdir(), 'orvella-mcp-client-'));
  mkdirSync(join(root, 'home'));
  // The transport hands the child only a few variables of its own: the
  // folders and the log filter are given explicitly.
  const transport = new StdioClientTransport({
    command: program,
    args: ['mcp'],
    env: childEnvironment(root, { ORVELLA_LOG: 'debug' }),
    stderr: 'pipe',
  });
  let negotiated;
  transport.setProtocolVersion = (version) => { negotiated = version; };
  const client = new Client({ name: 'orvella-test-client', version: '1.0.0' });
  try {
    await client.connect(transport);
    assert.deepEqual(client.getServerVersion(), { name: 'orvella', version: '0.2.0' });
    assert.equal(negotiated, '2025-06-18');
    assert.match(client.getInstructions(), /^Orvella is a digital audio workstation\./);

    const { tools } = await client.listTools();
    assert.equal(tools.length, 62);
    assert.equal(tools[0].name, 'inspect_project');
    assert.deepEqual(tools.slice(-3).map((t) => t.name), ['new_project', 'open_project', 'save_project']);

    const { prompts } = await client.listPrompts();
    assert.deepEqual(prompts.map((p) => p.name), ['mix_check', 'master_for_streaming', 'vary_drums', 'write_part']);

    const part = await client.getPrompt({ name: 'write_part', arguments: { instrument: 'bass line' } });
    assert.equal(part.messages.length, 1);
    assert.equal(part.messages[0].role, 'user');
    assert.match(part.messages[0].content.text, /^Write a bass line part in a \(your choice\) style for my open Orvella project\./);

    const inspected = await client.callTool({ name: 'inspect_project', arguments: {} });
    assert.equal(inspected.isError, false);
    assert.equal(inspected.content.length, 1);
    assert.equal(inspected.content[0].type, 'text');
    const text = inspected.content[0].text;
    const project = JSON.parse(text);
    assert.equal(project.name, 'Untitled');
    assert.deepEqual(project.tracks, []);
    // Two spaces a level, ": " after keys, "[]" when empty, doubles keep ".0".
    assert.ok(text.startsWith('{\n  "can_undo": null,\n'), text);
    assert.ok(text.includes('\n  "master": {\n    "gain_db": 0.0,\n    "inserts": []\n  },\n'), text);
    assert.ok(text.endsWith('\n  "tempo": 120.0,\n  "tracks": []\n}'), text);

    // A picture arrives as an image item, then its caption.
    const picture = await client.callTool({ name: 'render_spectrum', arguments: {} });
    assert.equal(picture.isError, false);
    assert.equal(picture.content.length, 2);
    assert.equal(picture.content[0].type, 'image');
    assert.equal(picture.content[0].mimeType, 'image/png');
    const { width, height, rowBytes, pixels } = readPng(Buffer.from(picture.content[0].data, 'base64'));
    assert.equal(width, 1200);
    assert.equal(height, 640);
    assert.equal(pixels.length, height * (1 + rowBytes));
    assert.deepEqual(picture.content[1], {
      type: 'text',
      text: 'Spectrum of master, 0.0 s to 0.0 s, smoothed over a sixth of an octave, in dB under the loudest point; blue',
    });

    // The song tools headless: nothing is heard and, without a stream, the
    // engine's own flag plays.
    const played = await client.callTool({ name: 'transport', arguments: { action: 'play' } });
    assert.equal(played.isError, false);
    assert.deepEqual(JSON.parse(played.content[0].text), { heard: false, playing: true, position: 0 });
    const sections = await client.callTool({ name: 'sections', arguments: {} });
    assert.equal(sections.isError, false);
    assert.deepEqual(JSON.parse(sections.content[0].text), {
      note: 'no markers: add_marker names where sections start',
      sections: [],
    });
    const loop = await client.callTool({ name: 'transport', arguments: { action: 'loop', start: 2, end: 2 } });
    assert.equal(loop.isError, true);
    assert.deepEqual(loop.content, [{ type: 'text', text: '`end` must come after `start`' }]);

    const refused = await client.callTool({ name: 'nope', arguments: {} });
    assert.equal(refused.isError, true);
    assert.deepEqual(refused.content, [{ type: 'text', text: 'unknown tool nope' }]);

    await client.ping();
  } finally {
    await client.close();
    rmSync(root, { recursive: true, force: true });
  }
});
