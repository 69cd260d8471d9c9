// Links from the console into the help: the guide, the answers and the
// catalogue of messages, pages of the site made from docs/*.md when the
// page is built (web/help.mjs). A link opens its page beside the console
// (another tab), so the session stays as it is; the page that holds
// everything in one file holds the help too, and shows it in a dialog of
// its own.
import { help } from 'dbms-help-index';

const patterns = help.messages.map(([pattern, id]) => [new RegExp(`^${pattern}$`), pattern.length, id]);

// The anchor of the catalogue's entry for the message `text` (as a line
// printed it, its first line), or null.
export function messageEntry(text) {
  const message = text.split('\n')[0].trim();
  let best = null;
  for (const [pattern, length, id] of patterns) {
    if (pattern.test(message) && (!best || length > best[0])) best = [length, id];
  }
  return best ? best[1] : null;
}

// The guide's section about the example `name`, or null.
export function exampleChapter(name) {
  return help.examples[name] || null;
}

function embeddedHelp(page) {
  return document.getElementById(`help-${page}-text`);
}

// Shows the embedded help page `page` at `anchor`, in a dialog.
function showEmbedded(page, anchor) {
  const dialog = document.createElement('dialog');
  dialog.className = 'help-dialog';
  dialog.setAttribute('aria-label', 'Help');
  const close = document.createElement('button');
  close.type = 'button';
  close.className = 'close';
  close.textContent = 'Close the help';
  close.addEventListener('click', () => dialog.close());
  const nav = document.createElement('nav');
  nav.setAttribute('aria-label', 'Help pages');
  const text = document.createElement('div');
  text.className = 'help-text';
  const open = (name, at) => {
    text.innerHTML = embeddedHelp(name).innerHTML;
    for (const link of text.querySelectorAll('a[href]')) {
      const target = link.getAttribute('href').match(/^(?:([a-z]+)\.html)?(?:#(.*))?$/);
      if (!target) continue;
      link.addEventListener('click', (event) => {
        event.preventDefault();
        open(target[1] || name, target[2]);
      });
    }
    const goal = at ? text.querySelector(`[id="${CSS.escape(at)}"]`) : null;
    if (goal) goal.scrollIntoView();
    else text.scrollTop = 0;
  };
  for (const [name, label] of [['guide', 'The guide'], ['answers', 'Answers'], ['messages', 'Messages']]) {
    const link = document.createElement('button');
    link.type = 'button';
    link.textContent = label;
    link.addEventListener('click', () => open(name));
    nav.append(link);
  }
  dialog.append(close, nav, text);
  dialog.addEventListener('close', () => dialog.remove());
  document.body.append(dialog);
  dialog.showModal();
  open(page, anchor);
}

// A link to `target` ('guide', 'messages#entry', ...) with `text`.
export function helpLink(target, text) {
  const [page, anchor] = target.split('#');
  const link = document.createElement('a');
  link.href = `help/${page}.html${anchor ? `#${anchor}` : ''}`;
  link.textContent = text;
  link.className = 'help-link';
  if (embeddedHelp(page)) {
    link.addEventListener('click', (event) => {
      event.preventDefault();
      showEmbedded(page, anchor);
    });
  } else {
    link.target = '_blank';
    link.rel = 'noopener';
  }
  return link;
}

// Makes the page's own help links (the Help button) open as helpLink's do.
export function watchHelpLinks(root = document) {
  for (const link of root.querySelectorAll('a[data-help]')) {
    const made = helpLink(link.dataset.help, link.textContent);
    made.className = link.className;
    for (const name of ['id', 'title', 'aria-label']) {
      if (link.hasAttribute(name)) made.setAttribute(name, link.getAttribute(name));
    }
    link.replaceWith(made);
  }
}
