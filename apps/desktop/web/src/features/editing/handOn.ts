// A code editor hands its text on once typing has paused this long (the
// text of a long body or script is written out whole for it, and all that
// shows the request follows it), and at once when it loses the focus, goes
// away, or a press asks for what was typed: a key costs the editor alone.
export const HAND_ON_MS = 250;
