// Screenshots of the page for the README, in the light and the dark scheme
// (make screenshots):
//
//   node web/test/screenshots.mjs PAGE_FOLDER OUT_FOLDER
//
// Writes OUT_FOLDER/web-light.png and web-dark.png after a short session,
// then checks each picture: the console must show text, that is many pixels
// of the text's colour on its background, not an empty or unstyled page.
import path from 'node:path';
import { writeFile } from 'node:fs/promises';
import { openPage, start, typeLines } from './harness.mjs';

const [folder, out] = process.argv.slice(2);
if (folder) process.env.DBMS_WEB_PAGE = folder;
const outFolder = path.resolve(out || 'docs');

const SESSION = [
  'CREATE TABLE pets ( name VARCHAR(20) , age INTEGER ) PRIMARY KEY ( name ) ;',
  'INSERT INTO pets VALUES FROM ( "Mister Whiskers" , 7 ) ;',
  'INSERT INTO pets VALUES FROM ( "Rex" , 3 ) ;',
  'old <- select ( age > "5" ) pets ;',
  'Pizzas <- select ( Lunch == Pizza ) Food ;',
  'SHOW pets ;',
];

// The share of the console's pixels that differ clearly from its background.
async function inkInConsole(page, png, box) {
  return page.evaluate(async ({ data, box: b }) => {
    const image = new Image();
    image.src = `data:image/png;base64,${data}`;
    await image.decode();
    const canvas = new OffscreenCanvas(b.width, b.height);
    const context = canvas.getContext('2d');
    context.drawImage(image, b.x, b.y, b.width, b.height, 0, 0, b.width, b.height);
    const pixels = context.getImageData(0, 0, b.width, b.height).data;
    const [r0, g0, b0] = pixels;
    let ink = 0;
    for (let i = 0; i < pixels.length; i += 4) {
      if (Math.abs(pixels[i] - r0) + Math.abs(pixels[i + 1] - g0) + Math.abs(pixels[i + 2] - b0) > 120) ink += 1;
    }
    return ink / (b.width * b.height);
  }, { data: png.toString('base64'), box });
}

const env = await start();
let failed = false;
try {
  for (const scheme of ['light', 'dark']) {
    const page = await openPage(env, { colorScheme: scheme, viewport: { width: 1200, height: 760 } });
    await typeLines(page, SESSION);
    await page.click('#relations button:has-text("pets")');
    await page.waitForSelector('#table-view table');
    await page.evaluate(() => { document.querySelector('#console').scrollTop = 1e9; });
    const png = await page.screenshot();
    const file = path.join(outFolder, `web-${scheme}.png`);
    await writeFile(file, png);
    const box = await page.locator('#console').boundingBox();
    const ink = await inkInConsole(page, png, {
      x: Math.round(box.x), y: Math.round(box.y), width: Math.round(box.width), height: Math.round(box.height),
    });
    const ok = ink > 0.01;
    console.log(`${file}: ${(ink * 100).toFixed(1)}% of the console is text${ok ? '' : ': too little, the console shows no text'}`);
    failed = failed || !ok;
    await page.context().close();
  }
} finally {
  await env.stop();
}
process.exit(failed ? 1 : 0);
