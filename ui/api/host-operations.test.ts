import { afterEach, describe, expect, test } from 'vitest';
import { decodeFileBytes, readFile } from './host-operations';

afterEach(() => {
  delete window.webkit;
});

const everyByte = Uint8Array.from({ length: 256 }, (_, i) => i);

describe('readFile', () => {
  test.each<[string, string, number[]]>([
    ['no bytes', '', []],
    ['one byte, two pad characters', 'TQ==', [77]],
    ['two bytes, one pad character', 'TWE=', [77, 97]],
    ['three bytes, no padding', 'TWFu', [77, 97, 110]],
    ['bytes above 127', '/wCA', [255, 0, 128]],
  ])('decodes %s', (_label, text, expected) => {
    expect(Array.from(decodeFileBytes(text))).toEqual(expected);
  });

  test('asks the host for the path and gives every byte value back as it was', async () => {
    const posted: string[] = [];
    // Written by hand from the byte values, independent of the decoder.
    const digits = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
    let text = '';
    for (let i = 0; i < 255; i += 3) {
      const group = (everyByte[i] << 16) | (everyByte[i + 1] << 8) | everyByte[i + 2];
      text += digits[group >> 18] + digits[(group >> 12) & 63] + digits[(group >> 6) & 63] + digits[group & 63];
    }
    text += digits[255 >> 2] + digits[(255 & 3) << 4] + '==';
    window.webkit = {
      messageHandlers: {
        ipc: {
          postMessage: async (message: string) => {
            posted.push(message);
            return JSON.stringify({ ok: text });
          },
        },
      },
    };
    const bytes = await readFile('/home/u/cover.png');
    expect(bytes).toBeInstanceOf(Uint8Array);
    expect(Array.from(bytes)).toEqual(Array.from(everyByte));
    expect(JSON.parse(posted[0])).toMatchObject({ cmd: 'plugin:fs|read_file', args: { path: '/home/u/cover.png' } });
  });

  test('rejects with the host error text', async () => {
    window.webkit = {
      messageHandlers: {
        ipc: {
          postMessage: async () =>
            JSON.stringify({ error: 'cannot read /x: the file is larger than 4 MiB, the most this operation reads' }),
        },
      },
    };
    await expect(readFile('/x')).rejects.toBe('cannot read /x: the file is larger than 4 MiB, the most this operation reads');
  });
});
