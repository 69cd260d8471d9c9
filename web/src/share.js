// A session in a link: the script SAVE would write and the line being
// typed, as JSON, compressed (deflate, by the browser itself) and written in
// base64url after "#s=" in the fragment, which never reaches the server.
// A link longer than most places that carry links accept is refused.

export const LINK_LIMIT = 8000;
const KEY = 's=';
// What a link may hold once inflated; more is no session a page made (a
// link of LINK_LIMIT characters holds far less), and is not read on.
export const INFLATED_LIMIT = 4 << 20;

async function pipe(bytes, stream) {
  const out = new Blob([bytes]).stream().pipeThrough(stream);
  return new Uint8Array(await new Response(out).arrayBuffer());
}

function toBase64Url(bytes) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function fromBase64Url(text) {
  if (!/^[A-Za-z0-9_-]*$/.test(text)) throw new Error('not base64url');
  const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

// `bytes` inflated, or an error when they are not deflated data or would
// inflate beyond INFLATED_LIMIT.
async function inflate(bytes) {
  const reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw')).getReader();
  const pieces = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.length;
    if (size > INFLATED_LIMIT) {
      await reader.cancel();
      throw new Error('too long');
    }
    pieces.push(value);
  }
  const all = new Uint8Array(size);
  let at = 0;
  for (const piece of pieces) {
    all.set(piece, at);
    at += piece.length;
  }
  return all;
}

// The link to `base` (the page's address without its fragment) that holds
// the session; { link } or { tooLong: length }.
export async function shareLink(base, { script, input }) {
  const json = new TextEncoder().encode(JSON.stringify({ script, input }));
  const packed = await pipe(json, new CompressionStream('deflate-raw'));
  const link = `${base}#${KEY}${toBase64Url(packed)}`;
  return link.length > LINK_LIMIT ? { tooLong: link.length } : { link };
}

// What a fragment holds ({ script, input }, texts), or null when it holds
// no session: whatever the fragment, it resolves, and to one of these.
export async function readLink(fragment) {
  const text = typeof fragment === 'string' ? fragment.replace(/^#/, '') : '';
  if (!text.startsWith(KEY) || text.length > 4 * LINK_LIMIT) return null;
  try {
    const json = await inflate(fromBase64Url(text.slice(KEY.length)));
    const held = JSON.parse(new TextDecoder().decode(json));
    if (!held || typeof held !== 'object') return null;
    const { script, input } = held;
    return { script: typeof script === 'string' ? script : '', input: typeof input === 'string' ? input : '' };
  } catch {
    return null;
  }
}
