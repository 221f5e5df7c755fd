// While typing goes on, a code editor hands its text on at most this often
// (the text of a long body or script is written out whole for it, and all
// that shows the request follows it), and at once when it loses the focus,
// goes away, or a press asks for what was typed: a key costs the editor
// alone.
export const HAND_ON_MS = 250;
