// The page's help, made from docs/*.md when the page is built (web/build.mjs):
// the guide, the answers to its exercises and the catalogue of messages as
// pages of the site (help/NAME.html), by markdown-it, and what the page
// needs to link into them: for each message of the catalogue, the pattern of
// its text and its entry's anchor; for each bundled example, the guide's
// section that first names it.
import MarkdownIt from 'markdown-it';
import anchor from 'markdown-it-anchor';
import { readFile } from 'node:fs/promises';
import path from 'node:path';

export const PAGES = [
  ['guide', 'The guide'],
  ['answers', 'Answers to the exercises'],
  ['messages', 'Messages'],
];

// A heading's anchor as the docs' own links write it: lower case, letters,
// digits, "-" and "_" kept, blanks made "-", the rest dropped.
export function slug(text) {
  return text.trim().toLowerCase().replace(/[^\p{L}\p{N}\s_-]/gu, '').replace(/\s/g, '-');
}

function markdown() {
  const md = new MarkdownIt({ html: false, linkify: false, typographer: false });
  md.use(anchor, {
    slugify: slug,
    // The docs' own links name a second heading of the same text with -1.
    uniqueSlugStartIndex: 1,
    permalink: anchor.permalink.headerLink({ safariReaderFix: true }),
  });
  // Links between the docs go to their pages; a link to anything else of
  // the project (the README, examples/) has no page here and stays text.
  const names = new Set(PAGES.map(([name]) => name));
  const open = md.renderer.rules.link_open || ((tokens, i, options, env, self) => self.renderToken(tokens, i, options));
  const close = md.renderer.rules.link_close || ((tokens, i, options, env, self) => self.renderToken(tokens, i, options));
  md.renderer.rules.link_open = (tokens, i, options, env, self) => {
    const href = tokens[i].attrGet('href') || '';
    const doc = href.match(/^([a-z]+)\.md(#.*)?$/);
    if (doc && names.has(doc[1])) {
      tokens[i].attrSet('href', `${doc[1]}.html${doc[2] || ''}`);
    } else if (!/^(#|https?:)/.test(href)) {
      tokens[i].meta = { dropped: true };
      env.dropped = (env.dropped || 0) + 1;
      return '';
    }
    return open(tokens, i, options, env, self);
  };
  md.renderer.rules.link_close = (tokens, i, options, env, self) => {
    // The link_open this closes is the nearest unclosed one before it.
    let depth = 0;
    for (let j = i - 1; j >= 0; j -= 1) {
      if (tokens[j].type === 'link_close') depth += 1;
      if (tokens[j].type === 'link_open') {
        if (depth === 0) return tokens[j].meta && tokens[j].meta.dropped ? '' : close(tokens, i, options, env, self);
        depth -= 1;
      }
    }
    return close(tokens, i, options, env, self);
  };
  return md;
}

function escapeHtml(text) {
  return text.replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' }[c]));
}

// A page of the site around the `body` of one doc.
function page(name, title, body) {
  const nav = PAGES.map(([other, label]) => (other === name
    ? `<a href="${other}.html" aria-current="page">${escapeHtml(label)}</a>`
    : `<a href="${other}.html">${escapeHtml(label)}</a>`)).join('\n    ');
  return `<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="color-scheme" content="light dark">
<title>${escapeHtml(title)} — dbms</title>
<link rel="icon" href="data:,">
<link rel="stylesheet" href="../style.css">
</head>
<body class="help-page">
<header class="bar">
  <nav aria-label="Help">
    <a href="../index.html">The console</a>
    ${nav}
  </nav>
</header>
<main id="help-${name}" class="help-text">
${body}
</main>
</body>
</html>
`;
}

// The headings of a doc: { id, raw (the heading's Markdown), line }.
function headings(md, source) {
  const tokens = md.parse(source, {});
  const found = [];
  for (let i = 0; i < tokens.length; i += 1) {
    if (tokens[i].type === 'heading_open') {
      found.push({ id: tokens[i].attrGet('id'), raw: tokens[i + 1].content, line: tokens[i].map[0] });
    }
  }
  return found;
}

// Each message of the catalogue (a heading in backquotes): its text as a
// pattern, "…" standing for any words, and its anchor.
function messageIndex(md, source) {
  return headings(md, source).flatMap(({ id, raw }) => {
    const text = raw.match(/^`(.+)`$/);
    if (!text) return [];
    const pattern = text[1].trim().split('…').map((part) => part.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')).join('.+?');
    return [[pattern, id]];
  });
}

// For each example, the guide's section that first names `examples/NAME`.
function exampleChapters(md, source, names) {
  const sections = headings(md, source);
  const lines = source.split('\n');
  const chapters = {};
  for (const name of names) {
    const at = lines.findIndex((line) => line.includes(`examples/${name}`));
    const section = sections.filter(({ line }) => line <= at).pop();
    if (at >= 0 && section) chapters[name] = section.id;
  }
  return chapters;
}

// { pages: { name: html }, bodies: { name: html of its text }, index: {
// messages, examples } } for the docs in `docs` and the example names.
export async function buildHelp(docs, exampleNames) {
  const md = markdown();
  const pages = {};
  const bodies = {};
  const sources = {};
  for (const [name, title] of PAGES) {
    sources[name] = await readFile(path.join(docs, `${name}.md`), 'utf8');
    bodies[name] = md.render(sources[name], {});
    pages[name] = page(name, title, bodies[name]);
  }
  return {
    pages,
    bodies,
    index: {
      messages: messageIndex(md, sources.messages),
      examples: exampleChapters(md, sources.guide, exampleNames),
    },
  };
}
