// The fixtures' audio: 16-bit PCM samples under a plain 44-byte WAV header;
// and the program's 32-bit float exports read back.
import { readFileSync, writeFileSync } from 'node:fs';

/** Writes `data` (interleaved 16-bit samples) as a WAV file at `rate` Hz. */
export function writePcm16Wav(path, data, rate, channels = 1) {
  const header = Buffer.alloc(44);
  header.write('RIFF', 0, 'ascii');
  header.writeUInt32LE(36 + data.length, 4);
  header.write('WAVEfmt ', 8, 'ascii');
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(channels, 22);
  header.writeUInt32LE(rate, 24);
  header.writeUInt32LE(rate * channels * 2, 28);
  header.writeUInt16LE(channels * 2, 32);
  header.writeUInt16LE(16, 34);
  header.write('data', 36, 'ascii');
  header.writeUInt32LE(data.length, 40);
  writeFileSync(path, Buffer.concat([header, data]));
}

/** A 32-bit float WAV as written by an export: its channel count and its
    interleaved samples. */
export function readFloatWav(path) {
  const bytes = readFileSync(path);
  let channels = 0;
  for (let at = 12; at + 8 <= bytes.length;) {
    const id = bytes.toString('ascii', at, at + 4);
    const size = bytes.readUInt32LE(at + 4);
    if (id === 'fmt ') channels = bytes.readUInt16LE(at + 10);
    if (id === 'data') {
      const samples = new Float32Array(size / 4);
      for (let i = 0; i < samples.length; i += 1) samples[i] = bytes.readFloatLE(at + 8 + 4 * i);
      return { channels, frames: samples.length / channels, samples };
    }
    at += 8 + size + (size & 1);
  }
  throw new Error(`${path}: no audio`);
}
