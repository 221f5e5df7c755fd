// The reference for the sandbox benchmark's test step: node's vm module
// with a fresh context per step, the assertion library and the bootstrap
// compiled once (as vm.Script objects reused across contexts), and the
// host functions the bootstrap expects written in JavaScript. Each step
// runs the library, the bootstrap and the wrapped script, as ours does.
//
//   node node_vm_step.mjs <chai.js> <prelude.js> <case.json> <steps>
//
// case.json: {"script": ..., "phase": ..., "requestJson": ..., "responseJson": ...}
// Prints "median <ms> p90 <ms> steps <n>".

import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const [chaiPath, preludePath, casePath, stepsText] = process.argv.slice(2);
const steps = Number(stepsText ?? 1000);
const step = JSON.parse(readFileSync(casePath, 'utf8'));
const chai = new vm.Script('var self = globalThis;\n' + readFileSync(chaiPath, 'utf8'), { filename: 'chai.js' });
const prelude = new vm.Script(readFileSync(preludePath, 'utf8'), { filename: 'prelude.js' });
const wrapped = new vm.Script('(async () => {\n' + step.script + '\n})()', { filename: 'script.js' });

async function runStep() {
  const tests = [];
  const console = [];
  const scopes = { globals: {}, project: {}, environment: {}, iterationData: {}, local: {} };
  const context = vm.createContext({
    __qor_console: (level, message) => { console.push([level, message]); },
    __qor_send: () => { throw new Error('not in this benchmark'); },
    __qor_test: (name, passed, error) => { tests.push([name, passed, error]); },
    __qor_var_get: (scope, key) => scopes[scope][key],
    __qor_var_set: (scope, key, value) => { scopes[scope][key] = value; },
    __qor_var_unset: (scope, key) => { delete scopes[scope][key]; },
    __qor_var_has: (scope, key) => key in scopes[scope],
    __qor_phase: step.phase,
    __qor_request_json: step.requestJson,
    __qor_response_json: step.responseJson,
  });
  chai.runInContext(context);
  prelude.runInContext(context);
  await wrapped.runInContext(context);
  if (tests.length === 0 || tests.some(([, passed]) => !passed)) throw new Error('a test failed: ' + JSON.stringify(tests));
}

await runStep();  // the first step compiles
const times = [];
for (let i = 0; i < steps; i++) {
  const start = process.hrtime.bigint();
  await runStep();
  times.push(Number(process.hrtime.bigint() - start) / 1e6);
}
times.sort((a, b) => a - b);
const at = (q) => times[Math.min(times.length - 1, Math.floor(times.length * q))];
process.stdout.write(`median ${at(0.5).toFixed(3)} p90 ${at(0.9).toFixed(3)} steps ${steps}\n`);
