// A rule of the page's lint: a field of the views that takes text is the
// toolkit's TextInput or TextArea, whose keys typed just before a press
// elsewhere reach it (toolkit/typedAhead.ts); a bare <input> or <textarea>
// loses them to what the press focused. Inputs that take no text and
// read-only fields may be bare.

// Input types that take no typed text.
const NO_TEXT = new Set(['checkbox', 'radio', 'file', 'range', 'color', 'button', 'submit', 'reset', 'hidden', 'image']);

// The value of a JSX attribute written as a constant ("x", {"x"}, {true},
// or no value at all for true); undefined for any other expression.
function constantOf(attribute) {
  const { value } = attribute;
  if (value === null) return true;
  if (value.type === 'Literal') return value.value;
  if (value.type === 'JSXExpressionContainer' && value.expression.type === 'Literal') return value.expression.value;
  return undefined;
}

export const textFields = {
  meta: {
    type: 'problem',
    messages: {
      bare: 'A field that takes text is the toolkit’s TextInput or TextArea: keys typed just before a press elsewhere reach it (toolkit/typedAhead.ts).',
    },
  },
  create: (context) => ({
    JSXOpeningElement(node) {
      const tag = node.name.type === 'JSXIdentifier' ? node.name.name : null;
      if (tag !== 'input' && tag !== 'textarea') return;
      const attribute = (name) => node.attributes.find((a) => a.type === 'JSXAttribute' && a.name.name === name);
      const readOnly = attribute('readOnly');
      if (readOnly && constantOf(readOnly) === true) return;
      const type = tag === 'input' ? attribute('type') : undefined;
      if (type && NO_TEXT.has(constantOf(type))) return;
      context.report({ node, messageId: 'bare' });
    },
  }),
};
