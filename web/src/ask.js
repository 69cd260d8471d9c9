// A question the page asks before it does what cannot be undone (replace
// a saved script, throw a session away, run a link someone sent): a modal
// dialog with a button for each answer. Escape, or closing it, gives the
// last answer, which is always the one that changes nothing.
//
//   const choice = await ask('Replace mywork.txt?', [['replace', 'Replace'], ['keep', 'Keep it']]);
//
// `question`: a text or an element. Questions asked while one is open wait
// their turn.
let asking = Promise.resolve();

export function ask(question, answers) {
  const turn = asking.then(() => askNow(question, answers));
  asking = turn.catch(() => {});
  return turn;
}

function askNow(question, answers) {
  return new Promise((resolve) => {
    const dialog = document.createElement('dialog');
    dialog.className = 'ask';
    const text = document.createElement('div');
    text.className = 'question';
    text.id = `ask-${Date.now()}`;
    text.append(question);
    dialog.setAttribute('aria-labelledby', text.id);
    const buttons = document.createElement('div');
    buttons.className = 'answers';
    const safe = answers[answers.length - 1][0];
    let answered = safe;
    for (const [value, label] of answers) {
      const button = document.createElement('button');
      button.type = 'button';
      button.value = value;
      button.textContent = label;
      button.addEventListener('click', () => {
        answered = value;
        dialog.close();
      });
      buttons.append(button);
    }
    dialog.append(text, buttons);
    dialog.addEventListener('close', () => {
      dialog.remove();
      resolve(answered);
    });
    document.body.append(dialog);
    dialog.showModal();
    buttons.lastChild.focus();
  });
}
