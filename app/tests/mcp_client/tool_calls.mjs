// The two ways a session test calls a tool: `call` for one that must answer
// (its JSON text parsed, its error text thrown), `refusal` for one that must
// fail (its text returned for the test to read).
import assert from 'node:assert/strict';

export function toolCalls(client) {
  const call = async (name, args = {}) => {
    const result = await client.callTool({ name, arguments: args });
    assert.equal(result.content[0].type, 'text');
    if (result.isError) throw new Error(`${name}: ${result.content[0].text}`);
    return JSON.parse(result.content[0].text);
  };
  const refusal = async (name, args = {}) => {
    const result = await client.callTool({ name, arguments: args });
    assert.equal(result.isError, true, `${name} should fail`);
    return result.content[0].text;
  };
  return { call, refusal };
}
