// A rule of the page's lint: the title attribute of an element takes its
// text from tooltip() (src/toolkit/tooltip.ts), or is a fixed text. A
// tooltip's text is laid out whole by the window's toolkit as it shows it,
// so a name or an address from data put there as it is holds the window for
// as long as that takes. A component's own title prop is left to the
// component, which sets its elements' titles under the same rule.

const isElement = (name) => name.type === 'JSXIdentifier' && /^[a-z]/.test(name.name);

const isTooltipCall = (expression) =>
  expression.type === 'CallExpression' && expression.callee.type === 'Identifier' && expression.callee.name === 'tooltip';

export const boundedTooltips = {
  meta: {
    type: 'problem',
    docs: { description: 'an element’s title goes through tooltip()' },
    messages: { raw: 'A title of an element is a fixed text or tooltip(text): the window lays a tooltip out whole.' },
    schema: [],
  },
  create(context) {
    return {
      JSXAttribute(node) {
        if (node.name.type !== 'JSXIdentifier' || node.name.name !== 'title' || !isElement(node.parent.name)) return;
        const { value } = node;
        if (value === null || value.type === 'Literal') return;
        if (value.type === 'JSXExpressionContainer' && isTooltipCall(value.expression)) return;
        context.report({ node, messageId: 'raw' });
      },
    };
  },
};
