// A session in a link: the script SAVE would write and the line being
// typed, as JSON, compressed (deflate, by the browser itself) and written in
// base64url after "#s=" in the fragment, which never reaches the server.
// A link longer than most places that carry links accept is refused.

export const LINK_LIMIT = 8000;
const KEY = 's=';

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
  const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

// The link to `base` (the page's address without its fragment) that holds
// the session; { link } or { tooLong: length }.
export async function shareLink(base, { script, input }) {
  const json = new TextEncoder().encode(JSON.stringify({ script, input }));
  const packed = await pipe(json, new CompressionStream('deflate-raw'));
  const link = `${base}#${KEY}${toBase64Url(packed)}`;
  return link.length > LINK_LIMIT ? { tooLong: link.length } : { link };
}

// What a fragment holds ({ script, input }), or null when it holds no session.
export async function readLink(fragment) {
  const text = fragment.replace(/^#/, '');
  if (!text.startsWith(KEY)) return null;
  try {
    const json = await pipe(fromBase64Url(text.slice(KEY.length)), new DecompressionStream('deflate-raw'));
    const { script, input } = JSON.parse(new TextDecoder().decode(json));
    return { script: typeof script === 'string' ? script : '', input: typeof input === 'string' ? input : '' };
  } catch {
    return null;
  }
}
