// What a user does in the request editor and the environments view, as
// steps for the end-to-end tests: typing into labelled fields, pressing
// buttons by their text, choosing options, and the core's own commands.

export const css = (label) => `[aria-label="${label}"]`;
export async function typeInto(app, selector, text) {
  const element = await app.session.waitForElement(selector);
  await element.click();
  await element.type(text);
  return element;
}
export async function press(app, selector, text) {
  await app.session.clickText(selector, text);
}
export const textOf = (app, selector) => app.session.execute('return document.querySelector(arguments[0])?.textContent ?? null;', selector);
export const valueOf = (app, selector) => app.session.execute('return document.querySelector(arguments[0])?.value ?? null;', selector);
export async function choose(app, selectLabel, optionText) {
  await app.session.clickText(`${css(selectLabel)} option`, optionText);
}
export const invoke = (app, command, args) => app.session.executeAsync('return await window.__QUORVANE__.invoke(args[0], args[1]);', command, args);

