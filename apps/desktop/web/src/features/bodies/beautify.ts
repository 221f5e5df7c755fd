// HTML and JavaScript formatting through js-beautify. References would be
// torn apart by the formatters, so each one is swapped for a marker word
// the text does not hold and put back afterwards.

import jsBeautify from 'js-beautify';

const REFERENCE = /\{\{[\s\S]*?\}\}/g;

export interface Protected {
  text: string;
  restore: (formatted: string) => string;
}

export function protectReferences(text: string): Protected {
  let marker = '__qorvar';
  while (text.includes(marker)) marker += '_';
  const references: string[] = [];
  const swapped = text.replace(REFERENCE, (reference) => `${marker}${references.push(reference) - 1}__`);
  const back = new RegExp(`${marker}(\\d+)__`, 'g');
  return {
    text: swapped,
    restore: (formatted) => formatted.replace(back, (word, index: string) => references[Number(index)] ?? word),
  };
}

export type Formatter = 'html' | 'javascript';

export function formatWithBeautifier(language: Formatter, text: string, indent: number): string {
  const options = { indent_size: indent, indent_char: ' ' };
  const guarded = protectReferences(text);
  const formatted = language === 'html' ? jsBeautify.html(guarded.text, options) : jsBeautify.js(guarded.text, options);
  return guarded.restore(formatted);
}
