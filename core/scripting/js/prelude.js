// Bootstrap of every script step: builds `console` and `qor` over the host
// functions, then hides the host functions and phase globals from the user's
// script. Evaluated as a classic script right before the user's script; its
// completion value is the export function, which returns the request as the
// pre-request script left it (JSON text).
(function () {
  'use strict';

  const g = globalThis;
  const hostConsole = g.__qor_console;
  const hostSend = g.__qor_send;
  const hostTest = g.__qor_test;
  const varGet = g.__qor_var_get;
  const varSet = g.__qor_var_set;
  const varUnset = g.__qor_var_unset;
  const varHas = g.__qor_var_has;
  const phase = g.__qor_phase;
  const requestJson = g.__qor_request_json;
  const responseJson = g.__qor_response_json;
  for (const name of ['__qor_console', '__qor_send', '__qor_test', '__qor_var_get', '__qor_var_set',
    '__qor_var_unset', '__qor_var_has', '__qor_phase', '__qor_request_json', '__qor_response_json']) {
    delete g[name];
  }

  // Scripts may replace these globals; the API keeps working with the
  // originals.
  const jsonText = JSON.stringify;
  const jsonParse = JSON.parse;
  const toText = String;
  const isArray = Array.isArray;
  const objectKeys = Object.keys;
  const defineProperty = Object.defineProperty;
  const RegExpClass = RegExp;
  const searchIn = String.prototype.search;
  const ErrorClass = Error;

  // The assertion library, evaluated before the bootstrap: kept here, so
  // that qor.expect and the response assertions reach it also after the
  // script has replaced or deleted the global.
  const assertionLibrary = g.chai;

  function dataProperty(target, name, value) {
    defineProperty(target, name, { value, writable: true, enumerable: true, configurable: true });
  }

  // ---- conversions ----

  function errorText(value) {
    if (value !== null && (typeof value === 'object' || typeof value === 'function') && 'message' in value) {
      const name = value.name;
      return (name ? toText(name) + ': ' : '') + toText(value.message);
    }
    return toText(value);
  }

  function displayText(value) {
    if (typeof value === 'string') return value;
    if (value === undefined) return 'undefined';
    if (value instanceof ErrorClass) return errorText(value);
    let text;
    try {
      text = jsonText(value);
    } catch (e) {
      return toText(value);
    }
    return text === undefined ? toText(value) : text;
  }

  function storedText(value) {
    if (typeof value === 'string') return value;
    if (value === undefined || value === null) return '';
    if (typeof value === 'object') {
      const text = jsonText(value);
      return text === undefined ? toText(value) : text;
    }
    return toText(value);
  }

  function lowerName(name) {
    return toText(name).toLowerCase();
  }

  // ---- console ----

  function consoleMember(level) {
    return function (...args) {
      hostConsole(level, args.map(displayText).join(' '));
    };
  }
  const scriptConsole = {
    log: consoleMember('log'),
    info: consoleMember('info'),
    warn: consoleMember('warn'),
    error: consoleMember('error'),
  };

  // ---- variable scopes ----

  function scope(name, writable) {
    const object = {
      get(key) {
        return varGet(name, toText(key));
      },
      has(key) {
        return varHas(name, toText(key));
      },
    };
    if (writable) {
      object.set = function (key, value) {
        varSet(name, toText(key), storedText(value));
      };
      object.unset = function (key) {
        varUnset(name, toText(key));
      };
    }
    return object;
  }

  // ---- header lists ----

  function headerList(rows, writable) {
    function first(name) {
      const wanted = lowerName(name);
      for (const row of rows) {
        if (lowerName(row.key) === wanted) return row;
      }
      return undefined;
    }
    const list = {
      all() {
        return rows.map((row) => ({ key: row.key, value: row.value }));
      },
      get(name) {
        const row = first(name);
        return row === undefined ? undefined : row.value;
      },
      has(name) {
        return first(name) !== undefined;
      },
      toObject() {
        // Defined rather than assigned, so that a header named __proto__
        // stays a header.
        const object = {};
        for (const row of rows) dataProperty(object, row.key, row.value);
        return object;
      },
    };
    if (writable) {
      list.add = function (header) {
        const key = toText(header.key);
        rows.push({ key, value: storedText(header.value) });
      };
      list.upsert = function (header) {
        const key = toText(header.key);
        const row = first(key);
        const value = storedText(header.value);
        if (row === undefined) {
          rows.push({ key, value });
        } else {
          row.value = value;
        }
      };
      list.remove = function (name) {
        const wanted = lowerName(name);
        for (let i = rows.length - 1; i >= 0; i--) {
          if (lowerName(rows[i].key) === wanted) rows.splice(i, 1);
        }
      };
    }
    return list;
  }

  // ---- the request ----

  const requestState = jsonParse(requestJson);
  const request = {
    method: requestState.method,
    url: requestState.url,
    headers: headerList(requestState.headers, phase === 'prerequest'),
    body: requestState.body,
  };

  function exportRequest() {
    return jsonText({
      method: toText(request.method),
      url: toText(request.url),
      headers: requestState.headers,
      body: request.body,
    });
  }

  // ---- responses and their assertion chain ----

  function assertionError(message) {
    const AssertionError = assertionLibrary.AssertionError;
    return new AssertionError(message);
  }

  function deepEqual(actual, expected) {
    try {
      assertionLibrary.expect(actual).to.deep.equal(expected);
      return true;
    } catch (e) {
      return false;
    }
  }

  function jsonPath(path) {
    const segments = [];
    let name = '';
    for (let i = 0; i < path.length; i++) {
      const c = path[i];
      if (c === '.') {
        if (name !== '') segments.push(name);
        name = '';
      } else if (c === '[') {
        if (name !== '') segments.push(name);
        name = '';
        const close = path.indexOf(']', i + 1);
        if (close < 0) throw assertionError("invalid JSON path '" + path + "'");
        segments.push(Number(path.slice(i + 1, close)));
        i = close;
      } else {
        name += c;
      }
    }
    if (name !== '') segments.push(name);
    return segments;
  }

  function walk(value, segments) {
    let current = value;
    for (const segment of segments) {
      if (current === null || current === undefined) return { found: false, value: undefined };
      current = current[segment];
    }
    return { found: current !== undefined, value: current };
  }

  function assertionChain(data, headers) {
    let negated = false;
    const chain = {};

    function check(condition, verb, description, actual) {
      const wasNegated = negated;
      negated = false;
      if (Boolean(condition) === wasNegated) {
        throw assertionError('expected response ' + (wasNegated ? 'to not ' : 'to ') + verb + ' ' +
          description + ' but got ' + actual);
      }
    }

    function property(name, body) {
      defineProperty(chain, name, { get: body, enumerable: true, configurable: true });
    }

    function codeClass(classes, description) {
      return function () {
        check(classes.includes(Math.floor(data.code / 100)), 'be', description, toText(data.code));
        return chain;
      };
    }

    let parsed;
    let parseFailure;
    function parseBody() {
      if (parsed === undefined && parseFailure === undefined) {
        try {
          parsed = { value: jsonParse(data.body) };
        } catch (e) {
          parseFailure = 'a body that could not be parsed: ' + toText(e && e.message);
        }
      }
      return parsed;
    }

    property('be', () => chain);
    property('have', () => chain);
    property('not', () => {
      negated = !negated;
      return chain;
    });
    property('ok', () => {
      check(data.code === 200, 'be', 'ok (200)', toText(data.code));
      return chain;
    });
    property('success', codeClass([2], 'a successful response (2xx)'));
    property('redirection', codeClass([3], 'a redirection response (3xx)'));
    property('clientError', codeClass([4], 'a client error response (4xx)'));
    property('serverError', codeClass([5], 'a server error response (5xx)'));
    property('error', codeClass([4, 5], 'an error response (4xx or 5xx)'));
    property('json', () => {
      const type = headers.get('content-type');
      const present = type !== undefined && type !== '';
      check(present && lowerName(type).includes('json'), 'be', 'a JSON response (content-type contains "json")',
        present ? "'" + type + "'" : 'no content-type header');
      return chain;
    });

    chain.status = function (expected) {
      if (typeof expected === 'number') {
        check(data.code === expected, 'have', 'status code ' + toText(expected), toText(data.code));
      } else {
        const reason = toText(expected);
        check(data.status === reason, 'have', "status reason '" + reason + "'", "'" + data.status + "'");
      }
    };

    chain.header = function (name, value) {
      const found = headers.has(name);
      const actual = found ? "'" + headers.get(name) + "'" : 'no such header';
      if (arguments.length < 2) {
        check(found, 'have', "header '" + toText(name) + "'", actual);
      } else {
        check(found && headers.get(name) === value, 'have',
          "header '" + toText(name) + "' with value '" + toText(value) + "'", actual);
      }
    };

    chain.body = function (expected) {
      const body = data.body;
      if (arguments.length === 0) {
        check(body !== '', 'have', 'a non-empty body', body === '' ? 'an empty body' : 'a non-empty body');
      } else if (expected instanceof RegExpClass) {
        check(searchIn.call(body, expected) !== -1, 'have', 'a body matching ' + toText(expected),
          "'" + body + "'");
      } else {
        check(body === expected, 'have', "body '" + toText(expected) + "'", "'" + body + "'");
      }
    };

    chain.jsonBody = function (expected, value) {
      const body = parseBody();
      if (arguments.length === 0 || expected === undefined) {
        check(body !== undefined, 'have', 'a JSON body', body !== undefined ? 'a valid JSON body' : parseFailure);
        return;
      }
      if (body === undefined) {
        check(false, 'have', 'a JSON body', parseFailure);
        return;
      }
      if (typeof expected === 'string') {
        let segments;
        try {
          segments = jsonPath(expected);
        } catch (e) {
          negated = false;
          throw e;
        }
        const found = walk(body.value, segments);
        if (arguments.length < 2) {
          check(found.found, 'have', "JSON body path '" + expected + "'", found.found ? 'present' : 'missing');
        } else {
          check(found.found && deepEqual(found.value, value), 'have',
            "JSON body path '" + expected + "' equal to " + jsonText(value),
            found.found ? jsonText(found.value) : 'missing');
        }
        return;
      }
      check(deepEqual(body.value, expected), 'have', 'a JSON body equal to ' + jsonText(expected),
        jsonText(body.value));
    };

    chain.responseTime = {
      below(ms) {
        check(data.responseTime < ms, 'have', 'a response time below ' + toText(ms) + ' ms',
          toText(data.responseTime) + ' ms');
      },
      above(ms) {
        check(data.responseTime > ms, 'have', 'a response time above ' + toText(ms) + ' ms',
          toText(data.responseTime) + ' ms');
      },
    };

    return chain;
  }

  function responseObject(json) {
    const data = jsonParse(json);
    const headers = headerList(data.headers, false);
    const response = {
      code: data.code,
      status: data.status,
      responseTime: data.responseTime,
      size: data.size,
      headers,
      text() {
        return data.body;
      },
      json() {
        return jsonParse(data.body);
      },
    };
    response.to = assertionChain(data, headers);
    return response;
  }

  // ---- tests ----

  function test(name, fn) {
    const label = toText(name);
    let result;
    try {
      result = fn();
    } catch (e) {
      hostTest(label, false, errorText(e));
      return undefined;
    }
    if (result !== null && (typeof result === 'object' || typeof result === 'function') &&
        typeof result.then === 'function') {
      return result.then(
        () => { hostTest(label, true, null); },
        (reason) => { hostTest(label, false, errorText(reason)); });
    }
    hostTest(label, true, null);
    return undefined;
  }

  // ---- requests sent by scripts ----

  function textFields(list) {
    if (!isArray(list)) return [];
    // Only key and value travel: a script cannot attach local files.
    return list.map((field) => ({ key: toText(field.key), value: storedText(field.value) }));
  }

  function normalise(input) {
    if (typeof input === 'string') {
      return { method: 'GET', url: input, headers: [], body: { mode: 'none' } };
    }
    const source = input.header !== undefined ? input.header : input.headers;
    let headers = [];
    if (isArray(source)) {
      headers = source.map((h) => ({ key: toText(h.key), value: storedText(h.value) }));
    } else if (source !== null && typeof source === 'object') {
      headers = objectKeys(source).map((key) => ({ key, value: storedText(source[key]) }));
    }
    const b = input.body;
    let body = { mode: 'none' };
    if (b !== null && b !== undefined) {
      if (b.mode === 'raw') {
        body = { mode: 'raw', raw: storedText(b.raw) };
      } else if (b.mode === 'urlencoded') {
        body = { mode: 'urlencoded', fields: textFields(b.urlencoded) };
      } else if (b.mode === 'formdata') {
        body = { mode: 'formdata', fields: textFields(b.formdata) };
      }
    }
    const method = toText(input.method ? input.method : 'GET').toUpperCase();
    return { method, url: toText(input.url), headers, body };
  }

  function sendRequest(input, callback) {
    const text = jsonText(normalise(input));
    const promise = hostSend(text).then((json) => responseObject(json));
    if (typeof callback === 'function') {
      const call = (error, response) => {
        try {
          callback(error, response);
        } catch (e) {
          hostConsole('error', 'qor.sendRequest callback failed: ' + errorText(e));
        }
      };
      promise.then((response) => call(null, response), (reason) => call(reason, null));
    }
    return promise;
  }

  // ---- qor ----

  const projectVariables = scope('project', true);
  const qor = {
    environment: scope('environment', true),
    projectVariables,
    collectionVariables: projectVariables,
    globals: scope('globals', true),
    variables: scope('variables', true),
    iterationData: scope('iterationData', false),
    request,
    response: phase === 'test' && responseJson !== undefined ? responseObject(responseJson) : undefined,
    test,
    expect: assertionLibrary.expect,
    sendRequest,
  };

  dataProperty(g, 'console', scriptConsole);
  dataProperty(g, 'qor', qor);
  return exportRequest;
})();
