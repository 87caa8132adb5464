// A piped script's side of `orvella mcp`: protocol lines written to the
// child's standard input as a script writes them, and every line it writes
// back kept in order, with no client library in between.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';

import { childEnvironment } from './child_environment.mjs';

export class LineClient {
  /** `orvella` with `args`, its folders under `root`. */
  constructor(root, args) {
    this.child = spawn(process.env.ORVELLA_PROGRAM, args, {
      env: childEnvironment(root),
      stdio: ['pipe', 'pipe', 'ignore'],
    });
    this.pid = this.child.pid;
    this.received = [];
    this.sent = [];
    this.waiters = [];
    this.nextId = 1;
    this.exited = new Promise((resolve) => { this.child.once('exit', (code, signal) => resolve({ code, signal })); });
    createInterface({ input: this.child.stdout }).on('line', (line) => {
      this.received.push(JSON.parse(line));
      this.waiters = this.waiters.filter((waiter) => !waiter());
    });
  }

  write(message) {
    this.sent.push(message);
    this.child.stdin.write(`${JSON.stringify(message)}\n`);
  }

  /** The answer to the request `id`, once it is there. */
  answer(id) {
    return new Promise((resolve) => {
      const look = () => {
        const found = this.received.find((m) => m.id === id);
        if (found) resolve(found);
        return found !== undefined;
      };
      if (!look()) this.waiters.push(look);
    });
  }

  answered(id) {
    return this.received.some((m) => m.id === id);
  }

  /** Writes a tools/call with a progress token; its id. */
  start(name, args) {
    const id = this.nextId;
    this.nextId += 1;
    this.write({ jsonrpc: '2.0', id, method: 'tools/call', params: { name, arguments: args, _meta: { progressToken: `p${id}` } } });
    return id;
  }

  cancel(id) {
    this.write({ jsonrpc: '2.0', method: 'notifications/cancelled', params: { requestId: id, reason: 'changed my mind' } });
  }

  /** A tool's whole result. */
  async result(name, args = {}) {
    return (await this.answer(this.start(name, args))).result;
  }

  /** A tool's answer, its JSON text parsed; its error text thrown. */
  async call(name, args = {}) {
    const result = await this.result(name, args);
    assert.equal(result.content[0].type, 'text');
    if (result.isError) throw new Error(`${name}: ${result.content[0].text}`);
    return JSON.parse(result.content[0].text);
  }

  /** The progress told for the request `id`. */
  progress(id) {
    return this.received.filter((m) => m.method === 'notifications/progress' && m.params.progressToken === `p${id}`)
      .map((m) => m.params);
  }

  /** Ends the input, as a script's end does, then as an assistant program
      closes a server that has not ended two seconds later. */
  async close() {
    this.child.stdin.end();
    const ended = await Promise.race([this.exited, new Promise((resolve) => { setTimeout(resolve, 2000); })]);
    if (ended) return ended;
    this.child.kill('SIGTERM');
    return this.exited;
  }
}
