// Serves a built page on 127.0.0.1 only (make web-serve; the tests and the
// benchmark start it on a free port):
//
//   node web/serve.mjs FOLDER [PORT]
//
// Prints "serving http://127.0.0.1:PORT/" once it listens.
import http from 'node:http';
import path from 'node:path';
import sirv from 'sirv';

export function serve(folder, port = 0) {
  const files = sirv(path.resolve(folder), { dev: true, etag: true });
  const server = http.createServer((request, response) => files(request, response, () => {
    response.statusCode = 404;
    response.end('not found');
  }));
  return new Promise((resolve) => {
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [folder, port] = process.argv.slice(2);
  const server = await serve(folder || 'build/web', Number(port || 8080));
  console.log(`serving http://127.0.0.1:${server.address().port}/`);
}
