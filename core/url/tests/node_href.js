// Reference side of the differential URL test: reads one JSON object
// {"input": text, "base": text or null} per line from standard input and
// prints, per line, "ok " and the href that Node's URL gives, or "failure".
'use strict';
const readline = require('readline');

const lines = [];
readline.createInterface({ input: process.stdin, crlfDelay: Infinity })
    .on('line', (line) => {
        const { input, base } = JSON.parse(line);
        try {
            const url = base === null ? new URL(input) : new URL(input, base);
            lines.push('ok ' + url.href);
        } catch {
            lines.push('failure');
        }
    })
    .on('close', () => process.stdout.write(lines.join('\n') + '\n'));
