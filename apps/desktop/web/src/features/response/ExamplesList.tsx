// The saved examples of a request: status, name, when, and the body of the
// one opened (a long one by its first lines, see CutNote).

import { Fragment, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { Example } from '../../model';
import { ConfirmButton, lineText, startOf, tooltip, WindowedList } from '../../toolkit';
import { CutNote, LONG_TEXT_SHOWN } from './CutNote';
import { statusClass } from './derive';

export interface ExamplesListProps {
  examples: Example[];
  onDelete?: (exampleId: string) => void;
  readOnly?: boolean;
}

const when = (savedAt: string) => {
  const date = new Date(savedAt);
  return Number.isNaN(date.getTime()) ? savedAt : date.toLocaleString();
};

// Match the stylesheet's height of a row of .examples (its line and the
// gap under it), and the first guess at an opened body's, which is then
// measured.
export const EXAMPLE_ROW_PX = 34;
const BODY_GUESS_PX = 200;

export function ExamplesList({ examples, onDelete, readOnly = false }: ExamplesListProps) {
  const [openId, setOpenId] = useState<string | null>(null);
  // An imported file may hold any number of examples: a windowed list of
  // one line each, and the opened one's body under its line, as high as
  // it is drawn.
  const [bodyPx, setBodyPx] = useState(BODY_GUESS_PX);
  const list = useRef<HTMLDivElement>(null);
  const openIndex = openId === null ? -1 : examples.findIndex((e) => e.id === openId);
  const starts = useMemo(() => {
    const at = new Float64Array(examples.length + 1);
    for (let i = 0; i < examples.length; ++i) at[i + 1] = at[i]! + EXAMPLE_ROW_PX + (i === openIndex ? bodyPx : 0);
    return at;
  }, [examples.length, openIndex, bodyPx]);
  useLayoutEffect(() => {
    const body = list.current?.querySelector<HTMLElement>('.example-body');
    if (!body) return undefined;
    const measure = () => setBodyPx(body.offsetHeight);
    measure();
    if (typeof ResizeObserver !== 'function') return undefined;
    const observer = new ResizeObserver(measure);
    observer.observe(body);
    return () => observer.disconnect();
  }, [openId]);
  return (
    <section aria-label="Examples">
      <h3>Examples</h3>
      {examples.length === 0 ? (
        <p className="examples-empty">No examples yet. Send the request and use “Save as example”.</p>
      ) : (
        <div ref={list}>
          <WindowedList
            className="examples"
            count={examples.length}
            itemPx={starts}
            focus="rows"
            keep={openIndex === -1 ? null : openIndex}
            renderItem={(i) => {
              const example = examples[i]!;
              const open = i === openIndex;
              return (
                <Fragment key={example.id}>
                  <span className="example-status" data-status-class={statusClass(example.status)}>
                    {example.status}
                  </span>
                  <button type="button" className="example-name" title={tooltip(example.name)} aria-expanded={open} onClick={() => setOpenId(open ? null : example.id)}>
                    {lineText(example.name)}
                  </button>
                  <time className="example-date" dateTime={example.savedAt}>
                    {when(example.savedAt)}
                  </time>
                  {!readOnly && onDelete && (
                    <ConfirmButton label={`Delete example ${example.name}`} confirmLabel={`Confirm delete of example ${example.name}`} onConfirm={() => onDelete(example.id)} />
                  )}
                  {open && (
                    <pre className="example-body">
                      {example.body.length > LONG_TEXT_SHOWN && <CutNote part="body" text={example.body} />}
                      {startOf(example.body, LONG_TEXT_SHOWN)}
                    </pre>
                  )}
                </Fragment>
              );
            }}
          />
        </div>
      )}
    </section>
  );
}
