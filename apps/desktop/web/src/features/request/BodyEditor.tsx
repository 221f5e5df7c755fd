// The request body: its mode, and for raw bodies the language, the checker's
// verdict and Beautify; for forms the field table.

import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { Body, BodyLanguage } from '../../model';
import { useLayoutStore } from '../../state';
import { pickFile, SegmentedChoice } from '../../toolkit';
import { beautifyBody, checkBody, lintSource, positionText } from '../bodies';
import type { LintedLanguage, LintSource } from '../bodies';
import { CodeEditor, HAND_ON_MS, KeyValueTable } from '../editing';
import { switchBodyMode } from './bodyModes';
import type { BodyMode } from './bodyModes';

const MODES: (readonly [BodyMode, string])[] = [
  ['none', 'None'],
  ['raw', 'Raw'],
  ['urlEncoded', 'URL-encoded'],
  ['formData', 'Form data'],
];
const LANGUAGES: BodyLanguage[] = ['json', 'text', 'xml', 'html', 'javascript'];
export const LANGUAGE_NAMES: Record<LintedLanguage, string> = { json: 'JSON', xml: 'XML', html: 'HTML', javascript: 'JavaScript' };
const LINTERS: Record<LintedLanguage, LintSource> = {
  json: lintSource('json'),
  xml: lintSource('xml'),
  html: lintSource('html'),
  javascript: lintSource('javascript'),
};

export interface BodyEditorProps {
  body: Body;
  onChange: (body: Body) => void;
  readOnly: boolean;
}

const isBlank = (text: string) => !/\S/.test(text);

// The body the checker's verdict is about: the body as it was once typing
// paused. A check reads the whole body, milliseconds for a long one, and the
// editor hands a typed body on several times a second; a language chosen
// is checked at once.
function useSettledBody(language: BodyLanguage, content: string): { language: BodyLanguage; content: string } {
  const [settled, setSettled] = useState({ language, content });
  const now = settled.language === language ? settled : { language, content };
  if (now !== settled) setSettled(now);
  useEffect(() => {
    if (now.content === content) return undefined;
    const timer = setTimeout(() => setSettled({ language, content }), HAND_ON_MS);
    return () => clearTimeout(timer);
  }, [now, language, content]);
  return now;
}

function RawBody({ body, onChange, readOnly }: { body: Extract<Body, { mode: 'raw' }>; onChange: (body: Body) => void; readOnly: boolean }) {
  const indent = useLayoutStore((s) => s.indent);
  const { content, language } = body;
  const checked = useSettledBody(language, content);
  const blank = isBlank(checked.content);
  const problem = useMemo(() => (checked.language === 'text' || isBlank(checked.content) ? null : checkBody(checked.language, checked.content)), [checked]);
  const linted = language === 'text' ? null : language;
  return (
    <>
      <div className="raw-body-toolbar">
        <select aria-label="Raw language" value={language} disabled={readOnly} onChange={(e) => onChange({ ...body, language: e.target.value as BodyLanguage })}>
          {LANGUAGES.map((l) => (
            <option key={l} value={l}>
              {l}
            </option>
          ))}
        </select>
        {linted !== null && (
          <>
            <button
              type="button"
              disabled={readOnly || blank || isBlank(content) || problem !== null}
              onClick={() => onChange({ ...body, content: beautifyBody(language, content, indent) })}
            >
              Beautify
            </button>
            {!blank && (
              <span role="status" className="json-status" data-valid={problem === null}>
                {problem === null
                  ? `Valid ${LANGUAGE_NAMES[linted]}`
                  : `Invalid ${LANGUAGE_NAMES[linted]}: ${positionText(checked.content, problem.offset)}: ${problem.message}`}
              </span>
            )}
          </>
        )}
      </div>
      <CodeEditor
        label="Raw body"
        value={content}
        onChange={(text) => onChange({ ...body, content: text })}
        language={language === 'javascript' ? 'javascript' : language === 'json' ? 'json' : 'text'}
        readOnly={readOnly}
        fill
        {...(linted !== null ? { lint: LINTERS[linted] } : {})}
      />
    </>
  );
}

export function BodyEditor({ body, onChange, readOnly }: BodyEditorProps) {
  // The mode choice stays as drawn while the body is typed in.
  const latest = useRef({ body, onChange });
  latest.current = { body, onChange };
  const chooseMode = useCallback((mode: BodyMode) => latest.current.onChange(switchBodyMode(latest.current.body, mode)), []);
  return (
    <div className="body-editor">
      <SegmentedChoice legend="Body mode" name="body-mode" className="body-modes" options={MODES} value={body.mode} onChoose={chooseMode} disabled={readOnly} />
      {body.mode === 'raw' && <RawBody body={body} onChange={onChange} readOnly={readOnly} />}
      {body.mode === 'urlEncoded' && <KeyValueTable label="Field" rows={body.fields} onChange={(fields) => onChange({ ...body, fields })} readOnly={readOnly} />}
      {body.mode === 'formData' && (
        <KeyValueTable label="Field" rows={body.fields} onChange={(fields) => onChange({ ...body, fields })} readOnly={readOnly} chooseFile={pickFile} />
      )}
    </div>
  );
}
