// Serves a built page on 127.0.0.1 only (make web-serve; the tests and the
// benchmark start it on a free port):
//
//   node web/serve.mjs FOLDER [PORT]
//
// Prints "serving http://127.0.0.1:PORT/" once it listens.
import http from 'node:http';
import path from 'node:path';
import sirv from 'sirv';

// Options, for the tests and the benchmark:
//   isolated  the page served cross-origin isolated (the headers a static
//             host need not send), which gives it timers of microseconds
//             rather than a tenth of a millisecond: for the benchmark, whose
//             lines take less
//   under     a folder the page is served under ('/course/db/'), as on a
//             course's web space; nothing is served outside it
//   wasmType  the type the engine's file is sent as, as a host that does
//             not know it sends it ('application/octet-stream')
//   log       a list every request's path is added to
//   host      the loopback address it listens on (127.0.0.1; another, such
//             as 127.0.0.2, stands for a host of its own)
//   handle    handle(request, response): true when it answered the request
//             itself (the benchmark takes its results so), else the folder's
//             file is served
export function serve(folder, port = 0, { isolated = false, under = '/', wasmType = null, log = null, host = '127.0.0.1', handle = null } = {}) {
  const files = sirv(path.resolve(folder), {
    dev: true,
    etag: true,
    setHeaders: wasmType ? (response, pathname) => {
      if (pathname.endsWith('.wasm')) response.setHeader('Content-Type', wasmType);
    } : undefined,
  });
  const notFound = (response) => {
    response.statusCode = 404;
    response.end('not found');
  };
  const server = http.createServer((request, response) => {
    if (log) log.push(request.url);
    if (isolated) {
      response.setHeader('Cross-Origin-Opener-Policy', 'same-origin');
      response.setHeader('Cross-Origin-Embedder-Policy', 'require-corp');
    }
    if (!request.url.startsWith(under)) {
      notFound(response);
      return;
    }
    request.url = `/${request.url.slice(under.length)}`;
    if (handle && handle(request, response)) return;
    files(request, response, () => notFound(response));
  });
  return new Promise((resolve) => {
    server.listen(port, host, () => resolve(server));
  });
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [folder, port] = process.argv.slice(2);
  const server = await serve(folder || 'build/web', Number(port || 8080));
  console.log(`serving http://127.0.0.1:${server.address().port}/`);
}
