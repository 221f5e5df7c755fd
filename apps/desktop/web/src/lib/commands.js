// The command client: the only module that talks to the shell's command
// channel and event listener. Every other module imports the calls here.

const FALLBACK_MESSAGE = 'Something went wrong.';

function channel() {
  const bridge = globalThis.window && globalThis.window.__QUORVANE__;
  if (!bridge) throw 'the Quorvane shell is not available';
  return bridge;
}

// Calls a core command by its snake_case name with one argument object.
// Rejects with the failure as received: a CommandError {code, message} or
// the channel's own text.
export function invoke(name, args = {}) {
  try {
    return channel().invoke(name, args);
  } catch (failure) {
    return Promise.reject(failure);
  }
}

// Subscribes to a core event; resolves, once the shell has registered the
// listener, to the operation that removes it. The handler gets the payload.
export function listen(event, handler) {
  try {
    return channel().listen(event, (envelope) => handler(envelope.payload));
  } catch (failure) {
    return Promise.reject(failure);
  }
}

// Calls one of the shell's own operations (window, dialogs, menus).
export function shell(operation, args = {}) {
  try {
    return channel().shell(operation, args);
  } catch (failure) {
    return Promise.reject(failure);
  }
}

// The text to show for any failure.
export function errorMessage(failure) {
  if (typeof failure === 'string') return failure;
  if (failure !== null && typeof failure === 'object' && typeof failure.message === 'string' && failure.message !== '') {
    return failure.message;
  }
  return FALLBACK_MESSAGE;
}

export function hasErrorCode(failure, code) {
  return failure !== null && typeof failure === 'object' && failure.code === code;
}

export const appInfo = () => invoke('app_info');
